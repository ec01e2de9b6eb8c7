#include "app/runtime.hpp"

#include <future>

namespace veskaro {

SerialWorker::SerialWorker()
    : m_thread([this] { run(); })
{
}

SerialWorker::~SerialWorker()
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
    m_thread.join();
}

void SerialWorker::post(std::function<void()> function)
{
    {
        std::lock_guard lock(m_mutex);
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
    // Tasks may post to the serial worker and the reverse; stop the pools first so nothing new
    // starts, then let the members join in reverse order.
    m_tasks.stop();
    m_blocking.stop();
    m_tasks.join();
    m_blocking.join();
}

void Runtime::spawn(std::function<void()> task)
{
    asio::post(m_tasks, std::move(task));
}

void Runtime::spawn_blocking(std::function<void()> work)
{
    asio::post(m_blocking, std::move(work));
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
