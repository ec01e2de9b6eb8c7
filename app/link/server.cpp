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
#include <asio/write.hpp>

#include <algorithm>
#include <array>
#include <atomic>
#include <expected>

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
    // Waited on while every connection slot is taken; cancelled when one frees up or on abort.
    asio::steady_timer slot_freed;
    std::size_t active = 0;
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

// The route runs on a blocking worker: adding a game waits on the forum, and the library lock may
// be held by a long import; neither may hold up the runtime's few threads.
asio::awaitable<LinkResponse> run_route(App& app, LinkRequest const& request)
{
    co_return route_link_request(app, request.path, request.body);
}

asio::awaitable<std::expected<void, std::string>> handle_link_connection(tcp::socket& socket, App& app)
{
    auto const& options = app.link.options;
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
    if (progress == LinkRequestReader::Progress::Dropped)
        co_return std::expected<void, std::string> {};

    LinkResponse response;
    if (progress == LinkRequestReader::Progress::Refused)
        response = link_error_response(reader.refusal().status, reader.refusal().text);
    else
        response = co_await asio::co_spawn(app.runtime.blocking_executor(), run_route(app, reader.request()), asio::use_awaitable);
    co_return co_await write_link_response(socket, timer, response, Clock::now() + options.request_deadline);
}

void release_slot(std::shared_ptr<Listener> const& listener)
{
    asio::post(listener->strand, [listener] {
        --listener->active;
        listener->slot_freed.cancel();
    });
}

asio::awaitable<void> link_connection_task(tcp::socket socket, std::shared_ptr<Listener> listener)
{
    // A connection's failure is its own: it is closed, and nothing is recorded.
    try {
        (void)co_await handle_link_connection(socket, listener->app);
    } catch (...) {
    }
    std::error_code ignored;
    socket.close(ignored);
    release_slot(listener);
}

asio::awaitable<void> wait_for_slot(Listener& listener)
{
    while (!listener.aborted && listener.active >= listener.app.link.options.max_connections) {
        listener.slot_freed.expires_at(Clock::time_point::max());
        std::error_code ignored;
        co_await listener.slot_freed.async_wait(ignore_error(ignored));
    }
}

asio::awaitable<void> accept_connections(std::shared_ptr<Listener> listener)
{
    auto& app = listener->app;
    while (true) {
        co_await wait_for_slot(*listener);
        if (listener->aborted)
            co_return;
        std::error_code error;
        auto socket = co_await listener->acceptor.async_accept(asio::make_strand(app.runtime.task_executor()), ignore_error(error));
        if (listener->aborted)
            co_return;
        if (error) {
            asio::steady_timer pause(listener->strand, ACCEPT_RETRY_PAUSE);
            co_await pause.async_wait(ignore_error(error));
            continue;
        }
        ++listener->active;
        auto executor = socket.get_executor();
        asio::co_spawn(executor, link_connection_task(std::move(socket), listener), asio::detached);
    }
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
