/*
 * Tracks whether a StatusNotifier host is registered. It watches the watcher's bus name and, while
 * that name is owned, subscribes to the watcher's signals. It asks the
 * IsStatusNotifierHostRegistered property on appearance and on every signal, and each answer sets
 * the flag. Vanishing and destruction drop the subscription and connection and clear the flag. One
 * cancellable keeps open questions from reaching a destroyed watch.
 */
#include "platform/tray_host.hpp"

#include <gio/gio.h>

namespace veskaro::platform {

namespace {

constexpr char const* watcher_name = "org.kde.StatusNotifierWatcher";
constexpr char const* watcher_path = "/StatusNotifierWatcher";

void on_appeared(GDBusConnection* connection, gchar const*, gchar const* owner, gpointer data)
{
    static_cast<TrayHostWatch*>(data)->watcher_appeared(connection, owner);
}

void on_vanished(GDBusConnection*, gchar const*, gpointer data)
{
    static_cast<TrayHostWatch*>(data)->watcher_vanished();
}

// Any signal of the watcher (a host registered or gone, a property changed) means: ask again.
void on_watcher_signal(GDBusConnection*, gchar const*, gchar const*, gchar const*, gchar const*, GVariant*, gpointer data)
{
    static_cast<TrayHostWatch*>(data)->ask_watcher();
}

// The answer of the property's question. A cancelled question means the watch is gone: its
// pointer must not be touched.
void on_answer(GObject* source, GAsyncResult* result, gpointer data)
{
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    if (reply == nullptr) {
        bool const cancelled = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
        g_error_free(error);
        // Any failure other than cancellation counts as no host registered.
        if (!cancelled)
            static_cast<TrayHostWatch*>(data)->answered(false);
        return;
    }
    GVariant* value = nullptr;
    g_variant_get(reply, "(v)", &value);
    // A value that isn't a boolean counts as false too.
    static_cast<TrayHostWatch*>(data)->answered(g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN) && g_variant_get_boolean(value));
    g_variant_unref(value);
    g_variant_unref(reply);
}

}

TrayHostWatch::TrayHostWatch()
    : m_cancellable(g_cancellable_new())
{
    m_name_watch = g_bus_watch_name(G_BUS_TYPE_SESSION, watcher_name, G_BUS_NAME_WATCHER_FLAGS_NONE, on_appeared, on_vanished, this, nullptr);
}

TrayHostWatch::~TrayHostWatch()
{
    // Cancel first, so pending replies arrive as cancelled and on_answer leaves this object alone;
    // then release the connection and stop watching the name.
    g_cancellable_cancel(m_cancellable);
    watcher_vanished();
    if (m_name_watch != 0)
        g_bus_unwatch_name(m_name_watch);
    g_object_unref(m_cancellable);
}

void TrayHostWatch::watcher_appeared(GDBusConnection* connection, char const* owner)
{
    // Drops any earlier connection and subscription first, so a second appearance replaces them
    // instead of adding to them.
    watcher_vanished();
    m_connection = G_DBUS_CONNECTION(g_object_ref(connection));
    // Only signals from this owner on the watcher's object path reach on_watcher_signal, whatever
    // their interface or member.
    m_signal_watch = g_dbus_connection_signal_subscribe(connection, owner, nullptr, nullptr, watcher_path, nullptr,
        G_DBUS_SIGNAL_FLAGS_NONE, on_watcher_signal, this, nullptr);
    ask_watcher();
}

void TrayHostWatch::watcher_vanished()
{
    m_has_host = false;
    if (m_connection == nullptr)
        return;
    if (m_signal_watch != 0)
        g_dbus_connection_signal_unsubscribe(m_connection, m_signal_watch);
    m_signal_watch = 0;
    g_object_unref(m_connection);
    m_connection = nullptr;
}

void TrayHostWatch::ask_watcher()
{
    if (m_connection == nullptr)
        return;
    g_dbus_connection_call(m_connection, watcher_name, watcher_path, "org.freedesktop.DBus.Properties", "Get",
        g_variant_new("(ss)", watcher_name, "IsStatusNotifierHostRegistered"), G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, -1,
        m_cancellable, on_answer, this);
}

}
