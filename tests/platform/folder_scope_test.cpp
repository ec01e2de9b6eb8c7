/*
 * Checks that a FolderScope turns a percent-encoded request into a path only when it names an
 * existing file whose real path, after symlinks are followed, lies inside a folder given to
 * allow(). The fixture folder is built with touch() and symlinks first, then the folders are
 * allowed, and only then are requests resolved. is_inside is tested on its own for comparison by
 * whole path components.
 */
#include <fstream>

#include <gtest/gtest.h>

#include "platform/folder_scope.hpp"
#include "platform/route.hpp"
#include "support/temp_folder.hpp"

using veskaro::testing::TempFolder;

using namespace veskaro::platform;
namespace fs = std::filesystem;

namespace {

// Creates any missing parent folders first, since the ofstream does not create them.
void touch(fs::path const& file)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "x";
}

// Requests reach the scope percent-encoded, slashes included, so each case is encoded the same
// way.
std::string encoded(fs::path const& path)
{
    return percent_encode(path.string());
}

}

TEST(IsInside, ComparesWholeComponents)
{
    EXPECT_TRUE(is_inside("/a/covers/1.png", "/a/covers"));
    EXPECT_TRUE(is_inside("/a/covers/x/1.png", "/a/covers"));
    EXPECT_TRUE(is_inside("/a/covers", "/a/covers"));
    // A shared prefix is not enough: covers2 starts with the characters of covers but is another
    // folder.
    EXPECT_FALSE(is_inside("/a/covers2/1.png", "/a/covers"));
    EXPECT_FALSE(is_inside("/a/cover", "/a/covers"));
    EXPECT_FALSE(is_inside("/a", "/a/covers"));
    // A trailing slash on the folder changes nothing.
    EXPECT_TRUE(is_inside("/a/covers/1.png", "/a/covers/"));
}

TEST(FolderScope, ServesOnlyRealPathsInsideAllowedFolders)
{
    TempFolder temp;
    auto covers = temp.path() / "covers";
    auto thumbs = temp.path() / "thumbs";
    touch(covers / "1.png");
    touch(covers / "name with space & %.jpg");
    touch(thumbs / "g" / "slot.png");
    touch(temp.path() / "covers2" / "2.png");
    touch(temp.path() / "library.sqlite3");
    // escape.png sits inside covers but points out, and link-in.png sits outside but points in, so
    // the target decides and not where the link sits.
    fs::create_symlink(temp.path() / "library.sqlite3", covers / "escape.png");
    fs::create_symlink(covers / "1.png", temp.path() / "link-in.png");

    FolderScope scope;
    ASSERT_TRUE(scope.allow(covers));
    ASSERT_TRUE(scope.allow(thumbs));

    struct Case {
        std::string request;
        bool served;
    };
    Case const cases[] = {
        { encoded(covers / "1.png"), true },
        { encoded(covers / "name with space & %.jpg"), true },
        { encoded(thumbs / "g" / "slot.png"), true },
        { encoded(temp.path() / "link-in.png"), true }, // its real path is inside covers
        { encoded(covers / "escape.png"), false },      // a symlink out of covers
        { encoded(covers / ".." / "library.sqlite3"), false },
        { encoded(temp.path() / "covers2" / "2.png"), false },
        { encoded(temp.path() / "library.sqlite3"), false },
        { encoded(covers / "missing.png"), false },
        { encoded(covers), false }, // a folder, not a file
        { encoded(thumbs / "g"), false },
        { "covers%2F1.png", false }, // not absolute
        { encoded(covers / "1.png") + "%", false },
        { "", false },
        { "%2Fetc%2Fpasswd", false },
    };
    for (auto const& c : cases)
        EXPECT_EQ(scope.resolve(c.request).has_value(), c.served) << c.request;
    // A served path is the canonical one, so the link outside covers comes back as covers/1.png
    // itself.
    EXPECT_EQ(scope.resolve(encoded(temp.path() / "link-in.png")), fs::canonical(covers / "1.png"));
}

TEST(FolderScope, AllowingAMissingFolderOrAFileFails)
{
    TempFolder temp;
    touch(temp.path() / "file");
    FolderScope scope;
    auto missing = scope.allow(temp.path() / "missing");
    ASSERT_FALSE(missing);
    // The error names the path that could not be allowed.
    EXPECT_NE(missing.error().find("missing"), std::string::npos);
    EXPECT_FALSE(scope.allow(temp.path() / "file"));
    // Since allow() refused the file, nothing grants it and it is not served.
    EXPECT_FALSE(scope.resolve(encoded(temp.path() / "file")));
}
