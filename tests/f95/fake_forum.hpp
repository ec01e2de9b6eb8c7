#pragma once

// A fake F95zone on 127.0.0.1 (a free port), one that never answers, and a helper that runs one
// forum coroutine to its end.

#include "core/f95/client.hpp"

#include <httplib.h>

#include <asio/buffer.hpp>
#include <asio/co_spawn.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/use_future.hpp>

#include <array>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace veskaro {

// Readable failures in assertions on forum errors.
inline void PrintTo(F95Error const& error, std::ostream* out)
{
    *out << describe_f95_error(error);
}

}

namespace veskaro::testing {

using Clock = std::chrono::steady_clock;

// One request as the fake forum saw it.
struct SeenRequest {
    std::string target; // path and query, as sent
    std::string user_agent;
    Clock::time_point start;
    Clock::time_point end; // when the handler returned
};

class FakeForum {
public:
    using Handler = std::function<void(httplib::Request const&, httplib::Response&)>;

    explicit FakeForum(Handler handler)
        : m_handler(std::move(handler))
    {
        m_server.Get(".*", [this](httplib::Request const& request, httplib::Response& response) {
            SeenRequest seen { request.target, request.get_header_value("User-Agent"), Clock::now(), {} };
            m_handler(request, response);
            seen.end = Clock::now();
            std::lock_guard guard(m_mutex);
            m_seen.push_back(std::move(seen));
        });
        // Without it an answer written in two parts waits for the client's delayed acknowledgement
        // (tens of milliseconds), which a forum that should answer at once must not add.
        m_server.set_tcp_nodelay(true);
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        // stop() does nothing until the server runs, so a forum stopped at once would hang.
        while (!m_server.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    ~FakeForum()
    {
        m_server.stop();
        m_thread.join();
    }

    [[nodiscard]] std::string base() const { return "http://127.0.0.1:" + std::to_string(m_port); }
    [[nodiscard]] int port() const { return m_port; }

    [[nodiscard]] std::vector<SeenRequest> seen() const
    {
        std::lock_guard guard(m_mutex);
        return m_seen;
    }

    [[nodiscard]] std::vector<std::string> targets() const
    {
        std::vector<std::string> targets;
        for (auto const& request : seen())
            targets.push_back(request.target);
        return targets;
    }

private:
    Handler m_handler;
    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::vector<SeenRequest> m_seen;
};

// A forum that takes one request and never answers it, noting when the client hangs up.
class SilentForum {
public:
    SilentForum()
    {
        m_acceptor.async_accept([this](std::error_code error, asio::ip::tcp::socket socket) {
            if (!error) {
                m_socket = std::move(socket);
                read();
            }
        });
        m_thread = std::thread([this] { m_context.run(); });
    }

    ~SilentForum()
    {
        m_context.stop();
        m_thread.join();
    }

    [[nodiscard]] std::string base() const { return "http://127.0.0.1:" + std::to_string(m_acceptor.local_endpoint().port()); }

    // Whether the whole request head arrived within the limit.
    [[nodiscard]] bool wait_for_request(Clock::duration limit)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, limit, [this] { return m_received.find("\r\n\r\n") != std::string::npos; });
    }

    // When the client closed the connection, if it did within the limit.
    [[nodiscard]] std::optional<Clock::time_point> wait_for_hang_up(Clock::duration limit)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait_for(lock, limit, [this] { return m_hung_up.has_value(); });
        return m_hung_up;
    }

private:
    void read()
    {
        m_socket.async_read_some(asio::buffer(m_buffer), [this](std::error_code error, std::size_t bytes) {
            {
                std::lock_guard lock(m_mutex);
                if (error)
                    m_hung_up = Clock::now();
                else
                    m_received.append(m_buffer.data(), bytes);
            }
            m_changed.notify_all();
            if (!error)
                read();
        });
    }

    asio::io_context m_context;
    asio::ip::tcp::acceptor m_acceptor { m_context, { asio::ip::make_address("127.0.0.1"), 0 } };
    asio::ip::tcp::socket m_socket { m_context };
    std::array<char, 4096> m_buffer {};
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::string m_received;                  // guarded by m_mutex
    std::optional<Clock::time_point> m_hung_up; // guarded by m_mutex
    std::thread m_thread;
};

// A configuration aimed at the fake forum, with a short gap so tests run quickly.
inline F95Config test_config(FakeForum const& forum, std::chrono::milliseconds gap = std::chrono::milliseconds(50))
{
    F95Config config;
    config.base = forum.base();
    config.request_gap = gap;
    config.timeout = std::chrono::milliseconds(5'000);
    config.allow_http = true;
    return config;
}

inline std::unique_ptr<F95Client> make_client(F95Config config)
{
    auto client = F95Client::create(std::move(config));
    if (!client)
        throw std::runtime_error(describe_f95_error(client.error()));
    return std::move(*client);
}

// The thread ids of a version-checker request's "threads" value ("1,2,3").
inline std::vector<std::int64_t> requested_thread_ids(std::string const& threads)
{
    std::vector<std::int64_t> ids;
    std::size_t start = 0;
    while (start < threads.size()) {
        auto end = threads.find(',', start);
        if (end == std::string::npos)
            end = threads.size();
        ids.push_back(std::stoll(threads.substr(start, end - start)));
        start = end + 1;
    }
    return ids;
}

// Runs one coroutine on a fresh runtime and answers its result.
template<typename T>
T run(asio::awaitable<T> task)
{
    asio::io_context context;
    auto future = asio::co_spawn(context, std::move(task), asio::use_future);
    context.run();
    return future.get();
}

}
