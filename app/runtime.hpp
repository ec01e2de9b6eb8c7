#pragma once

// Where the application's work runs. The main thread only runs the desktop's loop, so:
// - commands that run in place go, in arrival order, to one serial worker thread;
// - tasks (network work, schedules, servers) go to a few runtime threads;
// - blocking work (folder walks, trash moves, large copies) goes to a pool of its own, so it
//   never starves the tasks.

#include <asio.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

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

    // Starts a task on the runtime; nobody keeps its handle.
    void spawn(std::function<void()> task);
    // Starts a coroutine task on the runtime (an update check, the check schedule). The runtime
    // counts it until it ends, so that the program's end can wait for it; once stopping, nothing
    // new starts.
    void spawn_task(asio::awaitable<void> task);
    // Waits for the duration inside a task, in short slices so that stopping ends the wait
    // early; answers false when the runtime began stopping.
    [[nodiscard]] asio::awaitable<bool> sleep(std::chrono::steady_clock::duration duration);
    // Runs blocking work on the blocking pool.
    void spawn_blocking(std::function<void()> work);
    // Runs a command body on the serial worker, after every command posted before it.
    void run_serial(std::function<void()> work);

    asio::thread_pool::executor_type task_executor() { return m_tasks.get_executor(); }
    asio::thread_pool::executor_type blocking_executor() { return m_blocking.get_executor(); }
    [[nodiscard]] bool on_serial_worker() const { return m_serial.is_current(); }

    // Waits until everything posted to the serial worker so far has run.
    void drain();

    // The program's end, in three steps. `begin_stop` lets running tasks see it and starts
    // nothing new; `wait_for_tasks` waits (at most the limit) until the counted tasks have
    // ended; `stop` then ends the pools and the serial worker, waiting for the work that runs.
    void begin_stop();
    [[nodiscard]] bool stopping() const { return m_stopping; }
    bool wait_for_tasks(std::chrono::steady_clock::duration limit);
    void stop();

private:
    void task_ended();

    std::atomic<bool> m_stopping { false };
    std::mutex m_tasks_mutex;
    std::condition_variable m_tasks_ended;
    std::size_t m_live_tasks = 0; // guarded by m_tasks_mutex
    bool m_stopped = false;

    asio::thread_pool m_tasks { TASK_THREADS };
    asio::thread_pool m_blocking { BLOCKING_THREADS };
    SerialWorker m_serial;
};

}
