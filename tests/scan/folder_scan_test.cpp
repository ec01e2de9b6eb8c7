/*
 * Runs scan_one_folder on small trees built inside a temporary folder and checks what it reports.
 * run builds each table case under "c", scans it, and compares three things: the inspected
 * folders, the skipped names and, when given, each game's own folder. All paths are compared as
 * generic paths relative to "c". The table covers a Ren'Py folder, folders of games, collections
 * walked at depth two, hidden and system folder names, and names that are not valid text. The
 * separate tests cover a missing folder, a trailing separator, and links that reach a folder
 * twice.
 */
#include "core/scan/folder_scan.hpp"
#include "local/temp_tree.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace veskaro;
using veskaro::testing::TempTree;

namespace {

struct Case {
    std::string name;
    std::vector<std::string> files;   // relative to the chosen folder "c"; "/" at the end for a folder
    std::vector<std::string> found;   // inspected folders, relative to "c" ("" for "c" itself)
    // Skipped entries are bare names, not paths; for names that are not valid UTF-8, the expected
    // text holds U+FFFD where the bad byte was.
    std::vector<std::string> skipped;
    std::vector<std::string> games;   // each found game's own folder, when it differs from the inspected one
};

void run(Case const& c)
{
    SCOPED_TRACE(c.name);
    TempTree tree;
    // Creating "c" first makes an empty case scan an existing, empty folder rather than a missing
    // one.
    tree.add("c/");
    for (auto const& file : c.files)
        tree.add("c/" + file, 1);
    auto const scan = scan_one_folder(tree / "c");
    std::vector<std::string> found;
    for (auto const& [path, game] : scan.found)
        found.push_back(std::filesystem::relative(path, tree / "c").generic_string());
    // The chosen folder relative to itself is ".", which the Case convention writes as "".
    for (auto& path : found)
        if (path == ".")
            path.clear();
    EXPECT_EQ(found, c.found);
    EXPECT_EQ(scan.skipped, c.skipped);
    // Games are compared only when a case lists them, because in most cases a game's folder is the
    // inspected folder itself.
    if (!c.games.empty()) {
        std::vector<std::string> games;
        for (auto const& [path, game] : scan.found)
            games.push_back(std::filesystem::relative(game.folder, tree / "c").generic_string());
        EXPECT_EQ(games, c.games);
    }
}

}

TEST(FolderScan, Walk)
{
    // Found folders come out in order ignoring case (alpha, Beta, gamma), with a collection's
    // games in the collection's own place. Names such as ".cache" or "$RECYCLE.BIN" are dropped
    // without appearing in skipped. Empty folders at depth two, like "zzz" and "Empty", are
    // reported as skipped.
    Case const cases[] = {
        { "a Ren'Py folder is one game, whatever its sub-folders hold",
          { "game/", "renpy/", "Play.exe", "extra/A/A.exe", "extra/B/B.exe" }, { "" }, {} },
        { "a folder of games; its own page is ignored",
          { "readme.html", "A/A.exe", "B/index.html" }, { "A", "B" }, {} },
        { "a tool beside folders where nothing starts is one unknown game",
          { "tool.exe", "x/notes.txt", "y/" }, { "" }, {} },
        { "a lone game sub-folder is one game found by descending",
          { "Only Game/Only.exe" }, { "" }, {}, { "Only Game" } },
        { "a collection is walked at depth two, in its place",
          { "a/a.exe", "Collections/one/one.exe", "Collections/two/two.exe", "Collections/zzz/", "Empty/", "z/z.exe" },
          { "a", "Collections/one", "Collections/two", "z" }, { "zzz", "Empty" } },
        { "a folder with one sub-folder where nothing starts is skipped",
          { "a/a.exe", "b/inner/notes.txt" }, { "a" }, { "b" } },
        { "visiting order and skipped names",
          { "gamma/g.exe", "Beta/b.exe", "alpha/a.exe", ".cache/c.exe", "$RECYCLE.BIN/r.exe",
            "System Volume Information/s.exe", "__MACOSX/m.exe" },
          { "alpha", "Beta", "gamma" }, {} },
        { "depth two folders that group games again are skipped",
          { "a/a.exe", "Group/Sub/x/x.exe", "Group/Sub/y/y.exe", "Group/other/o.exe" },
          { "a", "Group/other" }, { "Sub" } },
        { "an empty chosen folder finds nothing", {}, {}, {} },
        // The page could not name such a folder again to add it.
        { "a game folder whose name is not text is skipped",
          { "a/a.exe", "Acc-2-\xe9/g.exe" }, { "a" }, { "Acc-2-\xEF\xBF\xBD" } },
        { "a game found below a folder whose name is not text is skipped",
          { "a/a.exe", "b/Acc \xe9/g.exe" }, { "a" }, { "Acc \xEF\xBF\xBD" } },
        { "the chosen folder's lone game whose name is not text is skipped",
          { "Acc \xe9/g.exe" }, {}, { "Acc \xEF\xBF\xBD" } },
    };
    for (auto const& c : cases)
        run(c);
}

TEST(FolderScan, AMissingFolderFindsNothing)
{
    TempTree tree;
    // A missing folder is neither an error nor a skip: both lists come back empty.
    auto const scan = scan_one_folder(tree / "missing");
    EXPECT_TRUE(scan.found.empty());
    EXPECT_TRUE(scan.skipped.empty());
}

TEST(FolderScan, ChosenPathWithATrailingSeparatorIsStillTheChosenFolder)
{
    TempTree tree;
    tree.add("c/readme.html");
    tree.add("c/A/A.exe");
    // Appending "/" to the string form gives a path whose last component is empty.
    auto const scan = scan_one_folder((tree / "c").string() + "/");
    ASSERT_EQ(scan.found.size(), 1u);
    EXPECT_EQ(scan.found[0].first.filename(), "A");
    // A "." component and a trailing separator do not count, so "a/./b/" matches "a/b"; an extra
    // component, as in "a/b/c", does not match.
    EXPECT_TRUE(same_path_components("a/./b/", "a/b"));
    EXPECT_FALSE(same_path_components("a/b/c", "a/b"));
}

TEST(FolderScan, AFolderReachedTwiceThroughLinksIsWalkedOnce)
{
    TempTree tree;
    tree.add("c/A/A.exe", 1);
    tree.add("c/B/B.exe", 1);
    tree.add("c/Group/one/one.exe", 1);
    tree.add("c/Group/two/two.exe", 1);
    // A link back to the chosen folder, a second way into "A", and a loop inside a collection.
    tree.link("c/Loop", tree / "c");
    tree.link("c/Z-again", tree / "c/A");
    tree.link("c/Group/back", tree / "c/Group");

    // Loop leads back to "c", Z-again is a second way into "A", and Group/back loops inside the
    // collection. None of them adds a game or a skipped name.
    auto const scan = scan_one_folder(tree / "c");
    std::vector<std::string> found;
    for (auto const& [path, game] : scan.found)
        found.push_back(std::filesystem::relative(path, tree / "c").generic_string());
    EXPECT_EQ(found, (std::vector<std::string> { "A", "B", "Group/one", "Group/two" }));
    EXPECT_TRUE(scan.skipped.empty());
}
