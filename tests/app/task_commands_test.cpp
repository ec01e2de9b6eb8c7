// Task commands run side by side on the runtime: however many there are, whatever the forum's pace
// and however long a dialog stays open, each answers, the update check ends, and the program's end
// is not held up.

#include "forum_fixture.hpp"

#include "app/events.hpp"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <thread>

namespace veskaro::testing {
namespace {

using namespace std::chrono_literals;

// A main thread of its own: functions posted to it run there one after another. A dialog held
// open runs the posted functions inside its own loop, as a modal dialog on the desktop does.
class TestMainThread final : public platform::Application {
public:
    TestMainThread()
        : m_thread([this] { run(); })
    {
    }
    ~TestMainThread() override
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_one();
        m_thread.join();
    }
    void quit(int) override { }
    void run_on_main(std::function<void()> function) override
    {
        {
            std::lock_guard lock(m_mutex);
            m_queue.push_back(std::move(function));
        }
        m_wake.notify_all();
    }

    // A dialog's loop, on the main thread: runs what is posted until `done` holds.
    void run_until(std::atomic<bool> const& done)
    {
        std::unique_lock lock(m_mutex);
        while (true) {
            m_wake.wait(lock, [&] { return done.load() || !m_queue.empty(); });
            if (done.load())
                return;
            run_next(lock);
        }
    }

    // Lets a dialog's loop look at its end again.
    void wake()
    {
        std::lock_guard lock(m_mutex);
        m_wake.notify_all();
    }

private:
    void run()
    {
        std::unique_lock lock(m_mutex);
        while (true) {
            m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
            if (m_queue.empty())
                return;
            run_next(lock);
        }
    }

    void run_next(std::unique_lock<std::mutex>& lock)
    {
        auto next = std::move(m_queue.front());
        m_queue.pop_front();
        lock.unlock();
        next();
        lock.lock();
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_queue;
    bool m_stopping = false;
    std::thread m_thread;
};

// Pickers that stay open (answering "cancelled") until the test lets them go.
class HeldDialogs final : public platform::Dialogs {
public:
    explicit HeldDialogs(TestMainThread& main_thread)
        : m_main_thread(main_thread)
    {
    }

    std::optional<std::filesystem::path> pick_folder(std::string const&, std::optional<std::filesystem::path> const&) override { return hold(); }
    std::optional<std::filesystem::path> pick_file(std::string const&, std::vector<platform::FileFilter> const&) override { return hold(); }

    bool wait_until_open(std::chrono::seconds limit)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, limit, [this] { return m_open > 0; });
    }
    void release()
    {
        m_released = true;
        m_main_thread.wake();
    }

private:
    std::optional<std::filesystem::path> hold()
    {
        {
            std::lock_guard lock(m_mutex);
            ++m_open;
        }
        m_changed.notify_all();
        m_main_thread.run_until(m_released);
        return std::nullopt;
    }

    TestMainThread& m_main_thread;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_open = 0;
    std::atomic<bool> m_released { false };
};

// A forum that takes a moment over every answer, or, stalled, holds every answer back until the
// test ends.
struct SlowForum {
    ~SlowForum() { unstall(); }

    void stall()
    {
        std::lock_guard lock(mutex);
        stalled = true;
    }
    void unstall()
    {
        {
            std::lock_guard lock(mutex);
            stalled = false;
        }
        unstalled.notify_all();
    }

    std::mutex mutex;
    std::condition_variable unstalled;
    bool stalled = false; // guarded by mutex
    ForumData data;
    FakeForum forum { [this](httplib::Request const& request, httplib::Response& response) {
        {
            std::unique_lock lock(mutex);
            unstalled.wait(lock, [this] { return !stalled; });
        }
        std::this_thread::sleep_for(20ms);
        data.answer(request, response);
    } };
};

class TaskCommandsTest : protected SlowForum, public ShellTest {
protected:
    TaskCommandsTest()
        : ShellTest(test_config(forum, 2ms))
    {
    }

    void SetUp() override
    {
        auto set_up = shell.setup(desktop);
        ASSERT_TRUE(set_up) << set_up.error();
    }

    void TearDown() override
    {
        // The held pickers and the test's main thread go before the shell: its end comes first.
        dialogs.release();
        unstall();
        shell.on_exit();
    }

    FeedEntry found(std::uint64_t id)
    {
        return FeedEntry { .thread_id = id, .title = "Found " + std::to_string(id), .creator = "Dev", .version = "1.0",
            .cover = forum.base() + "/cover/" + std::to_string(id), .ts = 1'700'000'000, .prefixes = { 7 } };
    }

    // Sends the command without waiting; its answer comes through the waiter.
    ReplyWaiter& send(std::string const& name, Json const& args)
    {
        waiters.push_back(std::make_unique<ReplyWaiter>());
        shell.on_command(name, args, waiters.back()->reply());
        return *waiters.back();
    }

    bool check_done_sent()
    {
        return std::ranges::any_of(sent_events(), [](std::string const& line) { return line.starts_with(CHECK_DONE_EVENT); });
    }

    TestMainThread main_thread;
    HeldDialogs dialogs { main_thread };
    platform::Desktop desktop { main_thread, fake.events, fake.fakes.notifier, fake.fakes.opener, dialogs, fake.fakes.trash,
        fake.fakes.window, fake.fakes.autostart, fake.tray, fake.fakes.files };
    std::vector<std::unique_ptr<ReplyWaiter>> waiters;
};

TEST_F(TaskCommandsTest, TwentyAtOnceDuringACheckAllAnswerWhileAPickerStaysOpen)
{
    for (std::int64_t id = 1; id <= 3; ++id) {
        seed_game(id, "Game " + std::to_string(id));
        data.set_version(id, "2.0");
    }
    data.set_entries({ found(10), found(11) });
    ASSERT_TRUE(call("check_now"));

    auto& picker = send("locate_game", Json { { "id", 1 }, { "update", false } });
    ASSERT_TRUE(dialogs.wait_until_open(10s));
    auto& file_picker = send("f95checker_pick", Json::object());
    std::vector<ReplyWaiter*> others;
    for (int i = 0; i < 10; ++i)
        others.push_back(&send("search_games", Json { { "query", "Found " + std::to_string(i) } }));
    for (std::uint64_t id = 20; id < 25; ++id)
        others.push_back(&send("add_found", Json { { "entry", Json::parse(feed_entry_to_json(found(id)).dump()) } }));
    others.push_back(&send("scan_folder", Json { { "path", temp.path().string() } }));
    others.push_back(&send("bin_old_folder", Json { { "id", 2 } }));
    others.push_back(&send("check_for_update", Json::object()));
    ASSERT_EQ(waiters.size(), 20u);

    // Everything but the pickers answers while the first picker is still open.
    std::vector<platform::CommandResult> answers;
    for (std::size_t i = 0; i < others.size(); ++i) {
        answers.push_back(others[i]->get());
        EXPECT_NE(answers.back().has_value() ? std::string() : answers.back().error(), "no reply") << "command " << i;
    }
    for (int i = 0; i < 10; ++i) {
        auto const& hits = answers[static_cast<std::size_t>(i)];
        ASSERT_TRUE(hits) << hits.error();
        EXPECT_EQ(Json::parse(hits->dump()).size(), 2u);
    }
    for (std::uint64_t id = 20; id < 25; ++id)
        EXPECT_TRUE(game(static_cast<std::int64_t>(id))) << id;
    auto const deadline = std::chrono::steady_clock::now() + 10s;
    while (!check_done_sent() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(check_done_sent());
    EXPECT_FALSE(app().state.checking.load());

    dialogs.release();
    auto const cancelled = picker.get();
    ASSERT_TRUE(cancelled) << cancelled.error();
    EXPECT_EQ(cancelled->dump(), "null");
    auto const no_file = file_picker.get();
    ASSERT_TRUE(no_file) << no_file.error();
    EXPECT_EQ(no_file->dump(), "null");
}

// The program's end cuts every wait short: the tasks end at once, a picker left open is not
// waited for beyond the end's limit, and later task commands are refused with an answer.
TEST_F(TaskCommandsTest, TheEndComesWithinTwoSecondsWhateverRuns)
{
    for (std::int64_t id = 1; id <= 3; ++id)
        seed_game(id, "Game " + std::to_string(id));
    stall();
    ASSERT_TRUE(call("check_now"));
    send("scan_folder", Json { { "path", nullptr } });
    ASSERT_TRUE(dialogs.wait_until_open(10s));
    for (int i = 0; i < 20; ++i)
        send("search_games", Json { { "query", "Found " + std::to_string(i) } });

    auto const started = std::chrono::steady_clock::now();
    shell.on_exit();
    EXPECT_LE(std::chrono::steady_clock::now() - started, 2s);

    auto late = send("search_games", Json { { "query", "late" } }).get();
    ASSERT_FALSE(late);
    EXPECT_EQ(late.error(), "Veskaro is closing");
}

struct Failing {
    char const* command;
    char const* args;
    char const* answer; // the start of the refusal
};

class FailingTaskCommands : public TaskCommandsTest, public ::testing::WithParamInterface<Failing> { };

// A task that fails part-way still answers its call, with the failure's text.
TEST_P(FailingTaskCommands, StillAnswer)
{
    seed_game(1, "Game 1");
    data.fail_search_with(500);
    auto const& failing = GetParam();
    auto const answer = call(failing.command, Json::parse(failing.args));
    ASSERT_FALSE(answer) << answer->dump();
    EXPECT_NE(answer.error(), "no reply");
    EXPECT_TRUE(answer.error().starts_with(failing.answer)) << answer.error();
}

INSTANTIATE_TEST_SUITE_P(Table, FailingTaskCommands,
    ::testing::Values(Failing { "search_games", R"({"query":"x"})", "" },
        Failing { "scan_folder", R"({"path":"/nonexistent/veskaro"})", "/nonexistent/veskaro isn't a folder." },
        Failing { "bin_old_folder", R"({"id":1})", "Veskaro doesn't have an old folder" },
        Failing { "locate_game", R"({"id":99,"update":false})", "" },
        Failing { "add_scanned", R"({"picks":[{"entry":{},"folder":"/x"}]})", "" }));

}
}
