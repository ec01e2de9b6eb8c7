/*
 * Tests how the save directory a Ren'Py game declares is read from its own files under "game".
 * Each case lays out text and compiled files in a fresh folder and checks `renpy_save_directory`:
 * text in "options.rpy" is tried first, and then compiled files in path order, up to a limit on
 * how many. `rpyc_save_directory` finds the quoted value in inflated bytes. `inflate_zlib` and
 * `InflateBudget` cap how many bytes are inflated for one file and across all files of a game.
 */
#include "core/saves/renpy_directory.hpp"

#include "saves_testing.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace veskaro;
using namespace std::string_literals;
using veskaro::testing::rpyc_file;
using veskaro::testing::rpyc_with_slot_one;
using veskaro::testing::TempFolder;
using veskaro::testing::write_file;
using veskaro::testing::zlib_compress;

namespace {

// Compiled data as Ren'Py leaves it: pickled bytes with the assignment somewhere inside.
std::string pickled(std::string_view value)
{
    // The value goes between double quotes after the assignment's name, inside bytes that are not
    // text, so the pattern has to be matched over raw bytes and not over Ren'Py source.
    return "\x80\x02}q\x00(X\x0e\x00\x00\x00config.save_directory\nq\x01\x00\x02X\x0f\x00\x00\x00\""s + std::string(value)
        + "\"\x85q\x03."s;
}

// One game's files for a case; `expected` is the directory the search should answer, or nullopt
// when it should find none.
struct GameFiles {
    std::string name;
    std::vector<std::pair<std::string, std::string>> files; // path below "game", bytes
    std::optional<std::string> expected;
};

}

TEST(RenpySaveDirectory, FromTheGamesOwnFiles)
{
    // Two compiled payloads with different values, so a case can tell which file the answer came
    // from.
    auto const valid = zlib_compress(pickled("MyGame-1234"));
    auto const other = zlib_compress(pickled("Other-99"));
    GameFiles const cases[] = {
        { "options text", { { "options.rpy", "define config.save_directory = \"MyGame-1234\"\n" } }, "MyGame-1234" },
        { "options text in single quotes", { { "options.rpy", "    config.save_directory='Sq-1'\n" } }, "Sq-1" },
        { "leftmost in options text",
            { { "options.rpy", "config.save_directory = \"First\"\nconfig.save_directory = \"Second\"\n" } }, "First" },
        { "options text wins over compiled", { { "options.rpy", "config.save_directory = \"Text-1\"" }, { "options.rpyc", rpyc_with_slot_one(other) } }, "Text-1" },
        { "None in options stops the search", { { "options.rpy", "define config.save_directory = None\nconfig.save_directory = \"None\"" }, { "options.rpyc", rpyc_with_slot_one(other) } }, std::nullopt },
        { "options without a match falls back", { { "options.rpy", "# no directory here\n" }, { "options.rpyc", rpyc_with_slot_one(valid) } }, "MyGame-1234" },
        { "options not UTF-8 falls back", { { "options.rpy", "config.save_directory = \"\xFF\"" }, { "options.rpyc", rpyc_with_slot_one(valid) } }, "MyGame-1234" },
        { "compiled slot 1", { { "options.rpyc", rpyc_with_slot_one(valid) } }, "MyGame-1234" },
        { "compiled without header", { { "options.rpyc", valid } }, "MyGame-1234" },
        { "slot 1 past the end tries the next file",
            { { "options.rpyc", rpyc_file({ { 1, 34, 1000 }, { 0, 0, 0 } }, valid) }, { "script.rpyc", rpyc_with_slot_one(other) } }, "Other-99" },
        { "slot 1 near 4 GiB does not wrap", { { "options.rpyc", rpyc_file({ { 1, 0xFFFFFFF0u, 0x20 }, { 0, 0, 0 } }, valid) } }, std::nullopt },
        { "slot 0 ends the table", { { "options.rpyc", rpyc_file({ { 0, 0, 0 }, { 1, 34, static_cast<std::uint32_t>(valid.size()) } }, valid) } }, std::nullopt },
        { "incomplete entry does not count", { { "options.rpyc", std::string("RENPY RPC2\x01\x00\x00\x00", 14) } }, std::nullopt },
        { "not zlib is passed over", { { "options.rpyc", "RENPY but not compressed" }, { "a.rpyc", valid } }, "MyGame-1234" },
        { "truncated zlib is passed over", { { "options.rpyc", valid.substr(0, valid.size() - 6) } }, std::nullopt },
        { "None in compiled data tries the next file", { { "options.rpyc", zlib_compress(pickled("None")) }, { "b.rpyc", other } }, "Other-99" },
        { "value not UTF-8 tries the next file", { { "options.rpyc", zlib_compress(pickled("Bad\xFF")) }, { "b.RPYC", other } }, "Other-99" },
        { "extra files in path order", { { "zz.rpyc", valid }, { "aa.rpyc", other } }, "Other-99" },
        { "other extensions are not read", { { "script.rpy", "config.save_directory = \"X-1\"" }, { "script.rpyb", valid } }, std::nullopt },
        { "crafted value is answered as written", { { "options.rpy", "config.save_directory = \"../../Documents\"" } }, "../../Documents" },
        { "nothing declared", { { "script.rpy", "label start:\n" } }, std::nullopt },
    };
    // Each case gets its own fresh folder, so no file from an earlier case takes part in the
    // search.
    for (auto const& c : cases) {
        TempFolder temp;
        for (auto const& [name, bytes] : c.files)
            write_file(temp.path() / "game" / name, bytes);
        EXPECT_EQ(renpy_save_directory(temp.path()), c.expected) << c.name;
    }
}

// Forty filler files sort before "z-late.rpyc", so the declaring file is the forty-first extra
// compiled file and is not searched; removing one filler brings it inside the limit.
TEST(RenpySaveDirectory, AtMostFortyExtraCompiledFiles)
{
    TempFolder temp;
    auto const filler = zlib_compress("nothing to see");
    for (int i = 0; i < 40; ++i)
        write_file(temp.path() / "game" / ("f" + std::to_string(100 + i) + ".rpyc"), filler);
    write_file(temp.path() / "game" / "z-late.rpyc", zlib_compress(pickled("TooLate")));
    EXPECT_EQ(renpy_save_directory(temp.path()), std::nullopt);

    std::filesystem::remove(temp.path() / "game" / "f100.rpyc");
    EXPECT_EQ(renpy_save_directory(temp.path()), "TooLate");
}

// A gap of 160 bytes between the name and the opening quote is still found, but 161 bytes ("x"
// after the 160 newlines) is not. Any bytes may fill the gap, as the binary case shows. A control
// byte inside the value rejects it. A value of 120 bytes is taken and one of 121 is not. UTF-8
// bytes are kept as they are.
TEST(RenpySaveDirectory, PatternOverRawBytes)
{
    struct Case {
        std::string data;
        std::optional<std::string> expected;
    };
    std::string const gap160(160, '\n');
    Case const cases[] = {
        { "save_directory" + gap160 + "\"Far\"", "Far" },
        { "save_directory" + gap160 + "x\"TooFar\"", std::nullopt },
        { "save_directory \"Bi\x01n\""s, std::nullopt },
        { "save_directory\xFF\x00\x01q\"Bin\""s, "Bin" },
        { "save_directory \"" + std::string(120, 'a') + "\"", std::string(120, 'a') },
        { "save_directory \"" + std::string(121, 'a') + "\"", std::nullopt },
        { "save_directory \"\" \"Second\"", " " },
        { "save_directory \"Caf\xC3\xA9\"", "Caf\xC3\xA9" },
    };
    for (auto const& c : cases)
        EXPECT_EQ(saves::rpyc_save_directory(zlib_compress(c.data)), c.expected) << c.data;
}

// The limit caps the output and does not fail the inflate: 100000 inflated bytes under a limit of
// 1000 come back as the first 1000. Input that is not zlib, and empty input, give nullopt.
TEST(RenpySaveDirectory, InflateKeepsAtMostTheLimit)
{
    std::string const data(100000, 'x');
    auto const compressed = zlib_compress(data);
    EXPECT_EQ(saves::inflate_zlib(compressed, 1 << 20), data);
    EXPECT_EQ(saves::inflate_zlib(compressed, 1000), std::string(1000, 'x'));
    EXPECT_EQ(saves::inflate_zlib("not zlib", 1000), std::nullopt);
    EXPECT_EQ(saves::inflate_zlib("", 1000), std::nullopt);
}

// The match ends exactly at the last byte of the inflated data, so a limit one byte short misses
// it and a limit of the full size finds it.
TEST(RenpySaveDirectory, SearchesOnlyUpToTheLimit)
{
    std::string data(1000, '\0');
    data += "save_directory \"Edge\"";
    EXPECT_EQ(saves::rpyc_save_directory(zlib_compress(data), data.size() - 1), std::nullopt);
    EXPECT_EQ(saves::rpyc_save_directory(zlib_compress(data), data.size()), "Edge");
}

// A single budget is shared across calls: the 600 bytes inflated from the filler leave 400 of the
// 1000. A stream cut short still takes what was inflated before it broke. With nothing left, even
// a stream that holds a match answers nullopt.
TEST(RenpySaveDirectory, OneBudgetOfInflatedBytesServesEveryFile)
{
    std::string const filler(600, '\0');
    auto const match = zlib_compress("save_directory \"Found\"");
    saves::InflateBudget budget { 1000 };
    EXPECT_EQ(saves::rpyc_save_directory(zlib_compress(filler), budget), std::nullopt);
    EXPECT_EQ(budget.remaining, 400u);
    // A broken stream still spends what it inflated.
    auto broken = zlib_compress(filler);
    broken.resize(broken.size() - 4);
    EXPECT_EQ(saves::rpyc_save_directory(broken, budget), std::nullopt);
    EXPECT_LT(budget.remaining, 400u);
    budget.remaining = 0;
    EXPECT_EQ(saves::rpyc_save_directory(match, budget), std::nullopt);
}

// Each large file inflates to half of the per-game limit, so "a" and "b" together use the whole
// budget. With "b" removed, enough budget is left to reach "c".
TEST(RenpySaveDirectory, AGameOfManyLargeCompiledFilesIsSearchedWithinOneBudget)
{
    TempFolder temp;
    auto const game = temp.path() / "game";
    // Two files fill the budget between them, so the third, which declares the directory, is
    // never inflated.
    auto const large = zlib_compress(std::string(RPYC_INFLATED_LIMIT / 2, 'x'));
    write_file(game / "a.rpyc", large);
    write_file(game / "b.rpyc", large);
    write_file(game / "c.rpyc", zlib_compress("save_directory \"Late\""));
    EXPECT_EQ(renpy_save_directory(temp.path()), std::nullopt);

    std::filesystem::remove(game / "b.rpyc");
    EXPECT_EQ(renpy_save_directory(temp.path()), "Late");
}
