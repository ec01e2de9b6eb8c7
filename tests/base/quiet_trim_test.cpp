#include <base/freed_memory.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace veskaro {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// When each trim ran.
class Trims {
public:
    std::function<void()> record()
    {
        return [this] {
            std::lock_guard const hold(m_mutex);
            m_times.push_back(Clock::now());
            m_changed.notify_all();
        };
    }

    // Waits for the count-th trim; the bound only ends a test that fails.
    bool wait_for(std::size_t count)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, 30s, [&] { return m_times.size() >= count; });
    }

    std::vector<Clock::time_point> times()
    {
        std::lock_guard const hold(m_mutex);
        return m_times;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Clock::time_point> m_times;
};

TEST(QuietTrim, TrimsOnlyOnceNotesHaveStoppedForTheQuietSpan)
{
    Trims trims;
    QuietTrim trim(100ms, trims.record());
    // Notes closer together than the quiet span, for three times its length.
    auto const start = Clock::now();
    Clock::time_point last_note;
    while (Clock::now() - start < 300ms) {
        // Read before the note, so that the trim's time counts from no later than this.
        last_note = Clock::now();
        trim.note();
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_TRUE(trims.wait_for(1));
    EXPECT_GE(trims.times().front() - last_note, 100ms);
}

TEST(QuietTrim, TrimsAgainAfterLaterNotes)
{
    Trims trims;
    QuietTrim trim(20ms, trims.record());
    trim.note();
    ASSERT_TRUE(trims.wait_for(1));
    trim.note();
    ASSERT_TRUE(trims.wait_for(2));
    EXPECT_EQ(trims.times().size(), 2U);
}

TEST(QuietTrim, EndsAtOnceWithATrimStillToCome)
{
    Trims trims;
    auto const start = Clock::now();
    {
        QuietTrim trim(std::chrono::hours(1), trims.record());
        trim.note();
    }
    EXPECT_LT(Clock::now() - start, 10s);
    EXPECT_TRUE(trims.times().empty());
}

}
}
