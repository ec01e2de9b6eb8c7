#pragma once

// The browser-link server: HTTP/1.1 on the loopback interface, one request per connection. The
// listener is one task on the runtime and every accepted connection a cheap coroutine of its own,
// bound by time (a deadline for each read and one for the whole request) rather than by a small
// count; at the cap, the oldest connection still reading its request makes room for a new one.
// A request is read by `LinkRequestReader`; adding a thread runs in the connection's coroutine,
// the routes that only read run on the listener's own threads, so they never wait behind adds.
// The answer goes back with the connection's sending side shut. Nothing is logged: a connection
// that fails is closed without a word.

#include "app/app.hpp"

#include <memory>

namespace veskaro {

// The handle of one server task.
class LinkTask {
public:
    struct Listener;
    explicit LinkTask(std::shared_ptr<Listener> listener);

    // Whether the task has ended (its bind failed, or it was aborted).
    [[nodiscard]] bool finished() const;

    // Stops listening and lets go of the port as soon as the listener's next step runs.
    // Connections already accepted finish their requests.
    void abort();

private:
    std::shared_ptr<Listener> m_listener;
};

// Starts the server task on the runtime with the port and deadlines of the link's options, and
// answers its handle. The bind's outcome is recorded with `set_link_error`. The handle must not
// outlive the runtime.
[[nodiscard]] std::shared_ptr<LinkTask> serve_browser_link(App& app);

}
