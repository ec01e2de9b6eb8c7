#include "app/link/server.hpp"

#include "app/link/link_state.hpp"
#include "app/link/request_reader.hpp"
#include "app/link/response.hpp"
#include "app/link/routes.hpp"

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/experimental/awaitable_operators.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/post.hpp>
#include <asio/redirect_error.hpp>
#include <asio/steady_timer.hpp>
#include <asio/strand.hpp>
#include <asio/use_awaitable.hpp>
#include <asio/thread_pool.hpp>
#include <asio/write.hpp>

#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <expected>
#include <map>
#include <memory>

namespace veskaro {

namespace {

using namespace asio::experimental::awaitable_operators;
using asio::ip::tcp;
using Clock = asio::steady_timer::clock_type;
using Strand = asio::strand<asio::thread_pool::executor_type>;

constexpr int LISTEN_BACKLOG = 128;
// A failing accept (out of descriptors, say) would otherwise be retried in a tight loop.
constexpr auto ACCEPT_RETRY_PAUSE = std::chrono::milliseconds(100);
// After the answer, what the peer still sends is read and dropped for this long at most: closing
// a socket with unread bytes resets the connection, and the peer could lose the answer with it.
constexpr auto LINGER = std::chrono::seconds(1);
constexpr std::size_t LINGER_BYTES = 64 * 1024;

auto ignore_error(std::error_code& error) { return asio::redirect_error(asio::use_awaitable, error); }

std::string bind_failure_text(std::uint16_t port, std::error_code const& error)
{
    return "Another program is using port " + std::to_string(port) + ", so the extension can't reach Veskaro (" + error.message() + ").";
}

}

// One accepted connection, as the listener keeps track of it. The socket lives on the
// connection's own strand; the listener only ever closes it there.
struct LinkConnection {
    explicit LinkConnection(tcp::socket accepted)
        : socket(std::move(accepted))
    {
    }

    tcp::socket socket;
    // Until its request has been read whole: only such a connection is dropped for a new one.
    std::atomic<bool> reading { true };
};

// The listener's state, shared by the server task, its handle and its connections. Everything but
// `finished` is touched only on `strand`.
struct LinkTask::Listener {
    explicit Listener(App& app)
        : app(app)
        , strand(asio::make_strand(app.runtime.task_executor()))
        , acceptor(strand)
        , slot_freed(strand)
    {
    }

    App& app;
    Strand strand;
    tcp::acceptor acceptor;
    // Waited on while every connection runs a route; cancelled when one ends or on abort.
    asio::steady_timer slot_freed;
    // The open connections by the order of their accept, oldest first.
    std::map<std::uint64_t, std::shared_ptr<LinkConnection>> connections;
    std::uint64_t next_serial = 0;
    bool aborted = false;
    std::atomic<bool> finished { false };
};

namespace {

using Listener = LinkTask::Listener;

std::expected<void, std::error_code> bind_and_listen(tcp::acceptor& acceptor, std::uint16_t port)
{
    std::error_code error;
    acceptor.open(tcp::v4(), error);
    // Without address reuse, the port stays blocked for a minute after any answered request
    // (closed connections linger in TIME_WAIT), and switching the link off and on fails. On Linux
    // this never lets a second listener share the port.
    if (!error)
        acceptor.set_option(tcp::acceptor::reuse_address(true), error);
    if (!error)
        acceptor.bind(tcp::endpoint(asio::ip::address_v4::loopback(), port), error);
    if (!error)
        acceptor.listen(LISTEN_BACKLOG, error);
    if (error) {
        std::error_code ignored;
        acceptor.close(ignored);
        return std::unexpected(error);
    }
    return {};
}

asio::awaitable<std::expected<std::size_t, std::string>> read_link_chunk(tcp::socket& socket, asio::steady_timer& timer,
    Clock::time_point deadline, std::array<char, LINK_READ_CHUNK>& chunk)
{
    timer.expires_at(deadline);
    std::error_code read_error;
    std::error_code timer_error;
    auto const outcome = co_await (socket.async_read_some(asio::buffer(chunk), ignore_error(read_error)) || timer.async_wait(ignore_error(timer_error)));
    if (outcome.index() == 1)
        co_return std::unexpected(std::string("slow client"));
    if (read_error == asio::error::eof)
        co_return 0;
    if (read_error)
        co_return std::unexpected(read_error.message());
    co_return std::get<0>(outcome);
}

// Reads and drops what the peer still sends, until it closes, the linger ends or enough came.
asio::awaitable<void> drain(tcp::socket& socket, asio::steady_timer& timer)
{
    auto const deadline = Clock::now() + LINGER;
    std::array<char, LINK_READ_CHUNK> chunk;
    std::size_t dropped = 0;
    while (dropped < LINGER_BYTES) {
        auto read = co_await read_link_chunk(socket, timer, deadline, chunk);
        if (!read || *read == 0)
            co_return;
        dropped += *read;
    }
}

asio::awaitable<std::expected<void, std::string>> write_link_response(tcp::socket& socket, asio::steady_timer& timer,
    LinkResponse const& response, Clock::time_point deadline)
{
    auto const body = link_body_text(response);
    auto const head = link_response_head(response.status, body.size());
    std::array const buffers { asio::buffer(head), asio::buffer(body) };
    timer.expires_at(deadline);
    std::error_code write_error;
    std::error_code timer_error;
    auto const outcome = co_await (asio::async_write(socket, buffers, ignore_error(write_error)) || timer.async_wait(ignore_error(timer_error)));
    if (outcome.index() == 1)
        co_return std::unexpected(std::string("slow client"));
    if (write_error)
        co_return std::unexpected(write_error.message());

    std::error_code shutdown_error;
    socket.shutdown(tcp::socket::shutdown_send, shutdown_error);
    if (shutdown_error && shutdown_error != asio::error::not_connected)
        co_return std::unexpected(shutdown_error.message());
    co_await drain(socket, timer);
    co_return std::expected<void, std::string> {};
}

// Each route is awaited in the connection's own task: the forum's answer to an add and the
// library lock that an import holds for long hold up no runtime thread.
asio::awaitable<LinkResponse> run_route(Listener& listener, LinkRequest const& request)
{
    auto& app = listener.app;
    if (is_add_route(request.path))
        co_return co_await add_link_route(app, request.body);
    co_return co_await route_link_read(app, request.path, request.body);
}

asio::awaitable<std::expected<void, std::string>> handle_link_connection(LinkConnection& connection, Listener& listener)
{
    auto& socket = connection.socket;
    auto const& options = listener.app.link.options;
    // The head deadline: the whole request must have come by then, however it trickles.
    auto const request_end = Clock::now() + options.request_deadline;
    asio::steady_timer timer(socket.get_executor());
    LinkRequestReader reader(options.port);
    std::array<char, LINK_READ_CHUNK> chunk;
    auto progress = reader.progress();
    while (progress == LinkRequestReader::Progress::NeedMore) {
        auto const deadline = std::min(Clock::now() + options.read_deadline, request_end);
        auto read = co_await read_link_chunk(socket, timer, deadline, chunk);
        if (!read)
            co_return std::unexpected(std::move(read).error());
        progress = *read == 0 ? reader.peer_closed() : reader.take(std::string_view(chunk.data(), *read));
    }
    connection.reading = false;
    if (progress == LinkRequestReader::Progress::Dropped)
        co_return std::expected<void, std::string> {};

    LinkResponse response;
    if (progress == LinkRequestReader::Progress::Refused)
        response = link_error_response(reader.refusal().status, reader.refusal().text);
    else
        response = co_await run_route(listener, reader.request());
    co_return co_await write_link_response(socket, timer, response, Clock::now() + options.request_deadline);
}

void forget_connection(std::shared_ptr<Listener> const& listener, std::uint64_t serial)
{
    asio::post(listener->strand, [listener, serial] {
        listener->connections.erase(serial);
        listener->slot_freed.cancel();
    });
}

asio::awaitable<void> link_connection_task(std::shared_ptr<LinkConnection> connection, std::uint64_t serial, std::shared_ptr<Listener> listener)
{
    // A connection's failure is its own: it is closed, and nothing is recorded.
    try {
        (void)co_await handle_link_connection(*connection, *listener);
    } catch (...) {
    }
    std::error_code ignored;
    connection->socket.close(ignored);
    forget_connection(listener, serial);
}

// Closes the oldest connection that is still reading its request, on its own strand; its task
// then ends at once. False when every connection runs a route.
bool drop_oldest_reading(Listener& listener)
{
    auto oldest = std::ranges::find_if(listener.connections, [](auto const& entry) { return entry.second->reading.load(); });
    if (oldest == listener.connections.end())
        return false;
    auto connection = std::move(oldest->second);
    listener.connections.erase(oldest);
    asio::post(connection->socket.get_executor(), [connection] {
        std::error_code ignored;
        connection->socket.close(ignored);
    });
    return true;
}

// Makes room for one more connection: drops the oldest one still reading, or waits until one ends.
asio::awaitable<void> wait_for_slot(Listener& listener)
{
    while (!listener.aborted && listener.connections.size() >= listener.app.link.options.max_connections) {
        if (drop_oldest_reading(listener))
            co_return;
        listener.slot_freed.expires_at(Clock::time_point::max());
        std::error_code ignored;
        co_await listener.slot_freed.async_wait(ignore_error(ignored));
    }
}

bool out_of_descriptors(std::error_code const& error)
{
    return error == std::errc::too_many_files_open || error == std::errc::too_many_files_open_in_system
        || error == std::errc::not_enough_memory || error == std::errc::no_buffer_space;
}

asio::awaitable<void> accept_connections(std::shared_ptr<Listener> listener)
{
    auto& app = listener->app;
    while (true) {
        std::error_code error;
        auto socket = co_await listener->acceptor.async_accept(asio::make_strand(app.runtime.task_executor()), ignore_error(error));
        if (listener->aborted)
            co_return;
        if (error) {
            // Out of descriptors, the oldest connection still reading gives its own up; the
            // pause lets its close run before the next accept.
            if (out_of_descriptors(error))
                (void)drop_oldest_reading(*listener);
            asio::steady_timer pause(listener->strand, ACCEPT_RETRY_PAUSE);
            co_await pause.async_wait(ignore_error(error));
            continue;
        }
        co_await wait_for_slot(*listener);
        if (listener->aborted)
            co_return;
        auto const serial = listener->next_serial++;
        auto connection = std::make_shared<LinkConnection>(std::move(socket));
        listener->connections.emplace(serial, connection);
        auto executor = connection->socket.get_executor();
        asio::co_spawn(executor, link_connection_task(std::move(connection), serial, listener), asio::detached);
    }
}

// Lets the server keep as many connections open as the system allows this user: the usual
// soft limit of 1,024 descriptors would end accepts before the connection cap is reached.
void raise_descriptor_limit()
{
    rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max)
        return;
    limit.rlim_cur = limit.rlim_max;
    (void)::setrlimit(RLIMIT_NOFILE, &limit);
}

asio::awaitable<void> serve(std::shared_ptr<Listener> listener)
{
    auto& app = listener->app;
    auto const port = app.link.options.port;
    if (listener->aborted)
        co_return;
    if (auto listening = bind_and_listen(listener->acceptor, port); !listening) {
        set_link_error(app, bind_failure_text(port, listening.error()));
        co_return;
    }
    set_link_error(app, std::nullopt);
    raise_descriptor_limit();
    co_await accept_connections(listener);
}

}

LinkTask::LinkTask(std::shared_ptr<Listener> listener)
    : m_listener(std::move(listener))
{
}

bool LinkTask::finished() const
{
    return m_listener->finished.load();
}

void LinkTask::abort()
{
    asio::post(m_listener->strand, [listener = m_listener] {
        listener->aborted = true;
        std::error_code ignored;
        listener->acceptor.close(ignored);
        listener->slot_freed.cancel();
    });
}

std::shared_ptr<LinkTask> serve_browser_link(App& app)
{
    auto listener = std::make_shared<Listener>(app);
    // Counted with the program's tasks; refused once the program is ending.
    if (!app.runtime.spawn_task(listener->strand, serve(listener), [listener] { listener->finished = true; }))
        listener->finished = true;
    return std::make_shared<LinkTask>(std::move(listener));
}

}
