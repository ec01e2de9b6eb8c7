#pragma once

// A flag that says a job runs (a check, an update check), cleared when the job ends however it
// ends, so that nobody waits for it forever.

#include <atomic>
#include <utility>

namespace veskaro {

class RunningFlag {
public:
    // Takes over a flag the caller has just set.
    explicit RunningFlag(std::atomic<bool>& flag)
        : m_flag(&flag)
    {
    }
    RunningFlag(RunningFlag const&) = delete;
    RunningFlag& operator=(RunningFlag const&) = delete;
    ~RunningFlag() { clear(); }

    // Clears the flag now. Only once: by the end of the scope the next job may have set it again.
    void clear()
    {
        if (m_flag)
            std::exchange(m_flag, nullptr)->store(false);
    }

private:
    std::atomic<bool>* m_flag;
};

}
