// The helpers that run a test's check in a child process: a child that crashes must fail the test
// that asked, never pass for a skip or an answer.

#include "support/child_process.hpp"
#include "support/unprivileged.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/resource.h>

namespace {

// Ends the child as a crash does, without leaving a core file behind.
[[noreturn]] void crash()
{
    rlimit const no_core {};
    ::setrlimit(RLIMIT_CORE, &no_core);
    std::abort();
}

}

TEST(RunInChild, AnswersTheChecksTextOrItsReason)
{
    auto const text = veskaro::testing::run_in_child([] { return std::expected<std::string, std::string>("seen"); });
    ASSERT_TRUE(text) << text.error();
    EXPECT_EQ(*text, "seen");
    auto const reason = veskaro::testing::run_in_child([] { return std::expected<std::string, std::string>(std::unexpected("no mount")); });
    ASSERT_FALSE(reason);
    EXPECT_EQ(reason.error(), "no mount");
}

TEST(RunInChild, AChildThatCrashesOrExitsOnItsOwnIsAFailureSayingHow)
{
    auto const crashed = veskaro::testing::run_in_child([]() -> std::expected<std::string, std::string> { crash(); });
    ASSERT_FALSE(crashed);
    EXPECT_EQ(crashed.error(), "the check's child process was killed by signal 6 (Aborted)");
    auto const exited = veskaro::testing::run_in_child([]() -> std::expected<std::string, std::string> { ::_exit(1); });
    ASSERT_FALSE(exited);
    EXPECT_EQ(exited.error(), "the check's child process exited with code 1");
}

TEST(RunUnprivileged, ACrashIsAFailureNotAReasonToSkip)
{
    if (auto const missing = veskaro::testing::no_unprivileged_user())
        GTEST_SKIP() << *missing;
    auto const seen = veskaro::testing::run_unprivileged([] { return std::to_string(::geteuid()); });
    ASSERT_TRUE(seen) << seen.error();
    EXPECT_NE(*seen, "0");
    auto const crashed = veskaro::testing::run_unprivileged([]() -> std::string { crash(); });
    ASSERT_FALSE(crashed);
    EXPECT_EQ(crashed.error(), "the check's child process was killed by signal 6 (Aborted)");
}
