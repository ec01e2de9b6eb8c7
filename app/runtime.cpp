#include "app/runtime.hpp"

#include <asio/associated_executor.hpp>
#include <asio/async_result.hpp>
#include <asio/execution/outstanding_work.hpp>

#include <future>

namespace veskaro {

SerialWorker::SerialWorker()
    : m_thread([this] { run(); })
{
}

SerialWorker::~SerialWorker()
{
    stop();
}

void SerialWorker::stop()
{
    // Work still queued at the end is dropped, not run: the desktop it would answer through may
    // already be gone. Only the function already running is waited for.
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        dropped.swap(m_queue);
    }
    m_wake.notify_one();
    if (m_thread.joinable() && !is_current())
        m_thread.join();
}

void SerialWorker::post(std::function<void()> function)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping)
            return;
        m_queue.push_back(std::move(function));
    }
    m_wake.notify_one();
}

bool SerialWorker::is_current() const
{
    return std::this_thread::get_id() == m_thread.get_id();
}

void SerialWorker::run()
{
    while (true) {
        std::function<void()> next;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
            if (m_stopping)
                return;
            next = std::move(m_queue.front());
            m_queue.pop_front();
        }
        next();
    }
}

Runtime::Runtime() = default;

Runtime::~Runtime()
{
    stop();
}

void Runtime::stop()
{
    if (m_stopped)
        return;
    m_stopped = true;
    m_stopping = true;
    // Tasks may post to the serial worker and the reverse; stop the pools first so nothing new
    // starts, then the worker.
    m_tasks.stop();
    m_blocking.stop();
    m_tasks.join();
    m_blocking.join();
    m_serial.stop();
}

void Runtime::begin_stop()
{
    // Under the count's lock, so that no task is counted and no wait armed after the signal.
    std::lock_guard lock(m_tasks_mutex);
    m_stopping = true;
    for (auto& [id, timer] : m_waits)
        timer->cancel();
}

bool Runtime::spawn_task(asio::awaitable<void> task)
{
    return spawn_task(asio::make_strand(m_tasks), std::move(task), {});
}

bool Runtime::spawn_task(Strand strand, asio::awaitable<void> task, std::function<void()> ended)
{
    {
        std::lock_guard lock(m_tasks_mutex);
        if (m_stopping)
            return false;
        ++m_live_tasks;
    }
    // The count drops however the task ends; an exception that escapes a task is dropped with it
    // rather than taking the runtime's thread down.
    asio::co_spawn(std::move(strand), std::move(task), [this, ended = std::move(ended)](std::exception_ptr) {
        if (ended)
            ended();
        task_ended();
    });
    return true;
}

void Runtime::task_ended()
{
    {
        std::lock_guard lock(m_tasks_mutex);
        --m_live_tasks;
    }
    m_tasks_ended.notify_all();
}

bool Runtime::wait_for_tasks(std::chrono::steady_clock::duration limit)
{
    std::unique_lock lock(m_tasks_mutex);
    return m_tasks_ended.wait_for(lock, limit, [this] { return m_live_tasks == 0; });
}

asio::awaitable<bool> Runtime::sleep(std::chrono::steady_clock::duration duration)
{
    co_await asio::async_initiate<decltype(asio::use_awaitable), void()>(
        [this, duration](auto handler) {
            // The task resumes on its own executor, which counts the wait as its work meanwhile.
            auto executor = asio::prefer(asio::get_associated_executor(handler), asio::execution::outstanding_work.tracked);
            auto timer = std::make_shared<asio::steady_timer>(m_tasks.get_executor(), duration);
            std::lock_guard lock(m_tasks_mutex);
            if (m_stopping) {
                asio::post(executor, std::move(handler));
                return;
            }
            auto const id = ++m_next_wait;
            m_waits.emplace(id, timer);
            timer->async_wait([this, id, timer, handler = std::move(handler), executor = std::move(executor)](std::error_code) mutable {
                {
                    std::lock_guard lock(m_tasks_mutex);
                    m_waits.erase(id);
                }
                asio::post(executor, std::move(handler));
            });
        },
        asio::use_awaitable);
    co_return !m_stopping;
}

void Runtime::run_serial(std::function<void()> work)
{
    m_serial.post(std::move(work));
}

void Runtime::drain()
{
    std::promise<void> serial_done;
    auto serial_future = serial_done.get_future();
    m_serial.post([&serial_done] { serial_done.set_value(); });
    serial_future.wait();
}

}
