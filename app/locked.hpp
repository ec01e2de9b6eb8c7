#pragma once

// A value behind a lock of its own. Callers reach it only inside `with`, so the lock is held for
// exactly one lookup or change and never escapes.

#include <mutex>
#include <utility>

namespace veskaro {

template<typename T>
class Locked {
public:
    Locked() = default;
    explicit Locked(T value)
        : m_value(std::move(value))
    {
    }

    Locked(Locked const&) = delete;
    Locked& operator=(Locked const&) = delete;

    template<typename Function>
    decltype(auto) with(Function&& function)
    {
        std::lock_guard guard(m_mutex);
        return std::forward<Function>(function)(m_value);
    }

private:
    std::mutex m_mutex;
    T m_value {};
};

}
