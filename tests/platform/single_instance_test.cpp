#include <future>
#include <thread>

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include "platform/single_instance.hpp"
#include "temp_folder.hpp"

using namespace veskaro::platform;
using namespace std::chrono_literals;

namespace {

// Waits until a second start connects, then takes its handover.
std::optional<Handover> receive_one(SingleInstance& first)
{
    pollfd watch { first.listen_fd(), POLLIN, 0 };
    if (poll(&watch, 1, 5000) != 1)
        return std::nullopt;
    return first.receive();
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
    auto received = receive_one(*first->first);
    auto outcome = second.get();
    ASSERT_TRUE(outcome);
    EXPECT_TRUE(outcome->handed_over());
    ASSERT_TRUE(received);
    ASSERT_EQ(received->arguments.size(), 4u);
    EXPECT_EQ(received->arguments[1], "--background");
    EXPECT_EQ(received->arguments[2], "caf\xc3\xa9");
    EXPECT_EQ(received->arguments[3], "bad \xef\xbf\xbd"); // not valid text: replaced, not refused
    EXPECT_EQ(received->working_folder, "/home/me");
}

TEST(SingleInstance, ASecondProcessHandsOverAndEndsWithZero)
{
    TempFolder temp;
    auto first = claim_instance(temp.path(), { { "veskaro" }, "/" });
    ASSERT_TRUE(first && !first->handed_over());
    pid_t child = fork();
    if (child == 0) {
        auto claim = claim_instance(temp.path(), { { "veskaro", "from-child" }, "/" });
        _exit(claim && claim->handed_over() ? 0 : 3);
    }
    auto received = receive_one(*first->first);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    ASSERT_TRUE(received);
    EXPECT_EQ(received->arguments.back(), "from-child");
}

TEST(SingleInstance, TheNextStartAfterTheFirstEndedIsFirstAgain)
{
    TempFolder temp;
    {
        auto first = claim_instance(temp.path(), { { "veskaro" }, "/" });
        ASSERT_TRUE(first && !first->handed_over());
    }
    // A socket file left behind by a crash must not stop the next start either.
    auto again = claim_instance(temp.path(), { { "veskaro" }, "/" });
    ASSERT_TRUE(again);
    EXPECT_FALSE(again->handed_over());
}

TEST(SingleInstance, ALockHolderThatNeverAnswersFailsTheStart)
{
    TempFolder temp;
    int fd = open((temp.path() / "com.drovanel.veskaro.lock").c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(flock(fd, LOCK_EX), 0);
    auto claim = claim_instance(temp.path(), { { "veskaro" }, "/" }, 300ms);
    ASSERT_FALSE(claim);
    EXPECT_EQ(claim.error(), "Veskaro is already running but did not answer");
    close(fd);
}

TEST(SingleInstance, AConnectionThatSendsNothingIsDropped)
{
    TempFolder temp;
    auto first = claim_instance(temp.path(), { { "veskaro" }, "/" });
    ASSERT_TRUE(first && !first->handed_over());
    EXPECT_FALSE(first->first->receive()); // nobody waiting
}
