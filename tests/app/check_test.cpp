/*
 * Tests the update check against a fake forum: a check asks the checker endpoint for latest
 * versions, stores them, fetches details and covers for the games that need them, and reports
 * through progress and done events and a desktop notice. CheckTest adds helpers that write to the
 * library under its lock, run a check to its end and read what it sent; the fake forum's data
 * decides each answer. ScheduleTest runs the check loop against a fixed clock to see when its
 * first check runs, and plain tests cover the notice text and which stored times count as recent.
 */
#include "forum_fixture.hpp"

#include "app/await.hpp"
#include "app/check/check.hpp"
#include "app/check/cover_cache.hpp"
#include "app/events.hpp"
#include "app/games/library_commands.hpp"

#include <core/f95/cover.hpp>
#include <core/f95/error.hpp>

#include <atomic>

namespace veskaro::testing {
namespace {

using namespace std::chrono_literals;

// Reads of the library go through the fixture's game(), so these helpers only write, and each
// takes the library lock for its own statement.
class CheckTest : public ForumShellTest {
protected:
    // A game with a cover address on the fake forum and no cached file.
    void seed_with_cover(std::int64_t id, std::string title, std::string latest = "1.0")
    {
        auto library = lock_library(app().state);
        ASSERT_TRUE(library);
        // The cover address points at /cover/{id} on the fake forum, which set_cover serves, and
        // no cover file is cached, so a check has to fetch it.
        GameDetails details { .title = std::move(title), .latest_version = std::move(latest),
            .cover_url = forum.base() + "/cover/" + std::to_string(id) };
        ASSERT_TRUE(insert_game(library->database(), id, details));
    }

    void set_checked_at(std::int64_t at)
    {
        auto library = lock_library(app().state);
        ASSERT_TRUE(library);
        // Sets every game's checked_at at once, so a test can tell which games a later check
        // touched.
        ASSERT_TRUE(library->database().execute("UPDATE games SET checked_at = " + std::to_string(at)));
    }

    // The check is awaited to its end here, so all its events and writes are done when this
    // returns.
    void check() { run_to_end(run_check(app())); }

    // The events sent, without the tray's lines and the self-update's look that ends a check.
    std::vector<std::string> events()
    {
        std::vector<std::string> lines;
        for (auto const& line : fake.journal.lines()) {
            // The app:update lines come from the self-update look after a check and are left out;
            // substr(6) strips the "event:" prefix.
            if (line.starts_with("event:") && !line.starts_with("event:app:update"))
                lines.push_back(line.substr(6));
        }
        return lines;
    }

    Json done_payload()
    {
        // The first check:done payload, or null when no check finished, which the tests use to
        // tell whether a check ended.
        for (auto const& event : fake.fakes.events.sent()) {
            if (event.name == CHECK_DONE_EVENT)
                return event.payload;
        }
        return nullptr;
    }
};

TEST_F(CheckTest, TwoHundredFiftyGamesTwoChangedAndOneMissingItsCover)
{
    // Every game is answered with the version it already has, so only 7 and 20 change.
    for (std::int64_t id = 1; id <= 250; ++id) {
        seed_game(id, "Game " + std::to_string(id));
        data.set_version(id, "1.0");
    }
    seed_with_cover(300, "Covered");
    // Within the range the checker knows: ids 1..250 and 300.
    data.set_version(300, "1.0");
    data.set_version(20, "2.0");
    data.set_version(7, "v1.1");
    data.set_entries({ entry(7, "Game 7", "v1.1"), entry(20, "Game 20", "2.0") });
    data.set_cover("/cover/300", { "image/png", "PNG" });
    data.set_cover("/cover/7", { "image/jpeg", "JPG" });
    data.set_cover("/cover/20", { "image/webp", "WEBP" });
    // A window state under which the notifier is used, unlike the (true, true) state of the
    // watched-window test.
    fake.fakes.window.set_state(false, false);

    // Three checker requests for 251 games show the versions are asked for in batches.
    check();

    auto const last = read_meta(app(), "last_check");
    ASSERT_TRUE(last);
    // The first progress runs over all 251 games, the next over the three needing details or a
    // cover (7, 20, and 300 without its file), one event before each; library:changed comes before
    // check:done, whose checkedAt equals the stored last_check.
    EXPECT_EQ(events(), (std::vector<std::string> {
                            R"(check:progress {"done":0,"total":251})",
                            R"(check:progress {"done":0,"total":3})",
                            R"(check:progress {"done":1,"total":3})",
                            R"(check:progress {"done":2,"total":3})",
                            "library:changed null",
                            R"(check:done {"updates":["Game 7 v1.1","Game 20 2.0"],"error":null,"checkedAt":)" + *last + "}",
                        }));
    EXPECT_EQ(requests_to("/sam/checker.php"), 3u);
    EXPECT_EQ(game(7)->latest_version, "v1.1");
    // The developer comes from the fetched details, not from the checker's answer.
    EXPECT_EQ(game(7)->developer, "Dev");
    // A cached cover is named by the game's id, with an extension that follows the served type:
    // image/png gives .png, image/webp gives .webp.
    EXPECT_EQ(game(300)->cover_file, (data_dir() / "covers" / "300.png").string());
    EXPECT_EQ(game(20)->cover_file, (data_dir() / "covers" / "20.webp").string());
    ASSERT_EQ(fake.fakes.notifier.shown().size(), 1u);
    // With more than one update the title counts them and the body joins them in the done
    // payload's order.
    EXPECT_EQ(fake.fakes.notifier.shown()[0].title, "2 games updated");
    EXPECT_EQ(fake.fakes.notifier.shown()[0].body, "Game 7 v1.1, Game 20 2.0");
    EXPECT_FALSE(app().state.checking);
}

// "Unknown", a blank and a number are not taken as versions, and game 5 gets no answer at all;
// those four keep version 1.0 and checked_at 5.
TEST_F(CheckTest, UnknownBlankAndNonTextAnswersLeaveTheGameAlone)
{
    for (std::int64_t id = 1; id <= 5; ++id)
        seed_game(id, "G" + std::to_string(id), "1.0");
    set_checked_at(5);
    data.set_version(1, "Unknown");
    data.set_version(2, "   ");
    data.set_version(3, 3);
    data.set_version(4, "1.0");
    check();
    for (std::int64_t id : { 1, 2, 3, 5 }) {
        EXPECT_EQ(game(id)->latest_version, "1.0") << id;
        EXPECT_EQ(game(id)->checked_at, 5) << id;
    }
    // Game 4 was answered with the version it had, yet its checked_at still moves past 5: an
    // answer marks the game checked even without a change.
    EXPECT_GT(game(4)->checked_at.value_or(0), 5);
    EXPECT_EQ(done_payload()["updates"], Json::array());
}

TEST_F(CheckTest, AFailedBatchStoresNothingAndReportsTheFailure)
{
    for (std::int64_t id = 1; id <= 150; ++id) {
        seed_game(id, "G" + std::to_string(id), "1.0");
        data.set_version(id, "2.0");
    }
    write_meta(app(), "last_check", "123");
    // The checker fails with status 500 while versions wait to be stored.
    data.fail_checker_with(500, 1);
    fake.fakes.window.set_state(false, false);
    check();
    // Two requests are made, yet none of the 150 games takes 2.0: a failed batch stores nothing
    // from the check.
    EXPECT_EQ(requests_to("/sam/checker.php"), 2u);
    for (std::int64_t id : { 1, 100, 150 })
        EXPECT_EQ(game(id)->latest_version, "1.0");
    // The error is the described status and checkedAt stays the 123 stored before, since a failed
    // check leaves last_check alone.
    EXPECT_EQ(done_payload().dump(), R"({"updates":[],"error":")" + describe_f95_error(F95Error::unexpected_status(500)) + R"(","checkedAt":123})");
    EXPECT_EQ(read_meta(app(), "last_check"), "123");
    EXPECT_TRUE(fake.fakes.notifier.shown().empty());
    EXPECT_EQ(events().back().substr(0, 10), "check:done");
}

TEST_F(CheckTest, AnEmptyLibraryAsksNothingAndStoresTheTime)
{
    // An empty library sends no request, yet the check still stores its time and sends
    // library:changed and check:done.
    check();
    EXPECT_TRUE(forum.targets().empty());
    auto const last = read_meta(app(), "last_check");
    ASSERT_TRUE(last);
    EXPECT_EQ(events(), (std::vector<std::string> { "library:changed null", R"(check:done {"updates":[],"error":null,"checkedAt":)" + *last + "}" }));
}

TEST_F(CheckTest, ACheckAskedForDuringACheckReturnsAtOnce)
{
    seed_game(1, "One");
    // Marking a check as running by hand makes both run_check and check_now return without asking
    // the forum or sending events.
    app().state.checking = true;
    check();
    auto answer = call("check_now");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->dump(), "null");
    // lastChecked is null because no check time was ever stored.
    EXPECT_EQ(call("check_state")->dump(), R"({"running":true,"lastChecked":null})");
    // Waiting for the task check_now started keeps the checks below from racing it.
    shell.on_exit(); // the started task has surely ended
    EXPECT_TRUE(events().empty());
    EXPECT_TRUE(forum.targets().empty());
}

TEST_F(CheckTest, CheckNowRunsACheckInTheBackground)
{
    seed_game(1, "One");
    data.set_version(1, "1.0");
    ASSERT_TRUE(call("check_now"));
    // Polls for check:done up to 200 times, 10 ms apart.
    for (int i = 0; i < 200 && done_payload().is_null(); ++i)
        std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(done_payload()["error"].is_null());
    EXPECT_EQ(requests_to("/sam/checker.php"), 1u);
}

TEST_F(CheckTest, AChangedGameIsAnnouncedOnceWhateverItsSearchEntrySays)
{
    seed_game(1, "Lagging Game", "1.0");
    data.set_version(1, "2.0");
    // The search still lists the version before.
    data.set_entries({ entry(1, "Lagging Game", "1.9") });
    fake.fakes.window.set_state(true, false);
    check();
    EXPECT_EQ(done_payload()["updates"], Json::array({ "Lagging Game 2.0" }));
    EXPECT_EQ(game(1)->latest_version, "2.0");
    ASSERT_EQ(fake.fakes.notifier.shown().size(), 1u);
    // A single update names the game in the title and gives a fixed body.
    EXPECT_EQ(fake.fakes.notifier.shown()[0].title, "Lagging Game 2.0 is out");
    EXPECT_EQ(fake.fakes.notifier.shown()[0].body, "Open Veskaro to get the update.");

    // Cleared so done_payload reads the second check, which finds 2.0 already stored and announces
    // nothing.
    fake.fakes.events.clear();
    check();
    EXPECT_EQ(done_payload()["updates"], Json::array());
    EXPECT_EQ(fake.fakes.notifier.shown().size(), 1u);
}

TEST_F(CheckTest, AWatchedWindowGetsNoNotificationButTheUpdatesStillArrive)
{
    for (std::int64_t id = 1; id <= 3; ++id) {
        seed_game(id, "G" + std::to_string(id), "1.0");
        data.set_version(id, "2.0");
    }
    fake.fakes.window.set_state(true, true);
    check();
    EXPECT_TRUE(fake.fakes.notifier.shown().empty());
    EXPECT_EQ(done_payload()["updates"].size(), 3u);
}

TEST_F(CheckTest, ANewCoverAddressForgetsTheCachedFileAndIsFetched)
{
    seed_with_cover(1, "One", "1.0");
    data.set_cover("/cover/1", { "image/png", "old" });
    // Caches the cover at its first address, stored as 1.png.
    run_to_end(cache_cover(app(), 1));
    ASSERT_EQ(game(1)->cover_file, (data_dir() / "covers" / "1.png").string());

    // The game's search entry now gives a new cover address; the stored address is replaced, the
    // old file forgotten and the new one fetched as a gif.
    auto moved = entry(1, "One", "2.0");
    moved.cover = forum.base() + "/cover/1-new";
    data.set_entries({ moved });
    data.set_cover("/cover/1-new", { "image/gif", "new" });
    data.set_version(1, "2.0");
    check();
    EXPECT_EQ(game(1)->cover_url, forum.base() + "/cover/1-new");
    EXPECT_EQ(game(1)->cover_file, (data_dir() / "covers" / "1.gif").string());
}

// A check stopped after the new versions were stored (a quit, or a crash) leaves its work to the
// next check, which refreshes and announces those games although it finds no new version for them;
// the game refreshed before the stop was never announced, so it is announced then too.
TEST_F(CheckTest, ACheckStoppedHalfWayIsFinishedByTheNextOne)
{
    std::vector<FeedEntry> entries;
    for (std::int64_t id = 1; id <= 4; ++id) {
        auto const title = "G" + std::to_string(id);
        seed_game(id, title, "1.0");
        data.set_version(id, "2.0");
        entries.push_back(entry(static_cast<std::uint64_t>(id), title, "2.0"));
    }
    data.set_entries(entries);
    // Stopping begins while the first game's details are fetched; that one still ends.
    data.on_search([this] { app().runtime.begin_stop(); });
    check();
    data.on_search(nullptr);
    // A stopped check sends no check:done, yet all four new versions were stored and only game 1
    // got its developer.
    EXPECT_TRUE(done_payload().is_null());
    std::vector<std::string> developers;
    for (std::int64_t id = 1; id <= 4; ++id) {
        EXPECT_EQ(game(id)->latest_version, "2.0");
        developers.push_back(game(id)->developer);
    }
    EXPECT_EQ(developers, (std::vector<std::string> { "Dev", "", "", "" }));

    // The next start, on the same library.
    Shell next { with_forum(options_for(data_dir()), test_config(forum, std::chrono::milliseconds(2))) };
    ASSERT_TRUE(next.setup(fake.desktop));
    fake.fakes.events.clear();
    run_to_end(run_check(*next.app()));
    // The checker reports nothing new, yet all four games are refreshed and announced, game 1
    // included since it was never announced.
    EXPECT_EQ(done_payload()["updates"], Json::array({ "G1 2.0", "G2 2.0", "G3 2.0", "G4 2.0" }));
    for (std::int64_t id = 1; id <= 4; ++id)
        EXPECT_EQ(game(id)->developer, "Dev") << id;

    // Once finished, nothing is announced again.
    fake.fakes.events.clear();
    // A third check finds the work finished and announces nothing.
    run_to_end(run_check(*next.app()));
    EXPECT_EQ(done_payload()["updates"], Json::array());
    next.on_exit();
}

TEST(CheckNotice, CountsAndJoinsTheUpdates)
{
    std::vector<std::string> const five { "A 1", "B 2", "C 3", "D 4", "E 5" };
    // No updates give no notice at all.
    EXPECT_FALSE(updates_notice({}));
    auto one = updates_notice(std::span(five).first(1));
    EXPECT_EQ(one->title, "A 1 is out");
    EXPECT_EQ(one->body, "Open Veskaro to get the update.");
    auto three = updates_notice(std::span(five).first(3));
    EXPECT_EQ(three->title, "3 games updated");
    EXPECT_EQ(three->body, "A 1, B 2, C 3");
    auto all = updates_notice(five);
    EXPECT_EQ(all->title, "5 games updated");
    // Five updates name the first three and count the rest: 5 minus 3 gives "and 2 more".
    EXPECT_EQ(all->body, "A 1, B 2, C 3, and 2 more");
}

TEST(CheckSchedule, ARecentCheckIsAtMostAnHourOldOrInTheFuture)
{
    std::int64_t const now = 1'700'000'000;
    // Recent means less than 3600 seconds before now: 3599 counts, 3600 does not.
    EXPECT_TRUE(is_recent_check(now - 3599, now));
    EXPECT_FALSE(is_recent_check(now - 3600, now));
    // Any time after now counts as recent, here a day ahead.
    EXPECT_TRUE(is_recent_check(now + 86'400, now));
    EXPECT_FALSE(is_recent_check(std::nullopt, now));
    // No stored time and the smallest int64 both count as old.
    EXPECT_FALSE(is_recent_check(std::numeric_limits<std::int64_t>::min(), now));
}

class ScheduleTest : public CheckTest {
protected:
    void SetUp() override
    {
        // The seeded game has a checker answer, so a check that runs sends a request.
        CheckTest::SetUp();
        seed_game(1, "One");
        data.set_version(1, "1.0");
    }

    // Runs the schedule with no first delay against a clock fixed at `now`, until the runtime stops.
    void start_schedule(std::int64_t now)
    {
        // Each read is counted; a schedule reads the clock once when it chooses whether to run its
        // first check.
        auto read = [this, now] {
            ++clock_reads;
            return now;
        };
        // Runs on the shell's runtime with no first delay and an hour's interval, so only the
        // first check can run while a test lasts.
        shell.runtime().spawn_task(run_check_loop(app(), CheckSchedule { .first_delay = 0s, .interval = 1h, .now = read }));
    }

    // How many times a schedule read its clock: each read is the choice of its first check.
    std::atomic<int> clock_reads = 0;
};

TEST_F(ScheduleTest, ALastCheckAnHourOldRunsTheFirstCheckAndTheEndStopsTheLoop)
{
    // The last check was 1,000,000 and the clock says 1,003,600: exactly 3600 seconds, not recent,
    // so the first check runs.
    write_meta(app(), "last_check", "1000000");
    start_schedule(1'003'600);
    for (int i = 0; i < 200 && done_payload().is_null(); ++i)
        std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(done_payload()["error"].is_null());
    auto const start = std::chrono::steady_clock::now();
    // The loop's hour-long wait must give way to the end within two seconds.
    shell.on_exit();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
}

TEST_F(ScheduleTest, RecentAndFutureChecksSkipTheFirstCheck)
{
    // 1,003,599 is 3599 seconds after the stored time, so recent; 999,000 is before it, so in the
    // future; both schedules skip their first check.
    for (std::int64_t const now : { 1'003'599, 999'000 }) {
        write_meta(app(), "last_check", "1000000");
        start_schedule(now);
    }
    for (int i = 0; i < 200 && clock_reads < 2; ++i)
        std::this_thread::sleep_for(10ms);
    // Two reads mean both schedules have made their choice.
    ASSERT_EQ(clock_reads, 2);
    // The end waits for every task: a check either schedule started would have asked the forum.
    shell.on_exit();
    EXPECT_TRUE(forum.targets().empty());
    EXPECT_TRUE(done_payload().is_null());
}

TEST_F(ScheduleTest, AStoredTimeWithABlankRunsTheFirstCheck)
{
    // A leading blank makes the stored time unreadable, so it counts as no check and the first
    // check runs.
    write_meta(app(), "last_check", " 1000000");
    EXPECT_FALSE(last_check_time(app()));
    start_schedule(1'000'001);
    for (int i = 0; i < 200 && done_payload().is_null(); ++i)
        std::this_thread::sleep_for(10ms);
    EXPECT_FALSE(done_payload().is_null());
}

}
}
