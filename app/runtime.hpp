#pragma once

// Where the application's work runs. The main thread only runs the desktop's loop, so:
// - commands that run in place go, in arrival order, to one serial worker thread;
// - tasks (network work, schedules, servers) go to a few runtime threads;
// - blocking work (folder walks, trash moves, large copies) goes to a pool of its own, so it
//   never starves the tasks.

#include <asio.hpp>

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
    // Runs blocking work on the blocking pool.
    void spawn_blocking(std::function<void()> work);
    // Runs a command body on the serial worker, after every command posted before it.
    void run_serial(std::function<void()> work);

    asio::thread_pool::executor_type task_executor() { return m_tasks.get_executor(); }
    asio::thread_pool::executor_type blocking_executor() { return m_blocking.get_executor(); }
    [[nodiscard]] bool on_serial_worker() const { return m_serial.is_current(); }

    // Waits until everything posted to the serial worker so far has run.
    void drain();

private:
    asio::thread_pool m_tasks { TASK_THREADS };
    asio::thread_pool m_blocking { BLOCKING_THREADS };
    SerialWorker m_serial;
};

}
