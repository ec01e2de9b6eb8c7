#include "base/ascii.hpp"

#include <gtest/gtest.h>

#include <string>

namespace veskaro {
namespace {

TEST(Ascii, LowercasesOnlyTheLettersAToZ)
{
    EXPECT_EQ(ascii_lowercase("Content-Type: APPLICATION/JSON"), "content-type: application/json");
    // Bytes of other letters stay as they are: "É" and "Ä" in UTF-8, and the Turkish capital I
    // with a dot, which a locale-aware lowering could change.
    EXPECT_EQ(ascii_lowercase("\xC3\x89T\xC3\x84 \xC4\xB0"), "\xC3\x89t\xC3\x84 \xC4\xB0");
    EXPECT_EQ(ascii_lowercase(std::string("@[`{")), "@[`{");
    EXPECT_EQ(ascii_lowercase(""), "");
}

TEST(Ascii, ComparesIgnoringTheCaseOfAToZAlone)
{
    struct Case {
        char const* a;
        char const* b;
        bool equal;
    };
    Case const cases[] = {
        { "Game.EXE", "game.exe", true },
        { "RPYC", "rpyc", true },
        { "", "", true },
        { "index.html", "index.htm", false },
        { "@", "`", false }, // one apart from 'A' and 'a', but no letters
        { "[", "{", false },
        { "\xC3\x89", "\xC3\xA9", false }, // É and é: not ASCII
        { "ab", "a", false },
    };
    for (auto const& c : cases)
        EXPECT_EQ(ascii_iequals(c.a, c.b), c.equal) << c.a << " ~ " << c.b;
}

}
}
