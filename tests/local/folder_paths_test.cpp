/*
 * Tests how folders are compared and guarded. same_folder and folders_nested compare resolved real
 * paths when the folders exist and fall back to comparing text otherwise. folder_size totals file
 * bytes up to an entry limit. parse_user_dirs and user_folders give the folders that
 * folder_holds_kept_folders must protect.
 */
#include "core/local/folder_paths.hpp"
#include "core/local/folder_size.hpp"
#include "core/local/user_folders.hpp"

#include "temp_tree.hpp"

#include <gtest/gtest.h>

#include <fstream>

using namespace veskaro;
using veskaro::testing::TempTree;

namespace fs = std::filesystem;

TEST(SameFolder, FollowsLinksAndFallsBackToTextWithoutAsciiCase)
{
    TempTree tree;
    tree.add("Games/Alpha/");
    tree.link("Link", tree / "Games/Alpha");

    // The link resolves to the same real folder. The "." component in the next check is removed
    // the same way.
    EXPECT_TRUE(same_folder(tree / "Games/Alpha", tree / "Link"));
    EXPECT_TRUE(same_folder(tree / "Games/Alpha", tree.root() / "Games/./Alpha"));
    EXPECT_FALSE(same_folder(tree / "Games/Alpha", tree / "Games"));
    // Both exist and differ in case only: two different folders on this file system.
    tree.add("Games/alpha/");
    // Because both folders exist, they are compared by resolved identity rather than by
    // case-folded text.
    EXPECT_FALSE(same_folder(tree / "Games/Alpha", tree / "Games/alpha"));
    // A deleted folder still matches the text it was stored as.
    EXPECT_TRUE(same_folder(tree / "Gone/Beta", tree / "Gone/BETA"));
    EXPECT_FALSE(same_folder(tree / "Gone/Beta", tree / "Gone/Beta2"));
}

TEST(FoldersNested, ComparesWholeComponentsOfRealPathsAndTextsOtherwise)
{
    TempTree tree;
    tree.add("Foo/Game/");
    tree.add("Foobar/");
    tree.link("Link", tree / "Foo");

    // Nesting goes both ways: either folder may hold the other, and equal folders count.
    EXPECT_TRUE(folders_nested(tree / "Foo", tree / "Foo/Game"));
    EXPECT_TRUE(folders_nested(tree / "Foo/Game", tree / "Foo"));
    EXPECT_TRUE(folders_nested(tree / "Link/Game", tree / "Foo"));
    EXPECT_TRUE(folders_nested(tree / "Foo", tree / "Foo"));
    // "Foo" is a prefix of "Foobar" as text but not as a whole component, so these are not nested.
    EXPECT_FALSE(folders_nested(tree / "Foo", tree / "Foobar"));
    // With one side gone, texts are compared by characters, lower-cased.
    EXPECT_TRUE(folders_nested(tree / "FOO", tree / "foobar-gone"));
    EXPECT_TRUE(folders_nested(tree / "\xc3\x89t\xc3\xa9", tree / "\xc3\xa9t\xc3\xa9/Gone"));
    EXPECT_FALSE(folders_nested(tree / "Foo", tree / "Bar-gone"));
}

TEST(FolderSize, SumsFilesWithoutFollowingLinksAndStopsAtTheLimit)
{
    TempTree tree;
    tree.add("Old/game.exe", 100);
    tree.add("Old/www/data/a.json", 20);
    tree.add("Old/www/data/b.json", 3);
    tree.add("Big/huge.bin", 5000);
    tree.link("Old/linked-file", tree / "Big/huge.bin");
    tree.link("Old/linked-folder", tree / "Big");

    // The total is 100 + 20 + 3 = 123. The 5000-byte file reached through both links is not
    // counted.
    EXPECT_EQ(folder_size(tree / "Old"), 123u);
    EXPECT_EQ(folder_size(tree / "Missing"), 0u);
    // Seven entries in all: four in "Old", "data" in "www" and the two files in "data". Two
    // entries stop the walk before anything below "www" is read.
    EXPECT_LT(folder_size(tree / "Old", 2), 123u);
    // A limit equal to the seven entries still reads everything and gives the full total.
    EXPECT_EQ(folder_size(tree / "Old", 7), 123u);
}

TEST(UserDirs, ReadsTheAssignmentsOfUserDirsDirs)
{
    auto const folders = parse_user_dirs("# written by xdg-user-dirs-update\n"
                                         "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                                         "XDG_DOWNLOAD_DIR=\"$HOME/Stuff/Downloads\"\n"
                                         "XDG_MUSIC_DIR=\"/srv/music\"\n"
                                         "XDG_PUBLICSHARE_DIR=\"$HOME\"\n"
                                         "XDG_VIDEOS_DIR=\"relative/videos\"\n"
                                         "NOT_XDG=\"/etc\"\n",
        "/home/me");
    // $HOME is replaced by the given home, and absolute paths are kept as they are. The relative
    // path, the comment and the key not starting with XDG_ give nothing, and the order of the file
    // is kept.
    EXPECT_EQ(folders, (std::vector<fs::path> { "/home/me/Desktop", "/home/me/Stuff/Downloads", "/srv/music", "/home/me" }));
}

TEST(UserFolders, NeverLetTheHomeItsFoldersARootOrTheirParentsGo)
{
    TempTree tree;
    auto const home = tree.add("home/me/");
    tree.add("home/me/.config/user-dirs.dirs");
    {
        // The braces close the stream before user_folders reads the file, replacing the empty file
        // made just above.
        std::ofstream(home / ".config/user-dirs.dirs") << "XDG_DOWNLOAD_DIR=\"$HOME/Fetched\"\n";
    }
    tree.add("home/me/Fetched/Game/");
    tree.add("home/me/Games/Old/");
    tree.add("data/veskaro/");
    tree.link("home/me/Games/HomeLink", home);

    // The data folder is added by hand after the user folders are read.
    auto kept = user_folders({ .home = home.string() });
    kept.push_back(tree / "data/veskaro");
    auto const holds = [&](fs::path const& folder) { return folder_holds_kept_folders(folder, kept); };

    EXPECT_TRUE(holds(home));
    EXPECT_TRUE(holds(tree / "home"));
    EXPECT_TRUE(holds(home / "Fetched"));
    // Downloads is protected although the config moved it and it does not exist, as is
    // .local/share.
    EXPECT_TRUE(holds(home / "Downloads"));
    EXPECT_TRUE(holds(home / ".local/share"));
    // The link is resolved to the home itself, so it is protected too.
    EXPECT_TRUE(holds(home / "Games/HomeLink"));
    EXPECT_TRUE(holds(tree / "data"));
    EXPECT_TRUE(holds("/"));
    // Folders inside a kept folder may go.
    EXPECT_FALSE(holds(home / "Fetched/Game"));
    EXPECT_FALSE(holds(home / "Games/Old"));
    // Games is not protected, although it holds a link to the home: only the folder itself and its
    // resolved path are compared.
    EXPECT_FALSE(holds(home / "Games"));
}
