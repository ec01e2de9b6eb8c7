#include "platform/main_thread.hpp"

#include <atomic>
#include <thread>

#include <glib.h>

namespace veskaro::platform {

namespace {

std::atomic<std::thread::id> main_thread_id {};
std::atomic<bool> loop_ended { false };

gboolean run_queued(gpointer data)
{
    auto* function = static_cast<std::function<void()>*>(data);
    (*function)();
    return G_SOURCE_REMOVE;
}

void free_queued(gpointer data)
{
    delete static_cast<std::function<void()>*>(data);
}

}

void mark_main_thread()
{
    main_thread_id = std::this_thread::get_id();
    loop_ended = false;
}

bool on_main_thread()
{
    return main_thread_id.load() == std::this_thread::get_id();
}

void run_on_main(std::function<void()> function)
{
    if (on_main_thread()) {
        function();
        return;
    }
    // Always a queued source (never run on this thread, even when the loop is not running yet);
    // sources of one priority run in the order they were attached.
    auto* queued = new std::function<void()>(std::move(function));
    GSource* source = g_idle_source_new();
    g_source_set_priority(source, G_PRIORITY_DEFAULT);
    g_source_set_callback(source, run_queued, queued, free_queued);
    g_source_attach(source, g_main_context_default());
    g_source_unref(source);
}

void main_loop_ended()
{
    loop_ended = true;
}

bool main_loop_has_ended()
{
    return loop_ended;
}

}
