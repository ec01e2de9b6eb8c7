/*
 * Checks how process paths become comparable keys and how a listed process is judged to run from a
 * game's folder. process_path_key folds case, turns slashes into backslashes and drops the
 * long-path prefix. game_folder_key adds a closing backslash, so folders match only by whole
 * names. runs_from_folder also reads the command line of Wine processes, mapping Z: and Unix paths
 * back onto the folder.
 */
#include "core/play/process_key.hpp"

#include "play_testing.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

using namespace veskaro;
using veskaro::testing::GameFolder;

TEST(ProcessKey, FoldsCaseSlashesAndTheLongPathPrefix)
{
    struct Case {
        std::string_view path;
        std::string_view key;
    };
    Case const cases[] = {
        { "/home/Ann/Games/Foo/Game", "\\home\\ann\\games\\foo\\game" },
        { "C:\\Games\\FOO\\x.exe", "c:\\games\\foo\\x.exe" },
        { "\\\\?\\C:\\Games\\Foo", "c:\\games\\foo" },
        { "//?/C:/Games/Foo", "c:\\games\\foo" },
        { "/Spiele/ÜBER/Straße", "\\spiele\\über\\straße" },
        { "", "" },
    };
    for (auto const& c : cases)
        EXPECT_EQ(process_path_key(c.path), c.key) << c.path;
}

TEST(ProcessKey, FolderKeyEndsInABackslash)
{
    // The folder need not exist.
    EXPECT_EQ(game_folder_key("/no/such/Game Folder"), "\\no\\such\\game folder\\");
    // The root gives a single backslash, not two.
    EXPECT_EQ(game_folder_key("/"), "\\");
}

TEST(ProcessKey, WhichProcessesRunFromTheGamesFolder)
{
    // With the closing backslash, the folder's key is no prefix of a sibling such as Foo2.
    auto const folder = process_path_key("/home/ann/Games/Foo") + "\\";
    struct Case {
        std::string_view name;
        ProcessEntry entry;
        bool counts;
    };
    // A path equal to the folder lacks the closing backslash, so it does not count. A command line
    // counts only for a Wine program, and only through a Z: or a Unix path.
    Case const cases[] = {
        { "a native program inside", { 10, "/home/ann/Games/Foo/Game.x86_64", {} }, true },
        { "a program in a sub-folder", { 10, "/home/ann/Games/Foo/lib/py3-linux-x86_64/Game", {} }, true },
        { "letter case differs", { 10, "/home/ann/games/FOO/game", {} }, true },
        { "a folder that merely begins with the name", { 10, "/home/ann/Games/Foo2/Game", {} }, false },
        { "the folder itself is no program inside it", { 10, "/home/ann/Games/Foo", {} }, false },
        { "Wine running a Z: program inside", { 10, "/usr/lib/wine/wine64-preloader", "Z:\\home\\ann\\Games\\Foo\\Game.exe" }, true },
        { "a lower-case drive letter", { 10, "/usr/bin/wine", "z:\\home\\ann\\Games\\Foo\\Game.exe" }, true },
        { "Wine running a Unix path inside", { 10, "/opt/wine/bin/wine", "/home/ann/Games/Foo/Game.exe" }, true },
        { "Wine running a program of a sibling folder", { 10, "/usr/bin/wine64", "Z:\\home\\ann\\Games\\Foo2\\Game.exe" }, false },
        { "Wine running a program on another drive", { 10, "/usr/bin/wine64", "C:\\home\\ann\\Games\\Foo\\Game.exe" }, false },
        { "wineserver", { 10, "/usr/bin/wineserver", "/usr/bin/wineserver" }, false },
        { "a command line counts only for Wine", { 10, "/usr/bin/python3", "/home/ann/Games/Foo/game.py" }, false },
    };
    for (auto const& c : cases)
        EXPECT_EQ(runs_from_folder(c.entry, folder), c.counts) << c.name;
}

TEST(ProcessKey, AWineGameReachedThroughALinkedFolderCounts)
{
    GameFolder disk;
    disk.write("real/Games/Foo/Game.exe", "MZ");
    // The game folder is reached through a link to its parent.
    std::filesystem::create_directory_symlink(disk / "real/Games", disk / "Games");
    auto const folder = game_folder_key(disk / "Games/Foo");
    auto const through_link = disk / "Games/Foo/Game.exe";
    std::string windows_path = "Z:" + through_link.string();
    // The same command in the Windows form, with backslashes.
    std::ranges::replace(windows_path, '/', '\\');
    for (auto const& command : { windows_path, through_link.string() })
        EXPECT_TRUE(runs_from_folder({ 10, "/usr/bin/wine64", command }, folder)) << command;
}

TEST(ProcessKey, TheProgramsOwnProcessNeverCounts)
{
    auto const folder = process_path_key("/games/Foo") + "\\";
    std::vector<ProcessEntry> const entries { { 1, "/usr/bin/bash", {} }, { 42, "/games/Foo/veskaro", {} } };
    // Own pid 42 is skipped. Asked with 7, the entry of pid 42 counts.
    EXPECT_FALSE(any_runs_from_folder(entries, folder, 42));
    EXPECT_TRUE(any_runs_from_folder(entries, folder, 7));
    EXPECT_FALSE(any_runs_from_folder({}, folder, 7));
}

TEST(ProcessKey, WineProgramPaths)
{
    EXPECT_EQ(wine_program_path("Z:\\home\\a b\\x.exe"), "/home/a b/x.exe");
    EXPECT_EQ(wine_program_path("/home/a/x.exe"), "/home/a/x.exe");
    EXPECT_EQ(wine_program_path("C:\\windows\\system32\\services.exe"), std::nullopt);
    // A quoted path is taken without its quotes and without the arguments after it.
    EXPECT_EQ(wine_program_path("\"Z:\\My Games\\x.exe\" -windowed"), "/My Games/x.exe");
    // A bare drive and a relative name both give no path.
    EXPECT_EQ(wine_program_path("Z:"), std::nullopt);
    EXPECT_EQ(wine_program_path("x.exe"), std::nullopt);
    EXPECT_TRUE(is_wine_program("/usr/lib/wine/wine64-preloader"));
    // Lying under the wine folder does not alone make a file a Wine program.
    EXPECT_FALSE(is_wine_program("/usr/lib/wine/bin/game"));
}
