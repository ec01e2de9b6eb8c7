/*
 * Checks the helpers that find game folders and their launch files: listing subfolders, finding
 * files by extension, and the launch helpers for stems, 32-bit twins and HTML pages. Each test
 * builds a TempTree of folders, files and symbolic links in a fresh temporary folder, calls a
 * helper on it, and compares only the file names of the result through names().
 */
#include "core/local/folder_entries.hpp"
#include "core/local/launch_choice.hpp"
#include "temp_tree.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace veskaro;
using veskaro::testing::TempTree;

namespace {

// Keeps only the last component of each path, so expected lists do not depend on the temporary
// root.
std::vector<std::string> names(std::vector<std::filesystem::path> const& paths)
{
    std::vector<std::string> out;
    for (auto const& path : paths)
        out.push_back(path.filename().string());
    return out;
}

}

TEST(ListGameSubfolders, SkipsSystemAndHiddenFoldersAndSortsIgnoringCase)
{
    TempTree tree;
    for (auto const* folder : { "gamma/", "Beta/", "alpha/", ".cache/", "$RECYCLE.BIN/", "System Volume Information/",
                                "__MACOSX/", "system volume information/", "__macosx/" })
        tree.add(folder);
    tree.add("afile");
    tree.link("linked", tree / "alpha");
    tree.link("dangling", tree / "nowhere");
    // Only the exact spellings of the system folders and the dot-folder are dropped, so the
    // lower-case copies stay. The sort ignores case, so "__macosx" comes first because '_' sorts
    // before the letters. A link to a folder counts, but the dangling link and the plain file do
    // not.
    EXPECT_EQ(names(list_game_subfolders(tree.root())),
              (std::vector<std::string> { "__macosx", "alpha", "Beta", "gamma", "linked", "system volume information" }));
    EXPECT_TRUE(list_game_subfolders(tree / "missing").empty());
}

TEST(FilesWithExtension, RegularFilesOfOneExtensionInNameOrder)
{
    TempTree tree;
    for (auto const* file : { "b.EXE", "a.exe", "c.exe.txt", ".exe", "C.exe" })
        tree.add(file);
    tree.add("dir.exe/");
    tree.link("d.exe", tree / "a.exe");
    tree.link("e.exe", tree / "missing.exe");
    // Matching ignores the extension's case, so "b.EXE" is kept. ".exe" has no extension, and the
    // folder and the dangling link are dropped. The order compares bytes with case, so "C.exe"
    // comes before "a.exe".
    EXPECT_EQ(names(files_with_extension(tree.root(), "exe")), (std::vector<std::string> { "C.exe", "a.exe", "b.EXE", "d.exe" }));
    EXPECT_TRUE(has_files_with_extension(tree.root(), "eXe"));
    EXPECT_FALSE(has_files_with_extension(tree.root(), "html"));
    // Neither a missing path nor a regular file is treated as a folder, so both give no entries.
    for (auto const& not_a_folder : { tree / "missing", tree / "a.exe" })
        EXPECT_TRUE(files_with_extension(not_a_folder, "exe").empty());
}

TEST(LaunchHelpers, StemsTwinsAndPages)
{
    // Only the last extension is cut, so inner dots stay in the stem.
    EXPECT_EQ(file_stem_string("a/Game.v2.exe"), "Game.v2");
    EXPECT_EQ(file_stem_string("a/"), "");
    EXPECT_EQ(file_stem_string("a/b\xFF.exe"), "b\xEF\xBF\xBD");
    // The trailing slash does not make the folder's name empty, unlike file_stem_string("a/").
    EXPECT_EQ(folder_name_string("games/Cool Quest/"), "Cool Quest");

    std::vector<std::filesystem::path> const candidates { "g/Game.exe", "g/game-32.exe", "g/Solo-32.exe", "g/-32.exe" };
    // Counts as a twin because "Game.exe", matched without case, is also a candidate;
    // "Solo-32.exe" has no such partner.
    EXPECT_TRUE(is_32bit_twin("g/game-32.exe", candidates));
    EXPECT_FALSE(is_32bit_twin("g/Solo-32.exe", candidates));
    EXPECT_FALSE(is_32bit_twin("g/Game.exe", candidates));

    // The index page wins without regard to case, and a lone page needs no name. Two pages with no
    // index give no choice.
    EXPECT_EQ(pick_html_page({ "h/a.html", "h/INDEX.html" }), std::filesystem::path("h/INDEX.html"));
    EXPECT_EQ(pick_html_page({ "h/only.html" }), std::filesystem::path("h/only.html"));
    EXPECT_EQ(pick_html_page({ "h/a.html", "h/b.html" }), std::nullopt);
    EXPECT_EQ(pick_html_page({}), std::nullopt);
    EXPECT_FALSE(choose_launch_exe("g", {}).has_value());
}
