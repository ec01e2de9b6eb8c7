/*
 * Checks the conversions behind the library read, each against a table of stored values and
 * expected results: type ids to engines, status ids, playtime seconds, label lists, blank text and
 * web addresses, the stored executables folder, executable lists and cover files. Only the last
 * two touch the disk, through a TempTree.
 */
#include "core/f95checker/checker_values.hpp"

#include "tests/local/temp_tree.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace veskaro::checker {
namespace {

using testing::TempTree;
namespace fs = std::filesystem;

TEST(CheckerValues, TypeIds)
{
    struct Case {
        std::int64_t type;
        std::optional<Engine> engine;
    };
    // A nullopt engine marks a type id that is not a game. Every id tried outside the listed ones,
    // including negative ids and the int64 maximum, gives nullopt.
    Case const cases[] = {
        { -1, std::nullopt }, { 0, std::nullopt }, { 1, std::nullopt }, { 2, Engine::Other }, { 3, std::nullopt },
        { 4, Engine::Flash }, { 5, Engine::Html }, { 6, Engine::Java }, { 7, std::nullopt }, { 9, Engine::Other },
        { 10, Engine::Qsp }, { 12, std::nullopt }, { 13, Engine::RpgMaker }, { 14, Engine::RenPy }, { 15, std::nullopt },
        { 18, std::nullopt }, { 19, Engine::Unity }, { 20, Engine::Unreal }, { 22, Engine::WolfRpg }, { 23, Engine::Other },
        { 24, std::nullopt }, { 30, std::nullopt }, { 31, Engine::Godot }, { 32, Engine::Other }, { 33, std::nullopt },
        { std::numeric_limits<std::int64_t>::max(), std::nullopt },
    };
    for (auto const& c : cases)
        EXPECT_EQ(type_engine(c.type), c.engine) << c.type;
}

TEST(CheckerValues, StatusIds)
{
    // Ids 2, 3 and 4 map to Completed, OnHold and Abandoned. Every other id tried, including 0, 5
    // and -2, gives Ongoing.
    EXPECT_EQ(status_from_id(0), DevStatus::Ongoing);
    EXPECT_EQ(status_from_id(1), DevStatus::Ongoing);
    EXPECT_EQ(status_from_id(2), DevStatus::Completed);
    EXPECT_EQ(status_from_id(3), DevStatus::OnHold);
    EXPECT_EQ(status_from_id(4), DevStatus::Abandoned);
    EXPECT_EQ(status_from_id(5), DevStatus::Ongoing);
    EXPECT_EQ(status_from_id(-2), DevStatus::Ongoing);
}

TEST(CheckerValues, PlaytimeIsClampedBeforeItBecomesACount)
{
    // Clamping must happen on the double before the conversion, because converting a double at or
    // above 2^63 to int64 is undefined behaviour.
    constexpr auto max = std::numeric_limits<std::int64_t>::max();
    EXPECT_EQ(playtime_from_seconds(12.9), 12);
    EXPECT_EQ(playtime_from_seconds(-5), 0);
    EXPECT_EQ(playtime_from_seconds(std::nan("")), 0);
    EXPECT_EQ(playtime_from_seconds(-std::numeric_limits<double>::infinity()), 0);
    EXPECT_EQ(playtime_from_seconds(std::numeric_limits<double>::infinity()), max);
    // 9223372036854775808.0 is exactly 2^63, one past the maximum, so it clamps to the maximum.
    EXPECT_EQ(playtime_from_seconds(9223372036854775808.0), max);
    EXPECT_EQ(playtime_from_seconds(1e300), max);
    // 9223372036854774784.0 is 2^63 minus 1024, the largest double below 2^63, so it converts
    // exactly.
    EXPECT_EQ(playtime_from_seconds(9223372036854774784.0), 9223372036854774784);
}

TEST(CheckerValues, LabelIdsAndNames)
{
    // Duplicates and order are kept. A value outside int64 drops only that entry, but anything
    // that is not a JSON array of integers gives an empty list.
    EXPECT_EQ(label_ids("[2, 1, 2]"), (std::vector<std::int64_t> { 2, 1, 2 }));
    EXPECT_EQ(label_ids("[-3, 18446744073709551615]"), (std::vector<std::int64_t> { -3 }));
    for (auto const* broken : { "", "[1, \"2\"]", "[1.5]", "{\"a\": 1}", "[1] [2]", "nope" })
        EXPECT_TRUE(label_ids(broken).empty()) << broken;

    std::map<std::int64_t, std::string> const labels { { 1, "alpha" }, { 2, "beta" } };
    std::map<std::int64_t, std::string> const tabs { { 1, "Favourites" }, { 2, "alpha" } };
    // The unknown id 9 is dropped. The tab's name is added only when it is missing, as the tab 2
    // cases show, and tab 7 has no name, so it adds nothing.
    EXPECT_EQ(label_names({ 2, 1, 9, 2 }, 1, labels, tabs), (std::vector<std::string> { "beta", "alpha", "beta", "Favourites" }));
    EXPECT_EQ(label_names({ 1 }, 2, labels, tabs), (std::vector<std::string> { "alpha" }));
    EXPECT_EQ(label_names({}, 2, labels, tabs), (std::vector<std::string> { "alpha" }));
    EXPECT_EQ(label_names({}, 7, labels, tabs), (std::vector<std::string> {}));
}

TEST(CheckerValues, TextsAndAddresses)
{
    EXPECT_EQ(non_blank(" \t\n"), std::nullopt);
    EXPECT_EQ(non_blank(" 1.0"), " 1.0");
    EXPECT_EQ(http_url_only(std::string("https://a/b.png")), "https://a/b.png");
    EXPECT_EQ(http_url_only(std::string("http")), "http");
    EXPECT_EQ(http_url_only(std::string("htt")), std::nullopt);
    EXPECT_EQ(http_url_only(std::string("HTTP://a")), std::nullopt);
    EXPECT_EQ(http_url_only(std::string("ftp://a")), std::nullopt);
    EXPECT_EQ(http_url_only(std::nullopt), std::nullopt);
}

TEST(CheckerValues, DefaultExeDirPrefersThisSystemsEntry)
{
    struct Case {
        char const* stored;
        std::optional<fs::path> expected;
    };
    // Entry "2" is used when it is a non-empty string, and "1" is the fallback. A null "2", a
    // non-string value, a lone "3", an array or broken JSON gives nothing. A plain folder path, as
    // older databases store it, is used as it is, and blank text gives nothing.
    Case const cases[] = {
        { R"({"1": "C:\\Games", "2": "/home/me/Games", "3": "/Users/me"})", fs::path("/home/me/Games") },
        { R"({"1": "/win", "2": ""})", fs::path("/win") },
        { R"({"1": "/win"})", fs::path("/win") },
        { R"({"1": ""})", std::nullopt },
        { R"({"1": 5})", std::nullopt },
        { R"({"1": "/win", "2": null})", std::nullopt },
        { R"({"3": "/mac"})", std::nullopt },
        { "{}", std::nullopt },
        { "[\"/a\"]", std::nullopt },
        { R"({"1": "/win"} trailing)", std::nullopt },
        { R"({"1": "/win")", std::nullopt },
        { "/home/me/Old Games", fs::path("/home/me/Old Games") },
        { "", std::nullopt },
        { "   ", std::nullopt },
    };
    for (auto const& c : cases)
        EXPECT_EQ(default_exe_dir(c.stored), c.expected) << c.stored;
}

TEST(CheckerValues, TheFirstExistingExecutableWins)
{
    TempTree tree;
    auto const first = tree.add("games/a/first.sh");
    auto const second = tree.add("games/b/second.sh");
    tree.add("games/folder/");
    auto const dir = tree.root() / "games";
    // Joins the entries into a JSON array without escaping them, which is enough for these paths.
    auto const list = [](std::initializer_list<std::string> entries) {
        std::string json = "[";
        for (auto const& entry : entries)
            json += (json.size() > 1 ? "," : "") + ("\"" + entry + "\"");
        return json + "]";
    };

    // Entries are tried in order and the first one naming an existing file wins. A folder entry is
    // passed over.
    EXPECT_EQ(find_executable(list({ "missing.sh", "a/first.sh", "b/second.sh" }), dir), first);
    EXPECT_EQ(find_executable(list({ "folder", second.string(), "a/first.sh" }), dir), second);
    // Without the folder, only absolute entries can be found.
    EXPECT_EQ(find_executable(list({ "a/first.sh", second.string() }), std::nullopt), second);
    EXPECT_EQ(find_executable(list({ "a/first.sh" }), std::nullopt), std::nullopt);
    // A web address is never chosen, even when it names a real path.
    EXPECT_EQ(find_executable(list({ "file://" + first.string() }), dir), std::nullopt);
    // A non-string entry and empty text each give nothing.
    EXPECT_EQ(find_executable("[1]", dir), std::nullopt);
    EXPECT_EQ(find_executable("", dir), std::nullopt);
}

TEST(CheckerValues, CoverIsTheFileNamedByTheIdAndADot)
{
    TempTree tree;
    auto const other = tree.add("images/12345.png");
    tree.add("images/1234/");
    // The folder named 1234 is not a cover. 12345.png does not match id 1234 either, because the
    // id must be followed by a dot.
    EXPECT_EQ(find_cover(tree.root() / "images", 1234), std::nullopt);
    auto const cover = tree.add("images/1234.img");
    EXPECT_EQ(find_cover(tree.root() / "images", 1234), cover);
    EXPECT_EQ(find_cover(tree.root() / "missing", 1234), std::nullopt);
    EXPECT_EQ(find_cover(std::nullopt, 1234), std::nullopt);

    // One listing answers every id.
    CoverIndex const index(tree.root() / "images");
    EXPECT_EQ(index.find(1234), cover);
    EXPECT_EQ(index.find(12345), other);
    EXPECT_EQ(index.find(123), std::nullopt);
}

}
}
