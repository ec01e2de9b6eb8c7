/*
 * Turns a found game's folder and launch names into names to search the forum with.
 * `clean_search_name` cuts at the version, blanks bracket groups, and splits the rest into words
 * at non-word characters and case turns. It then drops trailing noise words while at least two
 * words remain. `search_names_for` cleans up to three candidates and keeps those whose name key is
 * new and at least two characters long. `title_key` blanks the brackets of a forum title and keys
 * it the same way, so the two sides compare.
 */
#include "core/scan/search_names.hpp"

#include "core/local/char_class.hpp"
#include "core/local/folder_entries.hpp"
#include "core/local/name_key.hpp"
#include "core/local/version_in_name.hpp"
#include "core/text/unicode.hpp"

#include <re2/re2.h>

#include <algorithm>

namespace veskaro {

namespace fs = std::filesystem;

namespace {

// Search names shorter than this say too little to look up.
constexpr std::size_t min_key_characters = 2;

std::string blank_brackets(std::string_view text)
{
    std::string out(text);
    // A group becomes a blank, so "Game[v1]End" still splits into "Game" and "End".
    re2::RE2::GlobalReplace(&out, bracket_regex(), " ");
    return out;
}

// Text before the version and the separator in front of it.
std::string_view cut_at_version(std::string_view name)
{
    re2::StringPiece match;
    if (!version_in_name_regex().Match(name, 0, name.size(), re2::RE2::UNANCHORED, &match, 1))
        return name;
    // `match` points into `name`, so the pointer difference is the offset where the version
    // starts.
    return name.substr(0, static_cast<std::size_t>(match.data() - name.data()));
}

bool is_word_character(char32_t c)
{
    return c == U'\'' || local::is_alphanumeric(c);
}

// Runs of letters, digits and apostrophes, each split again where the letter case turns:
// "CoolGame" gives "Cool" "Game", "HTMLQuest" gives "HTML" "Quest".
std::vector<std::string> split_words(std::string_view text)
{
    auto const chars = local::code_points(text);
    std::vector<std::string> words;
    std::string word;
    auto finish = [&] {
        if (!word.empty())
            words.push_back(std::move(word));
        word.clear();
    };
    for (std::size_t i = 0; i < chars.size(); ++i) {
        char32_t const c = chars[i];
        if (!is_word_character(c)) {
            finish();
            continue;
        }
        if (!word.empty() && local::is_upper_case(c)) {
            // `i - 1` exists because a non-empty word means an earlier character was appended. For
            // example, "iPhone" splits at 'P' after a lower-case letter into "i" and "Phone",
            // while "HTML" alone stays whole because no lower-case letter follows.
            char32_t const previous = chars[i - 1];
            bool const next_is_lower = i + 1 < chars.size() && local::is_lower_case(chars[i + 1]);
            if (local::is_lower_case(previous) || (local::is_upper_case(previous) && next_is_lower))
                finish();
        }
        local::append_utf8(word, c);
    }
    finish();
    return words;
}

std::size_t character_count(std::string_view utf8)
{
    // This counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so the two-byte "é"
    // counts as one character.
    return static_cast<std::size_t>(std::ranges::count_if(utf8, [](char c) { return (c & 0xC0) != 0x80; }));
}

}

re2::RE2 const& noise_word_regex()
{
    // "\d" means any Unicode decimal digit, as in every pattern over text.
    static re2::RE2 const pattern(local::unicode_classes(NOISE_WORD_REGEX));
    return pattern;
}

re2::RE2 const& bracket_regex()
{
    static re2::RE2 const pattern(BRACKET_REGEX);
    return pattern;
}

std::string clean_search_name(std::string_view name)
{
    auto words = split_words(blank_brackets(cut_at_version(name)));
    // For example, "Cool Game Final Demo" loses "Demo", then "Final", and stops at "Game"; a lone
    // "Demo" stays.
    while (words.size() >= 2 && re2::RE2::FullMatch(words.back(), noise_word_regex()))
        words.pop_back();
    std::string out;
    for (auto const& word : words) {
        if (!out.empty())
            out += ' ';
        out += word;
    }
    return out;
}

std::vector<std::string> search_names_for(std::pair<fs::path, LocalGame> const& found)
{
    auto const& [inspected, game] = found;
    std::vector<std::string> candidates { folder_name_string(game.folder), folder_name_string(inspected) };
    if (game.engine != LocalEngine::Html) {
        auto stem = file_stem_string(game.launch);
        auto const lowered = text::to_lower(stem);
        // The lower-cased stem is compared, so "Game" is skipped, but an accepted stem keeps its
        // own spelling.
        if (std::ranges::find(GENERIC_EXE_STEMS, lowered) == GENERIC_EXE_STEMS.end())
            candidates.push_back(std::move(stem));
    }

    std::vector<std::string> names;
    std::vector<std::string> keys;
    for (auto const& candidate : candidates) {
        auto name = clean_search_name(candidate);
        auto key = name_key(name);
        // Duplicates are judged by name key, so when the game folder and the inspected folder
        // clean to the same key, only the first spelling is kept.
        if (character_count(key) < min_key_characters || std::ranges::find(keys, key) != keys.end())
            continue;
        names.push_back(std::move(name));
        keys.push_back(std::move(key));
    }
    return names;
}

std::string title_key(std::string_view title)
{
    // The title is made valid UTF-8 before the bracket pattern and the key see it.
    return name_key(blank_brackets(text::lossy_utf8(title)));
}

}
