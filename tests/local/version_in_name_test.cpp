/*
 * Tests version_in_name, which finds the leftmost version-like token in a game name. It also tests
 * local::unicode_classes, which rewrites \d and \s in a pattern into explicit Unicode classes
 * before the pattern is compiled. The version cases rely on that rewrite for non-ASCII spaces and
 * digits.
 */
#include "core/local/char_class.hpp"
#include "core/local/version_in_name.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace veskaro;

TEST(VersionInName, ReadsTheLeftmostVersion)
{
    struct Case { std::string name; std::optional<std::string> version; };
    // A leading "v" is dropped, the case of a trailing letter is kept, and underscores become
    // dots. A token needs a dot, must follow a separator or the start, and may end with one letter
    // only. With "v", a sixth part is cut off, while a bare six-part number is rejected.
    Case const cases[] = {
        { "Game v0_12_1b", "0.12.1b" },
        { "Game-1.0-pc", "1.0" },
        { "Game [v0.9.1]", "0.9.1" },
        { "Game (V2.0A)", "2.0A" },
        { "Game_v1_2_3_4_5_6", "1.2.3.4.5" },
        { "0.5", "0.5" },
        { "Game 1.0 and 2.0", "1.0" },
        { "Game 2", std::nullopt },
        { "Game1.0", std::nullopt },
        { "Game 1.2.3.4.5.6", std::nullopt },
        { "Game 1.0ab", std::nullopt },
        { "", std::nullopt },
        // White space and digits are Unicode classes, not ASCII ones.
        { "\xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0\xE3\x80\x80v1.2", "1.2" }, // ゲーム, ideographic space
        { "Game\xC2\xA0" "0.5", "0.5" },                                    // no-break space
        { "Game 1.0\xE2\x80\x83" "Final", "1.0" },                           // em space after the version
        { "Game\x0B" "1.0", "1.0" },                                         // vertical tab
        { "Game \xEF\xBC\x91.\xEF\xBC\x92", "\xEF\xBC\x91.\xEF\xBC\x92" },       // full-width digits
        { "Game\xE3\x80\x80" "2", std::nullopt },
    };
    for (auto const& c : cases)
        EXPECT_EQ(version_in_name(c.name), c.version) << c.name;
}

TEST(UnicodeClasses, SpellsDigitAndWhiteSpaceClassesOutForRe2)
{
    // The explicit set that \s becomes, including the range from \x{2000} to \x{200A}.
    std::string const white = R"(\t\n\x0B\f\r \x{85}\x{A0}\x{1680}\x{2000}-\x{200A}\x{2028}\x{2029}\x{202F}\x{205F}\x{3000})";
    struct Case { std::string in; std::string out; };
    // Outside brackets, \s becomes a new bracketed set. Inside brackets, its members are spliced
    // in without nesting. In "[]\s]" the first ']' is a literal member, so the class ends only at
    // the second. Escaped backslashes and \w, \S and \D are left alone.
    Case const cases[] = {
        { R"(\d+)", R"(\p{Nd}+)" },
        { R"(a\sb)", "a[" + white + "]b" },
        { R"([\s_\-(\[])", "[" + white + R"(_\-(\[])" },
        { R"([^\d]\s)", R"([^\p{Nd}][)" + white + "]" },
        { R"([]\s]\s)", "[]" + white + "][" + white + "]" },
        { R"(\\d\.\w\S\D)", R"(\\d\.\w\S\D)" },
        { "", "" },
    };
    for (auto const& c : cases)
        EXPECT_EQ(local::unicode_classes(c.in), c.out) << c.in;
}
