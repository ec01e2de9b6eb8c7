/*
 * Tests adding scanned folder picks to the library, and the cover task that follows, mostly
 * through fakes installed in AddScannedServices. The fixture's fakes record each folder
 * assignment, cover fetch and change notice under one mutex, since the cover task may append while
 * the test reads. library_ids starts with 2 and 4, so picks of those threads count as already
 * existing. Per-id failure maps let a test make ensure_game or assign_folder fail for chosen
 * threads. The last two tests instead run the real ensure_scanned_game and the add_scanned command
 * against the fixture's library.
 */
#include "app_fixture.hpp"

#include <app/await.hpp>
#include <app/scan/add_scanned.hpp>
#include <core/store/store.hpp>

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <thread>

namespace veskaro::testing {

namespace {

FeedEntry entry(std::uint64_t id, std::string title)
{
    return FeedEntry { .thread_id = id, .title = std::move(title) };
}

// Builds a pick of one thread in one folder; the default folder serves tests that never check
// paths.
ScanPick pick(std::uint64_t id, std::string title, std::string folder = "/games/x")
{
    return { folder, entry(id, std::move(title)) };
}

// Fakes that record what adding picks asked of the rest of the program.
class AddScannedTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // Returns the mapped failure when the id is listed. Otherwise the first sight of an id
        // inserts it and reports Inserted, and any repeat reports Existed.
        services.ensure_game = [this](App&, FeedEntry const& entry) -> std::expected<PickGame, PickGameFailure> {
            auto const id = static_cast<std::int64_t>(entry.thread_id);
            std::lock_guard lock(mutex);
            if (auto const failure = game_failures.find(id); failure != game_failures.end())
                return std::unexpected(failure->second);
            return library_ids.insert(id).second ? PickGame::Inserted : PickGame::Existed;
        };
        // The call is recorded before the failure lookup, so assigned also lists folders that then
        // failed to be set.
        services.assign_folder = [this](App&, std::int64_t id, std::filesystem::path const& folder) -> std::expected<void, std::string> {
            std::lock_guard lock(mutex);
            assigned.emplace_back(id, folder);
            if (auto const failure = assign_failures.find(id); failure != assign_failures.end())
                return std::unexpected(failure->second);
            return {};
        };
        // Each cover leaves its id in covers and a line in the journal, so notices can be counted
        // against fetches in order.
        services.cache_cover = [this](App&, std::int64_t id) -> asio::awaitable<void> {
            std::lock_guard lock(mutex);
            covers.push_back(id);
            journal.push_back("cover " + std::to_string(id));
            co_return;
        };
        services.notify_changed = [this](App&) {
            std::lock_guard lock(mutex);
            journal.push_back("changed");
        };
    }

    // The journal once it holds `lines` lines (the cover task runs on its own).
    std::vector<std::string> journal_of(std::size_t lines)
    {
        // Polls up to 200 times at 10 ms, about two seconds, then returns whatever is there. A
        // missing line then fails the comparison instead of hanging the test.
        for (int i = 0; i < 200; ++i) {
            {
                // The lock is held only inside this block and released before sleeping, so the
                // cover task can append meanwhile.
                std::lock_guard lock(mutex);
                if (journal.size() >= lines)
                    return journal;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        std::lock_guard lock(mutex);
        return journal;
    }

    AddScannedServices services;
    std::mutex mutex;
    std::set<std::int64_t> library_ids { 2, 4 };
    std::map<std::int64_t, PickGameFailure> game_failures;
    std::map<std::int64_t, std::string> assign_failures;
    std::vector<std::pair<std::int64_t, std::filesystem::path>> assigned;
    std::vector<std::int64_t> covers;
    std::vector<std::string> journal;
};

}

TEST_F(AddScannedTest, CountsAddedPlacedAndFailedPicksInOrder)
{
    // Id 5 fails its insert with the flag set to false; the expected answer below shows the
    // command going on past it and listing the failure.
    game_failures[5] = { "library database: disk full", false };
    assign_failures[3] = "Couldn't find anything to launch in /g/c. Pick the folder the game was unpacked into.";
    assign_failures[4] = "Close the game before moving it to another folder.";
    std::vector<ScanPick> const picks { pick(1, "One", "/g/a"), pick(2, "Two", "/g/b"), pick(3, "Three", "/g/c"),
        pick(4, "Four", "/g/d"), pick(5, "Five", "/g/e"), pick(1, "One", "/g/f") };

    // Only ids 1 and 3 are new (2 and 4 are preset), so added is 2. Failures are reported as
    // title, colon, message, in pick order.
    auto const result = add_scanned(app(), picks, services);
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(add_scanned_result_to_json(*result).dump(),
        R"({"added":2,"placed":2,"failed":["Three: Couldn't find anything to launch in /g/c. Pick the folder the game was unpacked into.",)"
        R"("Four: Close the game before moving it to another folder.","Five: library database: disk full"]})");
    // A failed insert sets no folder; the second pick of one thread moves it to the second folder.
    std::vector<std::pair<std::int64_t, std::filesystem::path>> const expected { { 1, "/g/a" }, { 2, "/g/b" }, { 3, "/g/c" },
        { 4, "/g/d" }, { 1, "/g/f" } };
    EXPECT_EQ(assigned, expected);
    // One notice follows the picks. Covers then come only for the inserted ids 1 and 3, with 3
    // included although its folder failed, and the cover task ends with its own notice.
    EXPECT_EQ(journal_of(4), (std::vector<std::string> { "changed", "cover 1", "cover 3", "changed" }));
}

TEST_F(AddScannedTest, TellsThePageAfterEveryFifthCoverAndTheLast)
{
    struct Case {
        std::size_t added;
        std::vector<std::size_t> notices_after; // covers fetched before each notice
    };
    // Notices come after every fifth cover and after the last: 12 covers give notices after 5, 10
    // and 12, 5 covers give a single one, and 0 give none.
    for (auto const& [added, notices_after] : { Case { 0, {} }, Case { 5, { 5 } }, Case { 12, { 5, 10, 12 } } }) {
        journal.clear();
        covers.clear();
        std::vector<std::int64_t> ids;
        for (std::size_t i = 0; i < added; ++i)
            ids.push_back(static_cast<std::int64_t>(100 + i));
        run_to_end(fetch_covers_after_scan(app(), ids, services));
        std::vector<std::size_t> seen;
        std::size_t fetched = 0;
        // Turns the journal into the number of covers fetched at each "changed" line.
        for (auto const& line : journal) {
            if (line == "changed")
                seen.push_back(fetched);
            else
                ++fetched;
        }
        EXPECT_EQ(seen, notices_after) << added;
        EXPECT_EQ(covers, ids);
    }
}

TEST_F(AddScannedTest, TheCoverTaskGivesUpWhenTheProgramBeginsToEnd)
{
    auto const fetch = services.cache_cover;
    // Wraps the recording fake so the program begins to stop right after the first cover; covers
    // must then hold only id 1.
    services.cache_cover = [fetch](App& app, std::int64_t id) -> asio::awaitable<void> {
        co_await fetch(app, id);
        app.runtime.begin_stop();
    };
    run_to_end(fetch_covers_after_scan(app(), { 1, 2, 3 }, services));
    EXPECT_EQ(covers, (std::vector<std::int64_t> { 1 }));
}

TEST_F(AddScannedTest, AFailureThatEndsTheCommandStillTellsThePageWhenSomethingWasWritten)
{
    // A failure flagged true ends the command: picks 1 and 2 are placed, pick 3 stops it, and pick
    // 6 is never reached.
    game_failures[3] = { "library database: disk I/O error", true };
    auto const stopped = add_scanned(app(), { pick(1, "One"), pick(2, "Two"), pick(3, "Three"), pick(6, "Six") }, services);
    ASSERT_FALSE(stopped);
    EXPECT_EQ(stopped.error(), "library database: disk I/O error");
    EXPECT_EQ(assigned.size(), 2u);
    EXPECT_EQ(journal, (std::vector<std::string> { "changed" })) << "no cover task after a failure";

    journal.clear();
    // Here the very first pick fails this way, so nothing was written and no notice is expected.
    game_failures[7] = { LIBRARY_BROKEN_TEXT, true };
    EXPECT_EQ(add_scanned(app(), { pick(7, "Seven") }, services).error(), LIBRARY_BROKEN_TEXT);
    EXPECT_TRUE(journal.empty()) << "nothing written, nothing to tell";
}

TEST_F(AddScannedTest, NoPicksStillTellThePageOnce)
{
    auto const result = add_scanned(app(), {}, services);
    ASSERT_TRUE(result);
    EXPECT_EQ(add_scanned_result_to_json(*result).dump(), R"({"added":0,"placed":0,"failed":[]})");
    EXPECT_EQ(journal, (std::vector<std::string> { "changed" }));
}

TEST_F(AddScannedTest, TheLibraryGameIsAddedOnceEvenWhenAnotherPathAddedItMeanwhile)
{
    // Runs the real ensure_scanned_game against the library. The entry's empty version is expected
    // to be stored as "Unknown".
    auto const added = ensure_scanned_game(app(), FeedEntry { .thread_id = 42, .title = "Found", .version = "" });
    ASSERT_TRUE(added);
    EXPECT_EQ(*added, PickGame::Inserted);
    auto const stored = game(42);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->title, "Found");
    EXPECT_EQ(stored->latest_version, "Unknown");

    // The browser link added this one between the scan and the pick.
    seed_game(43, "Linked");
    auto const again = ensure_scanned_game(app(), entry(43, "Linked"));
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, PickGame::Existed);
}

TEST_F(AddScannedTest, TheCommandAddsAndPlacesThroughFolderAssignment)
{
    // Makes a folder holding one .exe, so folder assignment finds something to launch.
    auto const folder = [this](std::string const& name) {
        auto const path = temp.path() / "games" / name;
        std::filesystem::create_directories(path);
        std::ofstream(path / (name + ".exe")) << "exe";
        return path;
    };
    auto const nine = folder("Nine");
    auto const ten = folder("Ten");
    seed_game(10, "Ten");
    // Parsed from text, as the page's call arrives: ids are unsigned numbers there.
    auto const pick_json = [](std::filesystem::path const& path, int id, std::string const& title) {
        return Json::parse(R"({"folder":)" + Json(path.string()).dump() + R"(,"entry":{"threadId":)" + std::to_string(id)
            + R"(,"title":")" + title + R"("}})");
    };
    // Eleven points at a folder that is never created, so its game is inserted but its folder
    // fails.
    Json picks = Json::array({ pick_json(nine, 9, "Nine"), pick_json(ten, 10, "Ten"), pick_json(temp.path() / "nowhere", 11, "Eleven") });

    auto const answer = call("add_scanned", Json { { "picks", picks } });
    ASSERT_TRUE(answer) << answer.error();
    auto const json = Json::parse(answer->dump());
    // Nine and Eleven are new and Ten was seeded, so added is 2; only Nine counts as placed.
    EXPECT_EQ(json["added"], 2);
    EXPECT_EQ(json["placed"], 1);
    ASSERT_EQ(json["failed"].size(), 1u);
    EXPECT_TRUE(json["failed"][0].get<std::string>().starts_with("Eleven: ")) << json.dump();
    // Placed as a manual locate places it; the game whose folder failed stays, without one.
    EXPECT_EQ(game(9)->game_dir, nine.string());
    EXPECT_EQ(game(10)->game_dir, ten.string());
    ASSERT_TRUE(game(11));
    EXPECT_FALSE(game(11)->game_dir);
}

}
