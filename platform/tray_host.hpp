#pragma once

// Whether a StatusNotifier host (the panel that shows tray icons) is on the session bus. Many
// desktops show no such icons; there a window closed to the tray could not be brought back.

#include <atomic>

typedef unsigned int guint;
typedef struct _GDBusConnection GDBusConnection;
typedef struct _GCancellable GCancellable;

namespace veskaro::platform {

class TrayHostWatch {
public:
    // Starts watching; lives on the main thread, whose loop delivers the bus's answers.
    TrayHostWatch();
    ~TrayHostWatch();
    TrayHostWatch(TrayHostWatch const&) = delete;
    TrayHostWatch& operator=(TrayHostWatch const&) = delete;

    // Safe from any thread.
    [[nodiscard]] bool has_host() const { return m_has_host; }

    // Called by the bus callbacks.
    void watcher_appeared(GDBusConnection* connection, char const* owner);
    void watcher_vanished();
    void ask_watcher();
    void answered(bool registered) { m_has_host = registered; }

private:
    std::atomic<bool> m_has_host { false };
    guint m_name_watch = 0;
    guint m_signal_watch = 0;
    GDBusConnection* m_connection = nullptr;
    GCancellable* m_cancellable; // cancels the questions still open when the watch goes
};

}
