#pragma once

// Where the application's work runs. The main thread only runs the desktop's loop, so:
// - commands that run in place go, in arrival order, to one serial worker thread;
// - tasks (task commands, network work, schedules, servers, session watchers) are coroutines on a
//   few runtime threads; none of them ever blocks its thread, so any number can run at once;
// - blocking work (folder walks, trash moves, large copies) goes to a pool of its own and is
//   awaited, so it never starves the tasks.
// One stop signal ends it all: it cancels every wait and lets no new task start.

#include <asio.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>

namespace veskaro {

// One thread that runs posted functions one after another, in the order posted. Destroying it
// waits for the running function and drops the queued ones.
class SerialWorker {
public:
    SerialWorker();
    ~SerialWorker();
    SerialWorker(SerialWorker const&) = delete;
    SerialWorker& operator=(SerialWorker const&) = delete;

    // Drops the queued functions and waits for the running one; later posts are dropped.
    void stop();

    void post(std::function<void()> function);

    // Whether the caller is this worker's thread.
    [[nodiscard]] bool is_current() const;

private:
    void run();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_queue;
    bool m_stopping = false;
    std::thread m_thread;
};

class Runtime {
public:
    static constexpr std::size_t TASK_THREADS = 3;
    static constexpr std::size_t BLOCKING_THREADS = 4;

    Runtime();
    ~Runtime();
    Runtime(Runtime const&) = delete;
    Runtime& operator=(Runtime const&) = delete;

    // Starts a coroutine task on the runtime (a task command, an update check, the check
    // schedule, a session watcher). Each task runs on a strand of its own; the runtime counts it
    // until it ends, so that the program's end can wait for it. Once stopping, nothing new
    // starts: the answer is false and the task is dropped unrun.
    bool spawn_task(asio::awaitable<void> task);
    // As above, on a strand the caller also posts to (a server's), calling `ended` on it when the
    // task ends.
    using Strand = asio::strand<asio::thread_pool::executor_type>;
    bool spawn_task(Strand strand, asio::awaitable<void> task, std::function<void()> ended);
    // Waits for the duration inside a task on a timer that the stop signal cancels; answers false
    // when the runtime began stopping.
    [[nodiscard]] asio::awaitable<bool> sleep(std::chrono::steady_clock::duration duration);
    // Runs blocking work on the blocking pool and resumes the awaiting task with its result; an
    // exception the work throws is rethrown in the task.
    template<typename Work>
    [[nodiscard]] asio::awaitable<std::invoke_result_t<Work>> blocking(Work work);
    // Runs a command body on the serial worker, after every command posted before it.
    void run_serial(std::function<void()> work);

    asio::thread_pool::executor_type task_executor() { return m_tasks.get_executor(); }
    asio::thread_pool::executor_type blocking_executor() { return m_blocking.get_executor(); }

    // Waits until everything posted to the serial worker so far has run.
    void drain();

    // The program's end, in three steps. `begin_stop` lets running tasks see it and starts
    // nothing new; `wait_for_tasks` waits (at most the limit) until the counted tasks have
    // ended; `stop` then ends the pools and the serial worker, waiting for the work that runs.
    void begin_stop();
    [[nodiscard]] bool stopping() const { return m_stopping; }
    // The stop signal as a flag, for blocking work that looks at it between steps.
    [[nodiscard]] std::atomic<bool> const& stop_flag() const { return m_stopping; }
    bool wait_for_tasks(std::chrono::steady_clock::duration limit);
    void stop();

private:
    void task_ended();

    std::atomic<bool> m_stopping { false };
    // Guards the count, the stopping flag's change and the pending waits: a wait is armed and
    // cancelled under it, so the stop signal can't slip between the look at the flag and the arm.
    std::mutex m_tasks_mutex;
    std::map<std::uint64_t, std::shared_ptr<asio::steady_timer>> m_waits; // guarded by m_tasks_mutex
    std::uint64_t m_next_wait = 0;                                      // guarded by m_tasks_mutex
    std::condition_variable m_tasks_ended;
    std::size_t m_live_tasks = 0; // guarded by m_tasks_mutex
    bool m_stopped = false;

    asio::thread_pool m_tasks { TASK_THREADS };
    asio::thread_pool m_blocking { BLOCKING_THREADS };
    SerialWorker m_serial;
};

namespace runtime_detail {

// The blocking side of `Runtime::blocking`, as named coroutines: g++ 12 destroys the captures of a
// lambda coroutine twice.
template<typename Work>
asio::awaitable<void> run_void(Work work)
{
    work();
    co_return;
}

template<typename Work>
asio::awaitable<std::optional<std::invoke_result_t<Work>>> run_for_value(Work work)
{
    co_return work();
}

}

template<typename Work>
asio::awaitable<std::invoke_result_t<Work>> Runtime::blocking(Work work)
{
    using Result = std::invoke_result_t<Work>;
    // The completion comes back to the awaiting task's own executor, never to the pool. Its
    // value travels in an optional: the completion needs a type that can be made empty.
    if constexpr (std::is_void_v<Result>) {
        co_await asio::co_spawn(m_blocking, runtime_detail::run_void(std::move(work)), asio::use_awaitable);
    } else {
        auto result = co_await asio::co_spawn(m_blocking, runtime_detail::run_for_value(std::move(work)), asio::use_awaitable);
        co_return std::move(*result);
    }
}

}
