/*
 * Checks how ExitWatch and wait_for_game_exit decide that a game has ended. ExitWatch.check takes
 * the time, whether the started process still runs, and a callback telling whether another process
 * from the game's folder runs. Once two checks in a row find nothing, it returns the seconds
 * played up to the first of them. wait_for_game_exit drives such checks as an asio coroutine over
 * a ChildProcess and a ProcessSource. The tests supply scripted ones of these or the system's own.
 */
#include "core/play/game_exit.hpp"

#include "play_testing.hpp"

#include <asio/co_spawn.hpp>
#include <asio/io_context.hpp>
#include <asio/use_future.hpp>

#include <gtest/gtest.h>

#include <map>

using namespace veskaro;
using namespace std::chrono_literals;

namespace {

// What a check at a given second sees; seconds not listed see nothing of the game.
struct Seen {
    // child: the started process still runs; others: another process from the game's folder is
    // listed.
    bool child = false;
    bool others = false;
};

struct Timeline {
    std::string_view name;
    std::map<int, Seen> seen;
    std::optional<std::int64_t> recorded; // none: still running after 60 s
    int ends_at = 0;                      // the check that ends the wait
};

}

// Checks every 4 seconds on a fake clock, as the session does.
TEST(ExitWatch, SessionTimelines)
{
    // Traced on the first timeline: the child is seen at 4 and 8, the check at 12 finds nothing
    // and the one at 16 confirms, so 12 is recorded. Where the game shows up again at 12 after
    // nothing at 8, the pair restarts, giving 16 recorded at 20.
    Timeline const timelines[] = {
        { "exits at 10 s: first seen at 12, confirmed at 16", { { 4, { true } }, { 8, { true } } }, 12, 16 },
        { "exits before the first check", {}, 4, 8 },
        { "a launcher exits, the game runs on from its folder", { { 4, { false, true } }, { 8, { false, true } }, { 12, { false, true } } }, 16, 20 },
        { "the game comes back in the confirming interval", { { 4, { true } }, { 12, { false, true } } }, 16, 20 },
        { "still running", { { 4, { true } }, { 8, { true } }, { 12, { true } }, { 16, { true } }, { 20, { true } }, { 24, { true } }, { 28, { true } },
            { 32, { true } }, { 36, { true } }, { 40, { true } }, { 44, { true } }, { 48, { true } }, { 52, { true } }, { 56, { true } }, { 60, { true } } },
            std::nullopt, 0 },
    };
    // Starting 1000 s past the clock's zero leaves room for a check before the start.
    auto const start = ExitWatch::Clock::time_point {} + 1000s;
    for (auto const& timeline : timelines) {
        SCOPED_TRACE(timeline.name);
        ExitWatch watch(start);
        std::optional<std::int64_t> recorded;
        int ended_at = 0;
        for (int second = 4; second <= 60 && !recorded; second += 4) {
            auto const it = timeline.seen.find(second);
            Seen const seen = it == timeline.seen.end() ? Seen {} : it->second;
            bool asked_others = false;
            recorded = watch.check(start + std::chrono::seconds(second), seen.child, [&] {
                asked_others = true;
                return seen.others;
            });
            // The machine's processes are listed only once the started process has ended.
            EXPECT_EQ(asked_others, !seen.child) << "at " << second;
            if (recorded)
                ended_at = second;
        }
        EXPECT_EQ(recorded, timeline.recorded);
        EXPECT_EQ(ended_at, timeline.ends_at);
    }
}

TEST(ExitWatch, AClockWithoutProgressRecordsZero)
{
    auto const start = ExitWatch::Clock::time_point {} + 1000s;
    ExitWatch watch(start);
    auto const nothing = [] { return false; };
    // The first empty check falls 5 s before the start. The confirming one then records 0, not a
    // negative time.
    EXPECT_FALSE(watch.check(start - 5s, false, nothing));
    EXPECT_EQ(watch.check(start, false, nothing), 0);
}

namespace {

class ScriptedChild final : public ChildProcess {
public:
    // has_ended answers false for the first checks_running calls and true after that: with 2, the
    // third call is the first true.
    explicit ScriptedChild(int checks_running)
        : m_left(checks_running)
    {
    }
    bool has_ended() override { return m_left-- <= 0; }

private:
    int m_left;
};

class ScriptedProcesses final : public ProcessSource {
public:
    std::vector<std::vector<ProcessEntry>> lists;
    int listed = 0;
    std::vector<ProcessEntry> list() override
    {
        // Each call returns the next scripted list, and an empty list once they run out.
        auto const index = static_cast<std::size_t>(listed++);
        return index < lists.size() ? lists[index] : std::vector<ProcessEntry> {};
    }
    pid_t own_pid() const override { return 42; }
};

std::int64_t run_wait(std::unique_ptr<ChildProcess> child, std::filesystem::path const& folder, PlayConfig config, ProcessSource& processes)
{
    asio::io_context context;
    // After run() has driven the coroutine to its end, get() returns its result or rethrows what
    // it threw.
    auto result = asio::co_spawn(context, wait_for_game_exit(std::move(child), folder, config, processes), asio::use_future);
    context.run();
    return result.get();
}

}

TEST(WaitForGameExit, ListsProcessesOnlyAfterTheChildEndedAndIgnoresItsOwn)
{
    veskaro::testing::GameFolder game;
    ScriptedProcesses processes;
    // The first listing has pid 7 from the game folder beside the own pid 42. The second has only
    // the own process, and later listings are empty.
    processes.lists = {
        { { 42, (game / "veskaro").string(), {} }, { 7, (game / "Game").string(), {} } },
        { { 42, (game / "veskaro").string(), {} } },
    };
    // With a 1 ms interval the whole wait takes well under a second, so 0 whole seconds are
    // recorded.
    auto const seconds = run_wait(std::make_unique<ScriptedChild>(2), game.root(), { .check_interval = 1ms }, processes);
    EXPECT_EQ(seconds, 0);
    // Two checks with the child running, then one that finds the game, one that finds nothing
    // (the own process aside) and one that confirms.
    EXPECT_EQ(processes.listed, 3);
}

TEST(WaitForGameExit, ARealLauncherThatLeavesTheGameRunning)
{
    veskaro::testing::GameFolder game;
    // The game's process runs this copy, so its program path lies inside the folder.
    game.copy_program("/bin/sleep", "bin/sleep");
    // The launcher starts the game from its folder and exits at once.
    auto const launcher = game.write("start.sh", "#!/bin/sh\n./bin/sleep 2 &\n", true);
    auto child = spawn_game_process(launcher, game.root());
    ASSERT_TRUE(child.has_value()) << child.error();

    auto const started = std::chrono::steady_clock::now();
    // Real processes: the wait must last past the launcher's exit until the copied sleep ends
    // about 2 s later.
    auto const seconds = run_wait(std::move(*child), game.root(), { .check_interval = 100ms }, system_processes());
    auto const waited = std::chrono::steady_clock::now() - started;
    EXPECT_GE(seconds, 1);
    EXPECT_LE(seconds, 3);
    EXPECT_GE(waited, 2s);
}
