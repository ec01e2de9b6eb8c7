/*
 * Checks that LibnotifyNotifier escapes a notification body only when the server lists body-markup
 * among its capabilities. NotificationServer starts its own dbus-daemon, points
 * DBUS_SESSION_BUS_ADDRESS at it and answers the Notifications interface from a GLib main loop on
 * its own thread. on_call runs on that thread and, under m_mutex, reads m_markup and fills
 * m_bodies, while the test thread sets m_markup and waits on m_changed for each body. The server
 * is made before the notifier, so the environment already names the private bus.
 */
#include <gtest/gtest.h>

#include <gio/gio.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/facilities.hpp"
#include "platform/main_thread.hpp"

using namespace veskaro::platform;

namespace {

// Introspection data for the three methods the server answers; the body is the fifth input
// argument of Notify, read as child 4 in on_call.
constexpr char const* service_interface = "<node><interface name='org.freedesktop.Notifications'>"
                                          "<method name='GetServerInformation'><arg type='s' direction='out'/><arg type='s' direction='out'/>"
                                          "<arg type='s' direction='out'/><arg type='s' direction='out'/></method>"
                                          "<method name='GetCapabilities'><arg type='as' direction='out'/></method>"
                                          "<method name='Notify'><arg type='s' direction='in'/><arg type='u' direction='in'/>"
                                          "<arg type='s' direction='in'/><arg type='s' direction='in'/><arg type='s' direction='in'/>"
                                          "<arg type='as' direction='in'/><arg type='a{sv}' direction='in'/><arg type='i' direction='in'/>"
                                          "<arg type='u' direction='out'/></method>"
                                          "</interface></node>";

// A private session bus with a notification server on it whose capabilities the test chooses;
// it keeps the body of every notification shown. The process's session bus is this one.
class NotificationServer {
public:
    NotificationServer()
    {
        // --print-address=1 makes the daemon write its address to its standard output, read back
        // through the out pipe; --nofork keeps m_daemon the daemon's own pid, so the destructor
        // can end it.
        gchar* argv[] = { const_cast<gchar*>("dbus-daemon"), const_cast<gchar*>("--session"), const_cast<gchar*>("--nofork"),
            const_cast<gchar*>("--print-address=1"), nullptr };
        gint out = -1;
        GError* error = nullptr;
        if (!g_spawn_async_with_pipes(nullptr, argv, nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, &m_daemon, nullptr, &out, nullptr, &error)) {
            ADD_FAILURE() << error->message;
            g_clear_error(&error);
            return;
        }
        std::string address;
        char c = 0;
        // Reads one byte at a time up to the first newline, or until the pipe ends or fails.
        while (::read(out, &c, 1) == 1 && c != '\n')
            address += c;
        ::close(out);
        ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
        // Waits until serve has registered the object and owns the name, so a notification sent
        // right after construction finds a server.
        m_thread = std::thread([this, address] { serve(address); });
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_ready; });
    }

    ~NotificationServer()
    {
        // m_loop is set before m_ready, so after a successful constructor it is set; quitting it
        // lets serve clean up and the join return before the daemon is ended.
        if (m_loop != nullptr)
            g_main_loop_quit(m_loop);
        if (m_thread.joinable())
            m_thread.join();
        if (m_daemon > 0) {
            ::kill(m_daemon, SIGTERM);
            ::waitpid(m_daemon, nullptr, 0);
        }
    }

    void set_markup(bool markup)
    {
        std::lock_guard lock(m_mutex);
        m_markup = markup;
    }

    // The body of the next notification, once it arrived.
    std::string next_body()
    {
        std::unique_lock lock(m_mutex);
        // Waits up to twenty seconds; on timeout the expectation fails and an empty string is
        // returned.
        EXPECT_TRUE(m_changed.wait_for(lock, std::chrono::seconds(20), [this] { return !m_bodies.empty(); }));
        if (m_bodies.empty())
            return {};
        auto body = m_bodies.front();
        m_bodies.erase(m_bodies.begin());
        return body;
    }

private:
    // Runs on the serve thread. Every method other than the two queries is taken as Notify: its
    // body is stored, the waiting test thread woken, and the call answered with id 1.
    static void on_call(GDBusConnection*, gchar const*, gchar const*, gchar const*, gchar const* method, GVariant* parameters,
        GDBusMethodInvocation* invocation, gpointer data)
    {
        auto* self = static_cast<NotificationServer*>(data);
        std::lock_guard lock(self->m_mutex);
        if (g_strcmp0(method, "GetServerInformation") == 0) {
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(ssss)", "test", "veskaro", "1.0", "1.2"));
        } else if (g_strcmp0(method, "GetCapabilities") == 0) {
            gchar const* with_markup[] = { "body", "body-markup", nullptr };
            gchar const* plain[] = { "body", nullptr };
            // m_markup is read under the lock on each call, so the set_markup made before a notify
            // is what this answer reports.
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(^as)", self->m_markup ? with_markup : plain));
        } else {
            gchar const* body = nullptr;
            g_variant_get_child(parameters, 4, "&s", &body);
            self->m_bodies.emplace_back(body);
            self->m_changed.notify_all();
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", 1u));
        }
    }

    void serve(std::string const& address)
    {
        GMainContext* context = g_main_context_new();
        // Made the thread's default context so the connection and its object dispatch on this
        // thread's loop.
        g_main_context_push_thread_default(context);
        GDBusConnection* connection = g_dbus_connection_new_for_address_sync(address.c_str(),
            GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION), nullptr, nullptr,
            nullptr);
        GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(service_interface, nullptr);
        static GDBusInterfaceVTable const vtable { on_call, nullptr, nullptr, {} };
        g_dbus_connection_register_object(connection, "/org/freedesktop/Notifications", info->interfaces[0], &vtable, this, nullptr, nullptr);
        // Asks for the name synchronously, so it is owned before m_ready is set; the reply itself
        // is only released.
        GVariant* owned = g_dbus_connection_call_sync(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
            "RequestName", g_variant_new("(su)", "org.freedesktop.Notifications", 4u), nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
        if (owned != nullptr)
            g_variant_unref(owned);
        m_loop = g_main_loop_new(context, FALSE);
        {
            std::lock_guard lock(m_mutex);
            m_ready = true;
            m_changed.notify_all();
        }
        // Runs until the destructor quits the loop; the cleanup after it releases in the reverse
        // order of creation.
        g_main_loop_run(m_loop);
        g_main_loop_unref(m_loop);
        g_dbus_node_info_unref(info);
        g_object_unref(connection);
        g_main_context_pop_thread_default(context);
        g_main_context_unref(context);
    }

    GPid m_daemon = 0;
    std::thread m_thread;
    GMainLoop* m_loop = nullptr;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_ready = false;
    bool m_markup = true;
    std::vector<std::string> m_bodies;
};

}

// A server that reads bodies as plain text would show the escapes themselves.
TEST(Notifier, EscapesTheBodyOnlyForAServerThatReadsMarkup)
{
    NotificationServer server;
    mark_main_thread();
    LibnotifyNotifier notifier("Veskaro");
    struct Case {
        bool markup;
        char const* body;
        char const* shown;
    };
    // With markup every special character, the apostrophe included, becomes an entity; without it
    // the body passes unchanged.
    Case const cases[] = {
        { true, "Veskaro's <b>window</b> & tray", "Veskaro&apos;s &lt;b&gt;window&lt;/b&gt; &amp; tray" },
        { false, "Veskaro's <b>window</b> & tray", "Veskaro's <b>window</b> & tray" },
    };
    for (auto const& c : cases) {
        server.set_markup(c.markup);
        notifier.notify("Veskaro", c.body);
        EXPECT_EQ(server.next_body(), c.shown) << (c.markup ? "with markup" : "without");
    }
}
