/*
 * Tests how a found game becomes search terms. clean_search_name cuts bracket groups, versions and
 * trailing noise words, and splits joined words at case changes and underscores. search_names_for
 * lists the cleaned names of the game folder, then the inspected folder, then the launch file's
 * stem, keeping only the first name for each title_key. title_key and the two shared patterns are
 * also checked on their own.
 */
#include "core/scan/search_names.hpp"

#include <gtest/gtest.h>
#include <re2/re2.h>

#include <string>
#include <vector>

using namespace veskaro;

namespace {

// Builds the pair as a scan reports it: the inspected folder and the game found there, with no
// version.
std::pair<std::filesystem::path, LocalGame> found(std::string const& inspected, std::string const& folder,
                                                   std::string const& launch, LocalEngine engine = LocalEngine::Unknown)
{
    return { inspected, LocalGame { .folder = folder, .launch = launch, .engine = engine, .version = std::nullopt } };
}

}

TEST(CleanSearchName, CutsVersionsBracketsAndTrailingNoise)
{
    // Trailing noise words are cut one after another, so "Game Final Public PC" becomes "Game".
    // Yet "Final" alone stays, while "v0.5" alone becomes empty. In "S2 Quest S2" only the last
    // "S2" is trailing noise.
    struct Case { std::string in; std::string out; };
    Case const cases[] = {
        { "[Studio] Summer's Day - Ep 3 (Compressed) v0.5", "Summer's Day" },
        { "SummersDay", "Summers Day" },
        { "HTMLQuest", "HTML Quest" },
        { "CoolGame2", "Cool Game2" },
        { "cool_game", "cool game" },
        { "v0.5", "" },
        { "Final", "Final" },
        { "Game Final Public PC", "Game" },
        { "Lust Season2 Chapter3 Part1", "Lust" },
        { "Tale Book 3 Uncensored Eng", "Tale" },
        { "S2 Quest S2", "S2 Quest" },
        { "My Game 2 Remake", "My Game 2 Remake" }, // only trailing words drop
        { "Ren'Py Thing (beta", "Ren'Py Thing" },  // an unclosed bracket is no group
        { "\xC3\x89T\xC3\x89 \xC3\xA0 Paris v1.0", "\xC3\x89T\xC3\x89 \xC3\xA0 Paris" },
        { "", "" },
        // Unicode white space before a version and Unicode digits in noise words.
        { "Summer\xE3\x80\x80v0.5", "Summer" },
        { "Cool Game \xEF\xBC\x92", "Cool Game" },
    };
    for (auto const& c : cases)
        EXPECT_EQ(clean_search_name(c.in), c.out) << c.in;
}

// In the Pack case, "Real Title" from the game folder comes before "Pack" and "RT". In the last
// case all three sources clean to "Cool Game", whose key is "coolgame", so one entry remains.
TEST(SearchNames, CandidatesInOrderWithoutRepeatedKeys)
{
    struct Case {
        std::pair<std::filesystem::path, LocalGame> found;
        std::vector<std::string> names;
    };
    Case const cases[] = {
        { found("g/[Studio] Summer's Day - Ep 3 (Compressed) v0.5", "g/[Studio] Summer's Day - Ep 3 (Compressed) v0.5",
                "g/[Studio] Summer's Day - Ep 3 (Compressed) v0.5/SummersDay.exe"),
          { "Summer's Day" } },
        { found("g/Pack", "g/Pack/Real Title 1.0", "g/Pack/Real Title 1.0/RT.exe"), { "Real Title", "Pack", "RT" } },
        { found("g/Cool Game", "g/Cool Game", "g/Cool Game/CoolGame.exe"), { "Cool Game" } },
        { found("g/Quest", "g/Quest", "g/Quest/Game.exe"), { "Quest" } },
        { found("g/Quest", "g/Quest", "g/Quest/NW.exe"), { "Quest" } },
        { found("g/Quest", "g/Quest", "g/Quest/Story.html", LocalEngine::Html), { "Quest" } },
        { found("g/v0.5", "g/v0.5", "g/v0.5/Zed.exe"), { "Zed" } },
        { found("g/X", "g/X", "g/X/Y.exe"), {} },
        { found("g/Bad\xFFName 1.0", "g/Bad\xFFName 1.0", "g/Bad\xFFName 1.0/Game.exe"), { "Bad Name" } }, // U+FFFD separates words
        { found("g/cool_game", "g/CoolGame", "g/CoolGame/Cool Game.exe"), { "Cool Game" } },
    };
    for (auto const& c : cases)
        EXPECT_EQ(search_names_for(c.found), c.names) << c.found.first;
}

TEST(TitleKey, BlanksBracketsBeforeKeying)
{
    // Bracket groups are blanked together with their contents; then case and spaces are dropped:
    // "A(b)C[d]E" keeps only A, C and E, giving "ace".
    EXPECT_EQ(title_key("Cool Game [v0.5] (Final)"), "coolgame");
    // A lone opening bracket is dropped by itself and the words after it are kept.
    EXPECT_EQ(title_key("Cool [Game"), "coolgame");
    EXPECT_EQ(title_key("A(b)C[d]E"), "ace");
}

TEST(SearchPatterns, CompileAndMatchWholeWords)
{
    // Both patterns are built once and shared, so a pattern that failed to compile would break
    // every caller.
    EXPECT_TRUE(noise_word_regex().ok());
    EXPECT_TRUE(bracket_regex().ok());
    // FullMatch requires the whole word to match, which is how the cleaner tests each word.
    for (auto const* word : { "v", "V2", "Ep10", "s1", "64BIT", "English", "2024", "\xEF\xBC\x92", "Ep\xD9\xA3" }) // ２, Ep٣
        EXPECT_TRUE(re2::RE2::FullMatch(word, noise_word_regex())) << word;
    // A bare "s", a version with trailing letters like "v2a" and a longer word like "episodes" are
    // not noise.
    for (auto const* word : { "s", "Remake", "v2a", "episodes" })
        EXPECT_FALSE(re2::RE2::FullMatch(word, noise_word_regex())) << word;
}
