/*
 * Checks settle_once: the wrapped callback runs exactly once across every copy of the returned
 * reply, with the first answer given, with unanswered_text when the last copy is dropped
 * unanswered, and when eight threads answer at once.
 */
#include <platform/settle_once.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace veskaro::platform {
namespace {

TEST(SettleOnce, TakesTheFirstAnswerOnlyWhicheverCopyGivesIt)
{
    std::vector<CommandResult> settled;
    {
        auto reply = settle_once([&settled](CommandResult result) { settled.push_back(std::move(result)); });
        auto copy = reply;
        copy(Answer(nlohmann::ordered_json { { "ok", 1 } }));
        // The copy answered first, so this later answer through the original is dropped.
        reply(std::unexpected(std::string("too late")));
    }
    ASSERT_EQ(settled.size(), 1u);
    ASSERT_TRUE(settled[0]);
    EXPECT_EQ(settled[0]->dump(), R"({"ok":1})");
}

TEST(SettleOnce, SaysSoWhenEveryCopyIsDroppedUnanswered)
{
    std::vector<CommandResult> settled;
    {
        auto reply = settle_once([&settled](CommandResult result) { settled.push_back(std::move(result)); });
        // Dropping both copies unanswered settles once, not once per copy.
        auto copy = reply;
    }
    ASSERT_EQ(settled.size(), 1u);
    EXPECT_EQ(settled[0], CommandResult(std::unexpected(std::string(unanswered_text))));
}

TEST(SettleOnce, SettlesOnceWhenThreadsAnswerAtTheSameTime)
{
    std::atomic<int> settled { 0 };
    {
        auto reply = settle_once([&settled](CommandResult) { ++settled; });
        std::vector<std::jthread> answering;
        // Each thread holds its own copy; the jthreads join at the end of the block, before the
        // count is read.
        for (int i = 0; i < 8; ++i)
            answering.emplace_back([reply] { reply(std::unexpected(std::string("answer"))); });
    }
    EXPECT_EQ(settled, 1);
}

}
}
