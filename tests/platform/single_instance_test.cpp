#include <condition_variable>
#include <csignal>
#include <cstddef>
#include <cstring>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include "platform/single_instance.hpp"
#include "support/temp_folder.hpp"

using veskaro::testing::TempFolder;

using namespace veskaro::platform;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// Collects the handovers that a listening first start acknowledges.
class Received {
public:
    explicit Received(SingleInstance& first, HandoverLimits limits = {})
    {
        first.listen(
            [this](Handover handover) {
                std::lock_guard lock(m_mutex);
                m_handovers.push_back(std::move(handover));
                m_changed.notify_all();
            },
            limits);
    }

    // The first handover, once one came within five seconds.
    std::optional<Handover> first()
    {
        std::unique_lock lock(m_mutex);
        if (!m_changed.wait_for(lock, 5s, [this] { return !m_handovers.empty(); }))
            return std::nullopt;
        return m_handovers.front();
    }

    std::size_t count()
    {
        std::lock_guard lock(m_mutex);
        return m_handovers.size();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Handover> m_handovers;
};

// A client of the first start's socket that the test drives by hand.
int connect_to(fs::path const& folder)
{
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    auto const name = instance_socket_name(folder);
    EXPECT_TRUE(name);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + 1, name->data(), name->size());
    EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr const*>(&address), sizeof(address)), 0);
    return fd;
}

// Runs `body` in a forked process (another start of the program) and answers its exit code,
// or -1 when it did not exit normally.
int exit_code_of_child(std::function<int()> const& body)
{
    pid_t child = fork();
    if (child == 0)
        _exit(body());
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Whether the peer closed the connection within the time: recv answers 0 (or fails) then.
bool closed_within(int fd, std::chrono::milliseconds time)
{
    pollfd watch { fd, POLLIN, 0 };
    if (poll(&watch, 1, static_cast<int>(time.count())) != 1)
        return false;
    char byte = 0;
    return recv(fd, &byte, 1, MSG_DONTWAIT) <= 0;
}

}

TEST(SingleInstance, ASecondStartHandsOverItsArguments)
{
    TempFolder temp;
    auto first = claim_instance(temp.path(), { { "veskaro" }, "/" });
    ASSERT_TRUE(first);
    ASSERT_FALSE(first->handed_over());

    auto second = std::async(std::launch::async, [&] {
        return claim_instance(temp.path(), { { "veskaro", "--background", "caf\xc3\xa9", "bad \xff" }, "/home/me" });
    });
    Received received(*first->first);
    auto outcome = second.get();
    ASSERT_TRUE(outcome);
    EXPECT_TRUE(outcome->handed_over());
    auto handover = received.first();
    ASSERT_TRUE(handover);
    ASSERT_EQ(handover->arguments.size(), 4u);
    EXPECT_EQ(handover->arguments[1], "--background");
    EXPECT_EQ(handover->arguments[2], "caf\xc3\xa9");
    EXPECT_EQ(handover->arguments[3], "bad \xef\xbf\xbd"); // not valid text: replaced, not refused
    EXPECT_EQ(handover->working_folder, "/home/me");
}

TEST(SingleInstance, ASecondProcessHandsOverAndEndsWithZero)
{
    TempFolder temp;
    auto first = claim_instance(temp.path(), { { "veskaro" }, "/" });
    ASSERT_TRUE(first && !first->handed_over());
    Received received(*first->first);
    EXPECT_EQ(exit_code_of_child([&] {
        auto claim = claim_instance(temp.path(), { { "veskaro", "from-child" }, "/" });
        return claim && claim->handed_over() ? 0 : 3;
    }),
        0);
    auto handover = received.first();
    ASSERT_TRUE(handover);
    EXPECT_EQ(handover->arguments.back(), "from-child");
}

TEST(SingleInstance, TheNextStartAfterTheFirstEndedIsFirstAgain)
{
    TempFolder temp;
    {
        auto first = claim_instance(temp.path(), { { "veskaro" }, "/" });
        ASSERT_TRUE(first && !first->handed_over());
    }
    auto again = claim_instance(temp.path(), { { "veskaro" }, "/" });
    ASSERT_TRUE(again);
    EXPECT_FALSE(again->handed_over());
}

// A start gives up once its patience is spent on a holder that listens but never answers.
TEST(SingleInstance, AHolderThatListensButNeverAnswersFailsTheStartInTime)
{
    TempFolder temp;
    auto first = claim_instance(temp.path(), { { "veskaro" }, "/" });
    ASSERT_TRUE(first && !first->handed_over());
    auto const started = std::chrono::steady_clock::now();
    auto claim = claim_instance(temp.path(), { { "veskaro" }, "/" }, { .answer = 200ms, .total = 400ms });
    auto const took = std::chrono::steady_clock::now() - started;
    ASSERT_FALSE(claim);
    EXPECT_EQ(claim.error(), instance_silent_text);
    EXPECT_GE(took, 400ms);
    EXPECT_LT(took, 1500ms);
}

// Once the quit begins the program takes no handover: a start meanwhile waits for the lock and
// then runs as the first, however long the quit takes (a restore it lets finish), past its
// patience too: a start is never lost to a program that is ending. Whether the holder closed its
// socket or never had one, nobody listening means it is ending.
TEST(SingleInstance, AStartDuringAQuitWaitsForTheLockHoweverLongAndRuns)
{
    struct Case {
        char const* holder;
        std::function<std::function<void()>(fs::path const&)> hold; // answers what lets go
    };
    Case const cases[] = {
        { "began to quit",
            [](fs::path const& folder) -> std::function<void()> {
                auto first = std::make_shared<InstanceClaim>(*claim_instance(folder, { { "veskaro" }, "/" }));
                EXPECT_FALSE(first->handed_over());
                auto received = std::make_shared<Received>(*first->first);
                first->first->stop_listening();
                return [first, received] {
                    first->first.reset();
                    EXPECT_EQ(received->count(), 0u);
                };
            } },
        { "holds the lock and never listens",
            [](fs::path const& folder) -> std::function<void()> {
                int fd = open((folder / instance_lock_name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
                EXPECT_EQ(flock(fd, LOCK_EX), 0);
                return [fd] { close(fd); };
            } },
    };
    for (auto const& [holder, hold] : cases) {
        SCOPED_TRACE(holder);
        TempFolder temp;
        auto let_go = hold(temp.path());
        ClaimWatch watch;
        auto second = std::async(std::launch::async, [&] {
            return claim_instance(temp.path(), { { "veskaro", "--second" }, "/" }, { .answer = 200ms, .total = 400ms }, &watch);
        });
        EXPECT_EQ(second.wait_for(1500ms), std::future_status::timeout) << "the start did not wait for the ending program";
        EXPECT_TRUE(watch.waiting_for_end);
        let_go(); // the quit has ended, well past the start's patience
        ASSERT_EQ(second.wait_for(2s), std::future_status::ready);
        auto outcome = second.get();
        ASSERT_TRUE(outcome) << outcome.error();
        EXPECT_FALSE(outcome->handed_over());
    }
}

// A start that waits for an ending program stops when its watcher asks, holding nothing.
TEST(SingleInstance, AStartWaitingForTheLockStopsWhenAsked)
{
    TempFolder temp;
    auto first = claim_instance(temp.path(), { { "veskaro" }, "/" });
    ASSERT_TRUE(first && !first->handed_over());
    first->first->stop_listening();
    ClaimWatch watch;
    auto second = std::async(std::launch::async, [&] { return claim_instance(temp.path(), { { "veskaro", "--second" }, "/" }, {}, &watch); });
    EXPECT_EQ(second.wait_for(300ms), std::future_status::timeout);
    watch.stop = true;
    ASSERT_EQ(second.wait_for(500ms), std::future_status::ready);
    auto outcome = second.get();
    ASSERT_TRUE(outcome) << outcome.error();
    EXPECT_TRUE(outcome->stopped);
    EXPECT_FALSE(outcome->handed_over());
    EXPECT_EQ(outcome->first, nullptr);
}

// What the ending program still finishes lies beside its lock until the lock goes; a note that a
// killed run left behind is gone once the next run holds the lock.
TEST(SingleInstance, TheFinishingNoteGoesWithTheLock)
{
    TempFolder temp;
    auto note = temp.path() / instance_finishing_name;
    {
        auto first = claim_instance(temp.path(), { { "veskaro" }, "/" });
        ASSERT_TRUE(first && !first->handed_over());
        EXPECT_EQ(read_finishing_note(temp.path()), std::nullopt);
        first->first->set_finishing("restoring saves");
        EXPECT_EQ(read_finishing_note(temp.path()), "restoring saves");
        first->first->set_finishing({});
        EXPECT_FALSE(fs::exists(note));
        first->first->set_finishing("restoring saves");
    }
    EXPECT_FALSE(fs::exists(note));

    std::ofstream(note) << "restoring saves\n";
    auto next = claim_instance(temp.path(), { { "veskaro" }, "/" });
    ASSERT_TRUE(next && !next->handed_over());
    EXPECT_EQ(read_finishing_note(temp.path()), std::nullopt);
}

// Only one short line of plain text is told; anything else is as good as no note.
TEST(SingleInstance, AFinishingNoteIsOneShortLine)
{
    struct Case {
        std::optional<std::string> written;
        std::optional<std::string> read;
    };
    Case const cases[] = {
        { std::nullopt, std::nullopt },
        { "backing up saves", "backing up saves" },
        { "restoring saves\n", "restoring saves" },
        { "", std::nullopt },
        { "\n", std::nullopt },
        { "restoring saves\nand more\n", std::nullopt },
        { "restoring\tsaves", std::nullopt },
        { "caf\xc3\xa9", std::nullopt },
        { std::string(80, 'a'), std::string(80, 'a') },
        { std::string(81, 'a'), std::nullopt },
    };
    for (auto const& [written, read] : cases) {
        SCOPED_TRACE(written.value_or("(none)"));
        TempFolder temp;
        if (written)
            std::ofstream(temp.path() / instance_finishing_name, std::ios::binary) << *written;
        EXPECT_EQ(read_finishing_note(temp.path()), read);
    }
}

// A start that connected just before the quit began, and waits in the backlog for an answer that
// will not come, learns at once that the program takes no handover and waits for the lock.
TEST(SingleInstance, AStartWaitingForAnAnswerWhenTheQuitBeginsWaitsForTheLock)
{
    TempFolder temp;
    auto first = claim_instance(temp.path(), { { "veskaro" }, "/" });
    ASSERT_TRUE(first && !first->handed_over());
    // Not listening yet, as while the program sets up: the start's connection waits in the backlog.
    auto second = std::async(std::launch::async, [&] {
        return claim_instance(temp.path(), { { "veskaro", "--second" }, "/" }, { .answer = 3s, .total = 5s });
    });
    std::this_thread::sleep_for(300ms);
    first->first->stop_listening();
    EXPECT_EQ(second.wait_for(500ms), std::future_status::timeout) << "the start ended while the lock was held";
    auto const released = std::chrono::steady_clock::now();
    first->first.reset();
    auto outcome = second.get();
    ASSERT_TRUE(outcome) << outcome.error();
    EXPECT_FALSE(outcome->handed_over());
    // Well before its three seconds of patience for the answer.
    EXPECT_LT(std::chrono::steady_clock::now() - released, 1s);
}

// The kernel lets go of a killed program's lock: the next start runs at once, as after a quit.
TEST(SingleInstance, TheLockOfAKilledProgramIsFreeAtOnce)
{
    TempFolder temp;
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t child = fork();
    if (child == 0) {
        auto claim = claim_instance(temp.path(), { { "veskaro" }, "/" });
        char const byte = claim && !claim->handed_over() ? '1' : '0';
        (void)!write(ready[1], &byte, 1);
        pause();
        _exit(0);
    }
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    ASSERT_EQ(byte, '1');
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    close(ready[0]);
    close(ready[1]);
    auto const started = std::chrono::steady_clock::now();
    auto claim = claim_instance(temp.path(), { { "veskaro" }, "/" });
    ASSERT_TRUE(claim) << claim.error();
    EXPECT_FALSE(claim->handed_over());
    EXPECT_LT(std::chrono::steady_clock::now() - started, 500ms);
}

TEST(SingleInstance, ASlowClientIsCutOffAtItsDeadlineUnanswered)
{
    TempFolder temp;
    auto first = claim_instance(temp.path(), { { "veskaro" }, "/" });
    ASSERT_TRUE(first && !first->handed_over());
    Received received(*first->first, { .deadline = 300ms });
    int idle = connect_to(temp.path());
    int trickling = connect_to(temp.path());
    auto const started = std::chrono::steady_clock::now();
    std::string const message = R"({"arguments":["veskaro"],"cwd":"/"})";
    // One byte every 100 ms: the message would be whole after 3.6 s, long past the deadline.
    bool cut_off = false;
    for (char byte : message) {
        if (send(trickling, &byte, 1, MSG_NOSIGNAL) != 1 || closed_within(trickling, 100ms)) {
            cut_off = true;
            break;
        }
    }
    EXPECT_TRUE(cut_off);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 1500ms);
    EXPECT_TRUE(closed_within(idle, 1000ms));
    EXPECT_EQ(received.count(), 0u);
    close(idle);
    close(trickling);
}

TEST(SingleInstance, StalledClientsDoNotHoldUpARealSecondStart)
{
    TempFolder temp;
    auto first = claim_instance(temp.path(), { { "veskaro" }, "/" });
    ASSERT_TRUE(first && !first->handed_over());
    Received received(*first->first, { .deadline = 1s, .connections = 4 });
    // More idle clients than are read at once: the rest wait in the backlog, and each is dropped
    // at its deadline.
    std::vector<int> stalled;
    for (int i = 0; i < 6; ++i)
        stalled.push_back(connect_to(temp.path()));
    auto const started = std::chrono::steady_clock::now();
    auto second = claim_instance(temp.path(), { { "veskaro", "--second" }, "/" });
    ASSERT_TRUE(second) << second.error();
    EXPECT_TRUE(second->handed_over());
    EXPECT_LT(std::chrono::steady_clock::now() - started, 3500ms);
    auto handover = received.first();
    ASSERT_TRUE(handover);
    EXPECT_EQ(handover->arguments.back(), "--second");
    for (int fd : stalled)
        close(fd);
}

TEST(SingleInstance, StoppingTheListenerEndsItsOpenConnections)
{
    TempFolder temp;
    auto first = claim_instance(temp.path(), { { "veskaro" }, "/" });
    ASSERT_TRUE(first && !first->handed_over());
    Received received(*first->first, { .deadline = 60s });
    int idle = connect_to(temp.path());
    std::this_thread::sleep_for(100ms); // accepted meanwhile
    first->first->stop_listening();
    EXPECT_TRUE(closed_within(idle, 1000ms));
    close(idle);
}

// Two starts meet on the data folder itself, whatever path leads there and whatever their
// environment says: a start through a symlink, from another working folder, without
// XDG_RUNTIME_DIR or with another one, hands over to the first. Another data folder is a library
// of its own.
TEST(SingleInstance, StartsOnOneDataFolderMeetWhateverTheirEnvironment)
{
    TempFolder temp;
    auto const library = temp.path() / "library";
    auto first = claim_instance(library, { { "veskaro" }, "/" });
    ASSERT_TRUE(first && !first->handed_over());
    Received received(*first->first);
    fs::create_directory_symlink(library, temp.path() / "link");
    fs::create_directories(temp.path() / "elsewhere");

    EXPECT_EQ(exit_code_of_child([&] {
        unsetenv("XDG_RUNTIME_DIR");
        setenv("HOME", (temp.path() / "elsewhere").c_str(), 1);
        if (chdir(temp.path().c_str()) != 0)
            return 4;
        auto through_link = claim_instance("link", { { "veskaro", "through-link" }, "/" });
        return through_link && through_link->handed_over() ? 0 : 3;
    }),
        0);
    auto handover = received.first();
    ASSERT_TRUE(handover);
    EXPECT_EQ(handover->arguments.back(), "through-link");

    auto other = claim_instance(temp.path() / "elsewhere", { { "veskaro" }, "/" });
    ASSERT_TRUE(other) << other.error();
    EXPECT_FALSE(other->handed_over());
}

// A data folder whose path is far longer than a socket path may be still holds the lock.
TEST(SingleInstance, ALongDataFolderPathStillMeets)
{
    TempFolder temp;
    auto folder = temp.path();
    for (int i = 0; i < 6; ++i)
        folder /= std::string(60, static_cast<char>('a' + i));
    auto first = claim_instance(folder, { { "veskaro" }, "/" });
    ASSERT_TRUE(first) << first.error();
    ASSERT_FALSE(first->handed_over());
    Received received(*first->first);
    auto second = claim_instance(folder, { { "veskaro", "--long" }, "/" });
    ASSERT_TRUE(second) << second.error();
    EXPECT_TRUE(second->handed_over());
}
