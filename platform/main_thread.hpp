#pragma once

// Running work on the main thread, where every GTK and WebKit call must happen.

#include <functional>
#include <future>
#include <optional>

namespace veskaro::platform {

// Marks the calling thread as the main thread (the runner calls this before anything else).
void mark_main_thread();
bool on_main_thread();

// Queues the function on the main loop; runs it directly when already on the main thread.
void run_on_main(std::function<void()> function);

// Marks the main loop as ended: later waits answer at once instead of blocking forever.
void main_loop_ended();
bool main_loop_has_ended();

// Runs the function on the main thread and waits for its result. When the main loop has ended
// the function does not run and the fallback is answered.
template <typename T>
T run_on_main_and_wait(std::function<T()> function, T fallback)
{
    if (on_main_thread())
        return function();
    if (main_loop_has_ended())
        return fallback;
    auto promise = std::make_shared<std::promise<T>>();
    auto result = promise->get_future();
    run_on_main([promise, function = std::move(function)] { promise->set_value(function()); });
    return result.get();
}

}
