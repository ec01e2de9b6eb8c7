/*
 * Hands one answer between the thread that reads it and the ask that wants it, under one mutex;
 * expect opens the slot, and take closes it so only one ask ever gets the answer.
 */
#include "platform/read_ahead.hpp"

#include <utility>

namespace veskaro::platform {

void ReadAhead::expect()
{
    std::lock_guard lock(m_mutex);
    m_open = true;
}

void ReadAhead::arrive(Body body)
{
    Deliver waiting;
    {
        std::lock_guard lock(m_mutex);
        if (!m_waiting) {
            if (m_open)
                m_body = std::move(body);
            return;
        }
        waiting = std::exchange(m_waiting, nullptr);
    }
    // Delivered outside the lock, so a delivery that calls back into this object does not deadlock
    // on the mutex.
    waiting(std::move(body));
}

bool ReadAhead::take(Deliver deliver)
{
    std::optional<Body> body;
    {
        std::lock_guard lock(m_mutex);
        if (!std::exchange(m_open, false))
            return false;
        if (!m_body) {
            m_waiting = std::move(deliver);
            return true;
        }
        body = std::exchange(m_body, std::nullopt);
    }
    deliver(std::move(*body));
    return true;
}

void ReadAhead::forget()
{
    std::lock_guard lock(m_mutex);
    m_open = false;
    m_body.reset();
}

}
