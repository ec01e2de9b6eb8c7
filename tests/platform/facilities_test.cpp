#include <cstdlib>
#include <fstream>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/drop.hpp"
#include "platform/facilities.hpp"
#include "support/temp_folder.hpp"

using veskaro::testing::TempFolder;

using namespace veskaro::platform;
namespace fs = std::filesystem;

namespace {

// GLib reads XDG_DATA_HOME once per process, so the trash's home is named before any test runs
// (and made only by the test that uses it).
fs::path const trash_root = [] {
    auto root = fs::temp_directory_path() / ("veskaro-platform-trash-" + std::to_string(::getpid()));
    ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    return root;
}();

}

TEST(OpenerUri, AddressesStayAndPathsBecomeFileAddresses)
{
    EXPECT_EQ(opener_uri("https://f95zone.to/threads/123/"), "https://f95zone.to/threads/123/");
    EXPECT_EQ(opener_uri("mailto:someone@example.com"), "mailto:someone@example.com");
    EXPECT_EQ(opener_uri("/home/me/My Games/a#b"), "file:///home/me/My%20Games/a%23b");
    // A path that merely contains a colon is still a path.
    EXPECT_EQ(opener_uri("/games/Part: One"), "file:///games/Part:%20One");
}

TEST(DroppedPaths, KeepsLocalFilesOnly)
{
    auto paths = paths_of_uri_list({ "file:///home/me/My%20Games", "https://example.com/x", "file:///tmp/caf%C3%A9", "not a uri" });
    EXPECT_EQ(paths, (std::vector<std::string> { "/home/me/My Games", "/tmp/caf\xc3\xa9" }));
}

TEST(Trash, MovesAFolderIntoTheUsersTrashAndReportsFailures)
{
    // The home trash lives under XDG_DATA_HOME, on the same file system as the folder.
    fs::create_directories(trash_root / "data");
    fs::create_directories(trash_root / "Old Game" / "saves");
    std::ofstream(trash_root / "Old Game" / "game.exe") << "x";

    GioTrash trash;
    auto moved = trash.move_to_trash(trash_root / "Old Game");
    ASSERT_TRUE(moved) << moved.error();
    EXPECT_FALSE(fs::exists(trash_root / "Old Game"));
    EXPECT_TRUE(fs::exists(trash_root / "data" / "Trash" / "files" / "Old Game" / "game.exe"));

    auto missing = trash.move_to_trash(trash_root / "missing");
    ASSERT_FALSE(missing);
    EXPECT_FALSE(missing.error().empty());
    std::error_code error;
    fs::remove_all(trash_root, error);
}
