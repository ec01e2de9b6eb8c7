/*
 * Picks a forum thread for one found game folder. `scan_queries` turns the folder's search names
 * into full search texts followed by shorter forms, with no duplicates. `look_up_folder` sends up
 * to `MAX_QUERIES_PER_FOLDER` of them through a `SearchCache`, which keeps successful answers by
 * query text for the whole scan. `match_results` checks each answer against the names' keys; an
 * exact key match ends the look-up, and otherwise the first prefix match found is kept.
 */
#include "app/scan/scan_lookup.hpp"

#include <core/f95/search.hpp>
#include <core/local/name_key.hpp>
#include <core/scan/search_names.hpp>
#include <core/util/try.hpp>

#include <algorithm>
#include <string_view>

namespace veskaro {

namespace {

// A key of fewer characters says too little to match anything.
constexpr std::size_t min_key_chars = 2;
// A prefix match needs the shorter key to say this much.
constexpr std::size_t min_prefix_chars = 5;
// A lone first word goes to the short queries only when it is at least this long.
constexpr std::size_t min_first_word_chars = 4;

// Keys and search texts are UTF-8; a character is every byte that does not continue one.
std::size_t char_count(std::string_view text)
{
    // For example, "héllo" is 6 bytes but 5 characters.
    return static_cast<std::size_t>(std::ranges::count_if(text, [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// Splits on single spaces, so two spaces in a row give an empty word, and an empty text gives one
// empty word.
std::vector<std::string> words_of(std::string const& text)
{
    std::vector<std::string> words;
    std::size_t start = 0;
    while (true) {
        auto const blank = text.find(' ', start);
        words.push_back(text.substr(start, blank == std::string::npos ? std::string::npos : blank - start));
        if (blank == std::string::npos)
            return words;
        start = blank + 1;
    }
}

void add_once(std::vector<std::string>& list, std::string text)
{
    if (std::ranges::find(list, text) == list.end())
        list.push_back(std::move(text));
}

// For example, a title "alpha" and a name "alpha beta" match, because the title has 5 characters.
// A title "abc" and a name "abcdef" do not: the title is too short, and the title does not start
// with the name.
bool is_prefix_match(std::string const& title, std::string const& name)
{
    if (char_count(title) >= min_prefix_chars && name.starts_with(title))
        return true;
    return char_count(name) >= min_prefix_chars && title.starts_with(name);
}

}

// For example, the search text "lost city tales" gives the queries "lost city tales", "lost city"
// and "lost", with full_count 1. The short forms are queued after every name's full text.
ScanQueries scan_queries(std::vector<std::string> const& names)
{
    ScanQueries out;
    std::vector<std::string> short_list;
    for (auto const& name : names) {
        auto text = search_text(name);
        auto const words = words_of(text);
        if (words.size() >= 3)
            short_list.push_back(words[0] + ' ' + words[1]);
        if (words.size() >= 2 && char_count(words[0]) >= min_first_word_chars)
            short_list.push_back(words[0]);
        add_once(out.queries, std::move(text));
    }
    // Counts distinct full texts only, because repeats were not added.
    out.full_count = out.queries.size();
    for (auto& text : short_list)
        add_once(out.queries, std::move(text));
    return out;
}

// Failures are not stored, so a later folder asks the forum again. The pointer points into the
// map, whose elements stay in place when others are inserted; the cache must outlive its use.
asio::awaitable<std::expected<std::vector<FeedEntry> const*, LookUpFailure>> SearchCache::results(std::string query)
{
    if (auto const found = m_answers.find(query); found != m_answers.end())
        co_return &found->second;
    auto answer = co_await m_search(query);
    if (!answer)
        co_return std::unexpected(std::move(answer).error());
    co_return &m_answers.emplace(std::move(query), std::move(*answer)).first->second;
}

// Each result's title key is computed once, outside the loop over names.
std::optional<ScanMatch> match_results(std::vector<std::string> const& names, std::vector<FeedEntry> const& results)
{
    if (results.empty())
        return std::nullopt;
    std::vector<std::string> title_keys;
    title_keys.reserve(results.size());
    for (auto const& result : results)
        title_keys.push_back(title_key(result.title));

    std::optional<ScanMatch> candidate;
    for (auto const& name : names) {
        auto const key = name_key(name);
        // A name whose key is shorter than 2 characters is skipped entirely.
        if (char_count(key) < min_key_chars)
            continue;
        for (std::size_t i = 0; i < results.size(); ++i) {
            if (title_keys[i] == key)
                return ScanMatch { results[i], true };
        }
        // The candidate comes from the earliest name that has a prefix match; later names are
        // checked only for an exact match.
        if (candidate)
            continue;
        for (std::size_t i = 0; i < results.size(); ++i) {
            if (is_prefix_match(title_keys[i], key)) {
                candidate = ScanMatch { results[i], false };
                break;
            }
        }
    }
    return candidate;
}

asio::awaitable<std::expected<std::optional<ScanMatch>, LookUpFailure>> look_up_folder(std::vector<std::string> names, SearchCache& cache)
{
    auto const plan = scan_queries(names);
    std::optional<ScanMatch> best;
    // With the example above, all three queries fit within the limit of 3.
    auto const tried = std::min(plan.queries.size(), MAX_QUERIES_PER_FOLDER);
    for (std::size_t j = 0; j < tried; ++j) {
        // The shorter queries are only worth a request while nothing was found.
        if (best && j >= plan.full_count)
            break;
        auto const results = co_await cache.results(plan.queries[j]);
        if (!results)
            co_return std::unexpected(results.error());
        auto match = match_results(names, **results);
        if (match && match->sure)
            co_return match;
        if (match && !best)
            best = std::move(match);
    }
    co_return best;
}

}
