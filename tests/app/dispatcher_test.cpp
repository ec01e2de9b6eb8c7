/*
 * Tests for the command dispatcher, run through the fixture's shell. The first tests check the
 * command table: how many commands it holds, which ones run as tasks or at once, and that names
 * must match exactly. A table of bad calls shows that each argument check refuses before the body
 * runs, so no event is sent and no write is made. Later tests pin down the threads: in-place
 * commands queue on one serial worker in arrival order, quit skips that queue, and task refusals
 * are answered from the task's own thread. A shell that was never set up refuses every call.
 */
#include "app_fixture.hpp"

#include "app/commands.hpp"
#include "app/dispatcher.hpp"
#include "app/messages.hpp"

#include <ostream>
#include <set>
#include <thread>

namespace veskaro::testing {
namespace {

// The sets hold distinct names, so a duplicate entry in the table would shrink the count below 41.
TEST(CommandTable, HoldsTheFortyOneCommandsWithTenTasks)
{
    std::set<std::string_view> names;
    std::set<std::string_view> tasks;
    std::set<std::string_view> at_once;
    for (auto const& command : commands()) {
        names.insert(command.name);
        if (command.runs == Runs::Task)
            tasks.insert(command.name);
        if (command.runs == Runs::AtOnce)
            at_once.insert(command.name);
    }
    // 41 names in all: the ten task names below, the one at-once name, and 30 that run in place.
    EXPECT_EQ(names.size(), 41u);
    EXPECT_EQ(tasks, (std::set<std::string_view> { "add_game", "add_found", "search_games", "locate_game", "scan_folder",
                         "add_scanned", "bin_old_folder", "f95checker_pick", "set_browser_link", "check_for_update" }));
    // Only quit skips the queue; the QuitIsNotInLineBehindARunningCommand test shows why.
    EXPECT_EQ(at_once, (std::set<std::string_view> { "quit" }));
}

// Lookup does no case folding and no trimming, and an empty name finds nothing.
TEST(CommandTable, NamesMatchExactly)
{
    EXPECT_NE(find_command("library"), nullptr);
    EXPECT_EQ(find_command("Library"), nullptr);
    EXPECT_EQ(find_command("library "), nullptr);
    EXPECT_EQ(find_command(""), nullptr);
}

// One row of the refusal table: the command, its arguments as JSON text, and the argument key the
// error must quote.
struct Refusal {
    char const* command;
    char const* args;
    char const* key; // the argument the refusal must name
};

// A failing case shows the call it made rather than the bytes of its pointers.
void PrintTo(Refusal const& refusal, std::ostream* out)
{
    *out << refusal.command << " " << refusal.args;
}

// Each row of the refusal table becomes its own instance of a shell test.
class ArgumentRefusals : public ShellTest, public ::testing::WithParamInterface<Refusal> { };

// Each refused call names the key and the command, and its body never runs: no event, no write.
TEST_P(ArgumentRefusals, AreRefusedBeforeTheBodyRuns)
{
    // A game with id 5 exists, so a refusal cannot be mistaken for the not-in-library answer that
    // a body would give.
    seed_game(5, "Five");
    // Seeding writes to the journal; clearing it leaves only what the refused call itself did.
    fake.journal.clear();
    auto const& refusal = GetParam();
    auto answer = call(refusal.command, Json::parse(refusal.args));
    // The message after the assertion is built only when it fails, so dump() runs only when the
    // call wrongly succeeded.
    ASSERT_FALSE(answer) << answer->dump();
    // The key is searched with its quotes, so "id" cannot be found inside another name such as
    // thread_id.
    EXPECT_NE(answer.error().find(std::string("\"") + refusal.key + "\""), std::string::npos) << answer.error();
    EXPECT_NE(answer.error().find(refusal.command), std::string::npos) << answer.error();
    // An empty journal means no event and no tray change came from the call.
    EXPECT_TRUE(fake.journal.lines().empty());
    // The game's stored fields are unchanged: it is still not installed and its rating is still 0.
    auto five = game(5);
    ASSERT_TRUE(five);
    EXPECT_FALSE(five->installed_version);
    EXPECT_EQ(five->rating, 0);
}

// Integer ids are refused when written as 5.0 or 1e2, as the string "5", or as 2^64
// (18446744073709551616). So are null, negative, boolean and array ids. A version sent as a number
// is refused as well.
INSTANTIATE_TEST_SUITE_P(Table, ArgumentRefusals,
    ::testing::Values(
        Refusal { "mark_installed", R"({})", "id" },
        Refusal { "mark_installed", R"({"id":null})", "id" },
        Refusal { "mark_installed", R"({"id":-1})", "id" },
        Refusal { "mark_installed", R"({"id":2.5})", "id" },
        Refusal { "mark_installed", R"({"id":5.0})", "id" },
        Refusal { "mark_installed", R"({"id":1e2})", "id" },
        Refusal { "mark_installed", R"({"id":"5"})", "id" },
        Refusal { "mark_installed", R"({"id":18446744073709551616})", "id" },
        Refusal { "mark_installed", R"({"id":5,"version":3})", "version" },
        Refusal { "mark_played", R"({"id":true})", "id" },
        Refusal { "remove_game", R"({"id":[5]})", "id" },
        Refusal { "set_rating", R"({"id":5,"rating":256})", "rating" },
        Refusal { "set_rating", R"({"id":5,"rating":-1})", "rating" },
        Refusal { "set_rating", R"({"id":5,"rating":2.5})", "rating" },
        Refusal { "set_rating", R"({"id":5})", "rating" },
        Refusal { "set_rating", R"({"rating":3})", "id" },
        Refusal { "set_notes", R"({"id":5,"notes":null})", "notes" },
        Refusal { "set_notes", R"({"id":5,"notes":1})", "notes" },
        Refusal { "add_game", R"({"input":5})", "input" },
        Refusal { "search_games", R"({})", "query" },
        Refusal { "add_found", R"({"entry":{"title":"x"}})", "entry" },
        Refusal { "add_found", R"({"entry":{"threadId":1,"thread_id":1,"title":"x"}})", "entry" },
        Refusal { "add_found", R"({"entry":{"threadId":-1,"title":"x"}})", "entry" },
        Refusal { "add_found", R"({"entry":{"threadId":1,"title":"x","prefixes":[4294967296]}})", "entry" },
        Refusal { "add_found", R"({"entry":"x"})", "entry" },
        Refusal { "add_scanned", R"({"picks":{}})", "picks" },
        Refusal { "add_scanned", R"({"picks":[{"folder":"/g","entry":{"threadId":1}}]})", "picks" },
        Refusal { "add_scanned", R"({"picks":[{"entry":{"threadId":1,"title":"x"}}]})", "picks" },
        Refusal { "f95checker_preview", R"({"path":7})", "path" },
        Refusal { "f95checker_import", R"({})", "path" },
        Refusal { "set_update_auto", R"({"on":"yes"})", "on" },
        Refusal { "set_browser_link", R"({})", "on" },
        Refusal { "saves", R"({"id":-3})", "id" },
        Refusal { "back_up_now", R"({})", "id" },
        Refusal { "restore_backup", R"({"id":5})", "backupId" },
        Refusal { "open_save_folder", R"({"id":5,"index":-1})", "index" },
        Refusal { "locate_game", R"({"id":5,"update":"no"})", "update" },
        Refusal { "set_game_folder", R"({"id":5})", "path" },
        Refusal { "set_game_folder", R"({"id":5,"path":"/g","update":1})", "update" },
        Refusal { "scan_folder", R"({"path":false})", "path" },
        Refusal { "bin_old_folder", R"({"id":"1"})", "id" },
        Refusal { "play", R"({"id":-9223372036854775808})", "id" }),
    // Each case is named by its command and the argument refused, numbered where those repeat.
    [](::testing::TestParamInfo<Refusal> const& info) {
        // Names look like mark_installed_id_0. The index keeps them unique, because many rows
        // share a command and key, and the test framework needs unique names.
        return std::string(info.param.command) + "_" + info.param.key + "_" + std::to_string(info.index);
    });

// Both arguments are bad, but only id is named: the checks run in order and stop at the first
// refusal.
TEST_F(ShellTest, TheFirstBadArgumentIsTheOneRefused)
{
    auto answer = call("set_rating", Json::parse(R"({"id":-1,"rating":999})"));
    ASSERT_FALSE(answer);
    EXPECT_NE(answer.error().find("\"id\""), std::string::npos);
    EXPECT_EQ(answer.error().find("\"rating\""), std::string::npos);
}

// These calls pass their argument checks and reach the body, so the answers come from the body.
TEST_F(ShellTest, LargestIdAndOptionalNullsAreAccepted)
{
    // Not in the library: the id passed its check and the body answered.
    EXPECT_EQ(call("mark_installed", Json::parse(R"({"id":18446744073709551615})")).error(), not_in_library());
    // Id 0 is accepted, and a null version counts as absent.
    EXPECT_EQ(call("mark_installed", Json::parse(R"({"id":0,"version":null})")).error(), not_in_library());
    EXPECT_EQ(call("locate_game", Json::parse(R"({"id":9})")).error(), not_in_library());
    // No path: the picker is asked, and the fake cancels.
    EXPECT_EQ(call("scan_folder", Json::parse(R"({"path":null})"))->dump(), "null");
    // This entry uses thread_id with a negative ts and in-range prefixes, and it is accepted.
    // Sending both threadId and thread_id was refused in the table above.
    auto added = call("add_found", Json::parse(R"({"entry":{"thread_id":1,"title":"x","ts":-5,"prefixes":[1,2]}})"));
    ASSERT_TRUE(added) << added.error();
    EXPECT_NE(added->dump().find(R"("added":true)"), std::string::npos);
    // An entry given as the array [1,"x"] is accepted too. Thread 1 is already in the library, so
    // the answer is added:false.
    auto again = call("add_found", Json::parse(R"({"entry":[1,"x"]})"));
    ASSERT_TRUE(again) << again.error();
    EXPECT_NE(again->dump().find(R"("added":false)"), std::string::npos);
}

TEST_F(ShellTest, UnknownNamesAreRefusedWithoutRunningAnything)
{
    // Wrong case, a trailing space and an unknown name are all refused, and each error quotes the
    // name it was given.
    for (auto const* name : { "Library", "library ", "delete_everything" }) {
        auto answer = call(name);
        ASSERT_FALSE(answer);
        EXPECT_NE(answer.error().find(name), std::string::npos);
    }
    // For an unknown name, dispatch_command returns false and never calls the reply. The callback
    // fails the test if it is ever called.
    EXPECT_FALSE(dispatch_command(app(), "LIBRARY", Json::object(), [](platform::CommandResult) { FAIL() << "answered"; }));
    EXPECT_TRUE(fake.journal.lines().empty());
}

TEST_F(ShellTest, InPlaceCommandsRunInArrivalOrderOffTheCallingThread)
{
    seed_game(5, "Five", "2.0");
    // The first call holds the worker: a later call must not overtake it.
    std::promise<void> release;
    auto released = release.get_future().share();
    std::thread::id ran_on;
    // This job holds the serial worker, so the three calls below pile up behind it.
    app().runtime.run_serial([released, &ran_on] {
        ran_on = std::this_thread::get_id();
        released.wait();
    });
    std::vector<std::string> order;
    std::mutex order_mutex;
    // Makes one reply callback per label. The replies may run on the worker thread, so the shared
    // vector is guarded by the mutex.
    auto record = [&](std::string what) {
        return [&, what](platform::CommandResult) {
            std::lock_guard lock(order_mutex);
            order.push_back(what);
        };
    };
    shell.on_command("mark_installed", Json::parse(R"({"id":5,"version":"1.0"})"), record("installed"));
    shell.on_command("mark_played", Json::parse(R"({"id":5})"), record("played"));
    ReplyWaiter last;
    shell.on_command("library", Json::object(), last.reply());
    // The worker is freed only after all three calls are queued, so their order shows how the
    // queue runs.
    release.set_value();
    auto cards = last.get();
    ASSERT_TRUE(cards);
    // Both updates replied before the library answer was awaited: in-place commands run one at a
    // time in the order they arrived.
    EXPECT_EQ((order), (std::vector<std::string> { "installed", "played" }));
    // The held job ran on the worker, not on the test's thread.
    EXPECT_NE(ran_on, std::this_thread::get_id());
    // The card already shows the installed version set by the first call, because the library ran
    // after it.
    EXPECT_EQ(Json::parse(cards->dump())[0]["standing"]["kind"], "updateAvailable");
    EXPECT_EQ(game(5)->played_version, "1.0");
}

// A quit in line behind a long import would end the program only after it; a start meanwhile
// would hand over to a program about to end.
TEST_F(ShellTest, QuitIsNotInLineBehindARunningCommand)
{
    std::promise<void> release;
    // The second promise confirms that the job is running before quit is sent, so quit really
    // arrives while the worker is busy.
    std::promise<void> holding;
    app().runtime.run_serial([released = release.get_future().share(), &holding] {
        holding.set_value();
        released.wait();
    });
    holding.get_future().wait();
    ReplyWaiter quit;
    shell.on_command("quit", Json::object(), quit.reply());
    // Quit is answered, with exit code 0, while the worker is still held; a quit queued behind the
    // job would block here.
    auto const answer = quit.get();
    EXPECT_EQ(fake.fakes.application.exit_code(), 0);
    // The job is released only afterward, so the worker can finish before the fixture shuts down.
    release.set_value();
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ(answer->dump(), "null");
}

TEST_F(ShellTest, ATaskRefusalIsAnsweredFromTheTask)
{
    std::promise<std::thread::id> answered_on;
    // add_game is a task, and with no input its argument check fails.
    shell.on_command("add_game", Json::object(), [&](platform::CommandResult result) {
        EXPECT_FALSE(result);
        answered_on.set_value(std::this_thread::get_id());
    });
    auto future = answered_on.get_future();
    // The ten-second bound makes a missing reply fail the test instead of hanging it.
    ASSERT_EQ(future.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    // Even this refusal is answered from the task's thread, not from the thread that called.
    EXPECT_NE(future.get(), std::this_thread::get_id());
}

TEST(ShellBeforeSetUp, AnswersEveryCallWithoutState)
{
    TempFolder temp;
    // The shell is constructed but setup() is never called.
    Shell shell(options_for(temp.path() / "data"));
    ReplyWaiter known;
    shell.on_command("library", Json::object(), known.reply());
    // The known command is refused just like the unknown one below, since there is no state to run
    // it on.
    EXPECT_FALSE(known.get());
    ReplyWaiter unknown;
    shell.on_command("nope", Json::object(), unknown.reply());
    EXPECT_FALSE(unknown.get());
}

}
}
