#pragma once

// Freed memory kept for reuse, then given back to the system once the program is quiet. A large
// library's answer allocates and frees tens of megabytes: answers that follow each other reuse the
// same pages instead of faulting in fresh ones, and a trim returns them once answers stop.
// glibc left to itself does neither well: what a thread frees stays in that thread's own arena,
// whose free end malloc_trim never returns, and its self-adjusting thresholds map a buffer about
// the size of the last one freed afresh each time.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace veskaro {

// Sets up malloc: one arena for every thread, which a trim empties whole; blocks up to 32 MiB
// taken from it rather than mapped on their own; up to 64 MiB of free memory at its end kept
// until a trim. Called first thing in main, before any thread starts: a thread that has
// allocated keeps the arena it was given.
void keep_freed_memory_until_trimmed();

// Gives back to the system the pages malloc holds free.
void give_back_freed_memory();

// Calls `trim` on a thread of its own once no large free has been noted for `quiet`.
class QuietTrim {
public:
    // Its thread is stopped and joined as the object ends.
    explicit QuietTrim(std::chrono::milliseconds quiet, std::function<void()> trim = give_back_freed_memory);

    // A large block was freed: the trim comes `quiet` from now, unless another note moves it on.
    // From any thread.
    void note();

private:
    void run(std::stop_token stop);

    std::chrono::milliseconds const m_quiet;
    std::function<void()> const m_trim;
    std::mutex m_mutex;
    std::condition_variable_any m_changed;
    std::optional<std::chrono::steady_clock::time_point> m_due;
    std::jthread m_thread; // last: it starts once every other member is ready
};

}
