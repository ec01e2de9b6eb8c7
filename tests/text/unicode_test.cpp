/*
 * Tests the text helpers. lossy_utf8 keeps valid UTF-8 and zero bytes, and swaps each bad sequence
 * for one three-byte replacement. to_lower and trim_white_space follow Unicode rules, not ASCII
 * ones.
 */
#include "core/text/unicode.hpp"

#include <gtest/gtest.h>

using namespace veskaro::text;

TEST(LossyUtf8, KeepsValidTextAndReplacesEachBadSequence)
{
    struct Case { std::string in; std::string out; };
    Case const cases[] = {
        { "plain", "plain" },
        { "caf\xC3\xA9", "caf\xC3\xA9" },
        { "a\xFF" "b", "a\xEF\xBF\xBD" "b" },
        { "\xC3", "\xEF\xBF\xBD" },
        { std::string("nul\0in", 6), std::string("nul\0in", 6) },
    };
    for (auto const& c : cases)
        EXPECT_EQ(lossy_utf8(c.in), c.out) << c.in;
}

TEST(Unicode, LowerCasesAndTrimsWithUnicodeRules)
{
    EXPECT_EQ(to_lower("\xC3\x89T\xC3\x89 V1"), "\xC3\xA9t\xC3\xA9 v1");
    EXPECT_EQ(to_lower("I"), "i"); // root locale, never Turkish dotless i
    EXPECT_EQ(trim_white_space("\xC2\xA0 v1.0\t\xE3\x80\x80"), "v1.0");
    EXPECT_EQ(trim_white_space(" \n "), "");
}
