#pragma once

// A shell whose browser link listens on a free loopback port, and a raw-socket client that sends
// exactly the bytes a test gives and reads everything the server answers.

#include "app_fakes.hpp"

#include "app/link/link_state.hpp"
#include "app/link/server.hpp"

#include <core/store/store.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <string_view>
#include <thread>

namespace veskaro::testing {

// A connected loopback socket, closed at the end.
class RawClient {
public:
    explicit RawClient(std::uint16_t port)
        : m_fd(::socket(AF_INET, SOCK_STREAM, 0))
    {
        timeval timeout { .tv_sec = 15, .tv_usec = 0 };
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        auto address = loopback(port);
        m_connected = ::connect(m_fd, reinterpret_cast<sockaddr const*>(&address), sizeof address) == 0;
    }
    ~RawClient() { ::close(m_fd); }
    RawClient(RawClient const&) = delete;
    RawClient& operator=(RawClient const&) = delete;

    [[nodiscard]] bool connected() const { return m_connected; }

    void send(std::string_view bytes)
    {
        while (!bytes.empty()) {
            auto sent = ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (sent <= 0)
                return;
            bytes.remove_prefix(static_cast<std::size_t>(sent));
        }
    }
    void shut_sending() { ::shutdown(m_fd, SHUT_WR); }

    // Whether the server has closed the connection, without waiting for it.
    [[nodiscard]] bool closed_by_peer() const
    {
        char byte = 0;
        return ::recv(m_fd, &byte, 1, MSG_DONTWAIT | MSG_PEEK) == 0;
    }

    // Everything until the server closes its side (or the receive time-out of 15 seconds).
    std::string read_all()
    {
        std::string received;
        char buffer[4096];
        while (true) {
            auto got = ::recv(m_fd, buffer, sizeof buffer, 0);
            if (got <= 0)
                return received;
            received.append(buffer, static_cast<std::size_t>(got));
        }
    }

    static sockaddr_in loopback(std::uint16_t port)
    {
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return address;
    }

private:
    int m_fd;
    bool m_connected = false;
};

// A loopback port nobody listens on right now.
inline std::uint16_t free_port()
{
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    auto address = RawClient::loopback(0);
    ::bind(fd, reinterpret_cast<sockaddr const*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

// Holds a loopback port with a listening socket of its own, as another program would.
class PortHolder {
public:
    explicit PortHolder(std::uint16_t port)
        : m_fd(::socket(AF_INET, SOCK_STREAM, 0))
    {
        auto address = RawClient::loopback(port);
        m_holding = ::bind(m_fd, reinterpret_cast<sockaddr const*>(&address), sizeof address) == 0 && ::listen(m_fd, 1) == 0;
    }
    ~PortHolder() { ::close(m_fd); }
    [[nodiscard]] bool holding() const { return m_holding; }

private:
    int m_fd;
    bool m_holding = false;
};

// Whether a connection to the port is accepted.
inline bool port_answers(std::uint16_t port)
{
    RawClient client(port);
    return client.connected();
}

// A request of the extension's usual form for that path and body.
inline std::string link_request(std::uint16_t port, std::string_view path, std::string_view body = "{}")
{
    return "POST " + std::string(path) + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port)
        + "\r\nOrigin: moz-extension://abc\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n"
        + std::string(body);
}

// The answer's bytes split into the status line, the header block and the body.
struct RawAnswer {
    std::string status_line;
    std::string headers;
    std::string body;
};

inline RawAnswer split_answer(std::string const& raw)
{
    auto const line_end = raw.find("\r\n");
    auto const head_end = raw.find("\r\n\r\n");
    if (line_end == std::string::npos || head_end == std::string::npos)
        return { raw, {}, {} };
    return { raw.substr(0, line_end), raw.substr(line_end + 2, head_end - line_end), raw.substr(head_end + 4) };
}

// A shell set up with the browser link on a free port and a resource folder of the test's own.
class LinkShellTest : public ::testing::Test {
protected:
    // Subclasses adjust the options before set-up.
    virtual void adjust(LinkOptions&) { }
    virtual void adjust_setup(SetupOptions&) { }

    void SetUp() override
    {
        auto options = options_for(temp.path() / "data");
        options.link.port = port;
        options.link.resource_folder = temp.path() / "resources";
        options.link.add_by_link = [this](App&, std::string input) -> asio::awaitable<std::expected<AddResult, std::string>> {
            std::lock_guard lock(m_add_mutex);
            added_inputs.push_back(std::move(input));
            co_return add_answer;
        };
        adjust(options.link);
        adjust_setup(options);
        if (before_setup)
            before_setup();
        shell = std::make_unique<Shell>(std::move(options));
        auto set_up = shell->setup(fake.desktop);
        ASSERT_TRUE(set_up) << set_up.error();
        wait_for_listening();
    }

    void TearDown() override { shell.reset(); }

    App& app() { return *shell->app(); }

    // Waits until a server started at set-up accepts connections or has ended.
    void wait_for_listening()
    {
        auto task = app().link.task.with([](std::shared_ptr<LinkTask>& stored) { return stored; });
        for (int attempt = 0; attempt < 200 && task && !task->finished() && !port_answers(port); ++attempt)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

    std::string exchange(std::string_view request)
    {
        RawClient client(port);
        EXPECT_TRUE(client.connected());
        client.send(request);
        return client.read_all();
    }

    RawAnswer post(std::string_view path, std::string_view body = "{}") { return split_answer(exchange(link_request(port, path, body))); }

    platform::CommandResult call(std::string const& name, Json const& args = Json::object())
    {
        ReplyWaiter waiter;
        shell->on_command(name, args, waiter.reply());
        return waiter.get();
    }

    void seed_game(std::int64_t id, std::string title, std::string latest = "1.0", std::optional<std::string> installed = std::nullopt)
    {
        auto library = lock_library(app().state);
        ASSERT_TRUE(library);
        GameDetails details { .title = std::move(title), .latest_version = std::move(latest) };
        ASSERT_TRUE(insert_game(library->database(), id, details));
        if (installed) {
            ASSERT_TRUE(set_installed_version(library->database(), id, installed));
        }
    }

    std::uint16_t port = free_port();
    TempFolder temp;
    TestDesktop fake;
    std::function<void()> before_setup;
    std::expected<AddResult, std::string> add_answer = std::unexpected(std::string("not set"));
    std::vector<std::string> added_inputs;
    std::unique_ptr<Shell> shell;

private:
    std::mutex m_add_mutex;
};

}
