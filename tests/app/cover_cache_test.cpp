/*
 * Tests cache_cover, which downloads a game's cover_url from the fake forum and stores it in the
 * data folder's covers directory as id plus an extension, and the cleanup of cover files around
 * it. Seeded games point their cover_url at the fake server, and each test sets what that address
 * answers and runs the cache to the end. It then checks requests made, files on disk, the stored
 * cover_file and whether the address was marked unusable. Unusable addresses are not fetched
 * again; other failures store nothing and can be retried.
 */
#include "forum_fixture.hpp"

#include "app/await.hpp"
#include "app/check/cover_cache.hpp"
#include "app/games/library_commands.hpp"

#include <fstream>

namespace veskaro::testing {
namespace {

class CoverCacheTest : public ForumShellTest {
protected:
    void seed(std::int64_t id)
    {
        auto library = lock_library(app().state);
        ASSERT_TRUE(library);
        ASSERT_TRUE(insert_game(library->database(), id, GameDetails { .title = "G", .latest_version = "1", .cover_url = url(id) }));
    }
    std::string url(std::int64_t id) const { return forum.base() + "/cover/" + std::to_string(id); }
    // run_to_end waits for the cover task, so each call has finished before the test looks.
    void cache(std::int64_t id) { run_to_end(cache_cover(app(), id)); }

    std::vector<std::string> cover_files() const
    {
        std::vector<std::string> names;
        for (auto const& entry : std::filesystem::directory_iterator(data_dir() / "covers"))
            names.push_back(entry.path().filename().string());
        // Sorted so comparisons don't depend on directory order.
        std::ranges::sort(names);
        return names;
    }
};

TEST_F(CoverCacheTest, AnImageIsStoredOnceAsIdDotExtension)
{
    seed(1);
    data.set_cover("/cover/1", { "image/jpeg", "JPEG" });
    cache(1);
    cache(1);
    // The second call finds the stored file and asks nothing.
    EXPECT_EQ(requests_to("/cover/1"), 1u);
    EXPECT_EQ(cover_files(), std::vector<std::string> { "1.jpg" });
    EXPECT_EQ(game(1)->cover_file, (data_dir() / "covers" / "1.jpg").string());

    // A cover file that was deleted, or a folder in its place, is fetched again.
    std::filesystem::remove(data_dir() / "covers" / "1.jpg");
    cache(1);
    EXPECT_EQ(requests_to("/cover/1"), 2u);
    std::filesystem::remove(data_dir() / "covers" / "1.jpg");
    // A folder named like the cover doesn't count as one, so it is fetched again and stored under
    // the new kind, png.
    std::filesystem::create_directory(data_dir() / "covers" / "1.jpg");
    data.set_cover("/cover/1", { "image/png", "PNG" });
    cache(1);
    EXPECT_EQ(requests_to("/cover/1"), 3u);
    EXPECT_EQ(game(1)->cover_file, (data_dir() / "covers" / "1.png").string());
}

TEST_F(CoverCacheTest, UnusableAddressesAreNotAskedAgainButPassingFailuresAre)
{
    struct Case {
        ForumCover answer;
        bool unusable;
    };
    // Non-image types (svg included), an upper-case IMAGE/PNG, 404, 500 and a challenge page with
    // status 200 mark the address unusable; a 403 challenge and 429 don't, so the second call asks
    // again.
    std::vector<Case> const cases {
        { { "image/svg+xml", "<svg/>" }, true },
        { { "text/html", "<html>" }, true },
        { { "", "bytes" }, true },
        { { "IMAGE/PNG", "bytes" }, true },
        { { "text/plain", "gone", 404 }, true },
        { { "text/plain", "no", 500 }, true },
        { { "text/html", "<title>Just a moment...</title>", 403 }, false },
        { { "text/html", "<title>Just a moment...</title>", 200 }, true },
        { { "text/plain", "slow down", 429 }, false },
    };
    std::int64_t id = 10;
    for (auto const& [answer, unusable] : cases) {
        seed(id);
        data.set_cover("/cover/" + std::to_string(id), answer);
        cache(id);
        cache(id);
        EXPECT_EQ(is_unusable_cover_url(app().state, url(id)), unusable) << answer.content_type << " " << answer.status;
        EXPECT_EQ(requests_to("/cover/" + std::to_string(id)), unusable ? 1u : 2u) << answer.content_type << " " << answer.status;
        EXPECT_FALSE(game(id)->cover_file);
        ++id;
    }
    EXPECT_TRUE(cover_files().empty());
}

TEST_F(CoverCacheTest, ACutOffDownloadLeavesNoCover)
{
    seed(3);
    // The cut-off body stores nothing and leaves the address usable.
    data.set_cover("/cover/3", { "image/png", std::string(100'000, 'p'), 200, true });
    cache(3);
    EXPECT_TRUE(cover_files().empty());
    EXPECT_FALSE(game(3)->cover_file);
    EXPECT_FALSE(is_unusable_cover_url(app().state, url(3)));
}

TEST_F(CoverCacheTest, ACoversFolderThatCantBeWrittenStoresNothing)
{
    seed(4);
    data.set_cover("/cover/4", { "image/gif", "GIF" });
    std::filesystem::remove_all(data_dir() / "covers");
    // A plain file in the covers folder's place makes writing fail; the address isn't blamed and
    // stays usable.
    std::ofstream(data_dir() / "covers") << "in the way";
    cache(4);
    EXPECT_FALSE(game(4)->cover_file);
    EXPECT_FALSE(is_unusable_cover_url(app().state, url(4)));
}

TEST_F(CoverCacheTest, AGameRemovedWhileItsCoverDownloadsLeavesNoCover)
{
    seed(5);
    auto const remove = [this] {
        auto library = lock_library(app().state);
        ASSERT_TRUE(library);
        ASSERT_TRUE(delete_game(library->database(), 5));
    };
    // The hook deletes the game while its download is under way.
    data.set_cover("/cover/5", { "image/jpeg", "JPEG", 200, false, remove });
    cache(5);
    EXPECT_FALSE(game(5));
    EXPECT_TRUE(cover_files().empty());
}

TEST_F(CoverCacheTest, EveryCoverFileOfAGameNoLongerKeptGoes)
{
    auto const covers = data_dir() / "covers";
    auto const put = [&](std::string const& name) { std::ofstream(covers / name) << "image"; };
    seed(1);
    seed(2);
    // 12.png belongs to game 12, not 1; notes.txt and the part file are left by every step below.
    for (auto const* name : { "1.jpg", "2.gif", "12.png", "notes.txt", "1.png.part-1-1" })
        put(name);

    // A new cover of another kind replaces the old one.
    data.set_cover("/cover/1", { "image/png", "PNG" });
    cache(1);
    EXPECT_EQ(cover_files(), (std::vector<std::string> { "1.png", "1.png.part-1-1", "12.png", "2.gif", "notes.txt" }));

    // Removing a game takes every cover file of it, whatever the one stored.
    put("2.png");
    // Both 2.gif and 2.png go, whatever cover_file pointed at.
    ASSERT_TRUE(remove_game(app(), 2));
    EXPECT_EQ(cover_files(), (std::vector<std::string> { "1.png", "1.png.part-1-1", "12.png", "notes.txt" }));

    // At start, files of games that are gone and covers their game doesn't keep go too.
    put("1.webp");
    put("3.jpg");
    {
        auto library = lock_library(app().state);
        ASSERT_TRUE(library);
        // Removes 1.webp, which game 1 doesn't keep, and 3.jpg and 12.png, whose games don't
        // exist.
        ASSERT_TRUE(remove_unkept_covers(library->database(), covers));
    }
    EXPECT_EQ(cover_files(), (std::vector<std::string> { "1.png", "1.png.part-1-1", "notes.txt" }));
    EXPECT_EQ(game(1)->cover_file, (covers / "1.png").string());
}

}
}
