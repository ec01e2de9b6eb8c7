// The library lock as threads wait for it and tasks await it: one line in arrival order, the
// broken mark, and the program's end.

#include "app/library_lock.hpp"

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/thread_pool.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace veskaro::testing {
namespace {

using namespace std::chrono_literals;

Library memory_library()
{
    auto db = Database::open(":memory:");
    if (!db)
        throw std::runtime_error(db.error().message);
    return Library(std::move(*db));
}

class LibraryLock : public ::testing::Test {
protected:
    // Waits until that many stand in line.
    void wait_for_line(std::size_t length)
    {
        while (library.waiting() < length)
            std::this_thread::sleep_for(1ms);
    }

    // A task on its own thread of the pool that awaits the lock and notes what it got; answers
    // when it has ended.
    std::future<void> task(std::string name)
    {
        auto ended = std::make_shared<std::promise<void>>();
        auto future = ended->get_future();
        asio::co_spawn(pool, take(std::move(name)), [ended](std::exception_ptr) { ended->set_value(); });
        return future;
    }

    asio::awaitable<void> take(std::string name)
    {
        auto guard = co_await lock_library_in_task(library);
        note(guard ? name : name + ": " + guard.error());
    }

    // A thread that waits for the lock and notes what it got.
    std::thread thread(std::string name)
    {
        return std::thread([this, name = std::move(name)] {
            auto guard = lock_library(library);
            note(guard ? name : name + ": " + guard.error());
        });
    }

    void note(std::string line)
    {
        std::lock_guard lock(m_mutex);
        m_order.push_back(std::move(line));
    }
    std::vector<std::string> order()
    {
        std::lock_guard lock(m_mutex);
        return m_order;
    }

    Library library = memory_library();
    asio::thread_pool pool { 2 };

private:
    std::mutex m_mutex;
    std::vector<std::string> m_order;
};

TEST_F(LibraryLock, ThreadsAndTasksTakeItInTheOrderTheyAsked)
{
    auto held = lock_library(library);
    ASSERT_TRUE(held);
    // Each waiter stands in line before the next one comes.
    auto first = task("task 1");
    wait_for_line(1);
    auto second = thread("thread 2");
    wait_for_line(2);
    auto third = task("task 3");
    wait_for_line(3);
    auto fourth = thread("thread 4");
    wait_for_line(4);
    EXPECT_TRUE(order().empty());

    held->unlock();
    first.wait();
    second.join();
    third.wait();
    fourth.join();
    EXPECT_EQ(order(), (std::vector<std::string> { "task 1", "thread 2", "task 3", "thread 4" }));
}

TEST_F(LibraryLock, AHolderThatUnwindsBreaksItForEveryoneInLine)
{
    std::future<void> waiting;
    std::thread waiting_thread;
    try {
        auto held = lock_library(library);
        ASSERT_TRUE(held);
        waiting = task("task");
        wait_for_line(1);
        waiting_thread = thread("thread");
        wait_for_line(2);
        throw std::runtime_error("half way");
    } catch (std::runtime_error const&) {
    }
    waiting.wait();
    waiting_thread.join();
    // Everyone in line hears of the break at once, so the order they note it in is the
    // scheduler's.
    auto const broken = std::string(": ") + LIBRARY_BROKEN_TEXT;
    auto noted = order();
    std::ranges::sort(noted);
    EXPECT_EQ(noted, (std::vector<std::string> { "task" + broken, "thread" + broken }));
    EXPECT_EQ(lock_library(library).error(), LIBRARY_BROKEN_TEXT);
}

TEST_F(LibraryLock, AtTheEndTasksStopWaitingAndThreadsStillGetIt)
{
    auto held = lock_library(library);
    ASSERT_TRUE(held);
    auto waiting_task = task("task");
    auto waiting_thread = thread("thread");
    wait_for_line(2);

    library.stop_task_waits();
    waiting_task.wait();
    task("late task").wait();
    auto const closing = std::string(": ") + LIBRARY_CLOSING_TEXT;
    EXPECT_EQ(order(), (std::vector<std::string> { "task" + closing, "late task" + closing }));

    held->unlock();
    waiting_thread.join();
    EXPECT_EQ(order().back(), "thread");
}

}
}
