/*
 * Tests name_key, which turns a game name into a lower-cased key of Unicode letters and numbers
 * only. It also tests first_usable_name_key, which walks a list of names through a caller's
 * iterator, and is_weak_engine.
 */
#include "core/local/local_engine.hpp"
#include "core/local/name_key.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace veskaro;

TEST(NameKey, KeepsUnicodeLettersAndNumbersLowerCased)
{
    struct Case { std::string in; std::string out; };
    // Spaces and punctuation are dropped, and an empty or all-punctuation name gives an empty key.
    // A byte that is not valid UTF-8 is dropped as well.
    Case const cases[] = {
        { "Summer's Day: Ep. 2", "summersdayep2" },
        { "CoolGame", "coolgame" },
        { "Cool Game", "coolgame" },
        { "cool_game", "coolgame" },
        { "", "" },
        { " .-_!", "" },
        { "\xC3\x89T\xC3\x89 \xE2\x85\xA2", "\xC3\xA9t\xC3\xA9\xE2\x85\xB2" },     // ÉTÉ Ⅲ: letter number kept
        { "\xE5\xA4\x8F\xE3\x81\xAE\xE6\x97\xA5 \xC2\xB2", "\xE5\xA4\x8F\xE3\x81\xAE\xE6\x97\xA5\xC2\xB2" }, // 夏の日 ²
        { "\xCE\x9F\xCE\xA3", "\xCE\xBF\xCF\x83" },                               // ΟΣ: σ, not final ς
        { "\xC4\xB0", "i\xCC\x87" },                                             // İ lowers to two characters
        { "a\xFF" "b", "ab" },
    };
    // Streams the input into the failure message, so a failing case names itself.
    for (auto const& c : cases)
        EXPECT_EQ(name_key(c.in), c.out) << c.in;
}

TEST(NameKey, FirstUsableKeyPassesOverShortKeysAndResumes)
{
    std::vector<std::string> const names { "X", "Cool Game", "a-b", "", "Ren'Py" };
    auto it = names.begin();
    // "X" and "a-b" give keys of one and two characters, and they are passed over. The iterator is
    // left just past "Cool Game", so the next call resumes at "".
    EXPECT_EQ(first_usable_name_key(it, names.end()), "coolgame");
    EXPECT_EQ(first_usable_name_key(it, names.end()), "renpy");
    // Once the end is reached, more calls keep giving nothing rather than running past it.
    EXPECT_EQ(first_usable_name_key(it, names.end()), std::nullopt);
    EXPECT_EQ(first_usable_name_key(it, names.end()), std::nullopt);
}

TEST(LocalEngine, WeakEnginesAreHtmlAndUnknown)
{
    EXPECT_TRUE(is_weak_engine(LocalEngine::Html));
    EXPECT_TRUE(is_weak_engine(LocalEngine::Unknown));
    EXPECT_FALSE(is_weak_engine(LocalEngine::Unity));
}
