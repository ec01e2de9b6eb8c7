#include "platform/single_instance.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstddef>
#include <cstring>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <nlohmann/json.hpp>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/file_write.hpp"
#include "platform/paths.hpp"

#include <base/descriptor_io.hpp>
#include <base/small_file.hpp>

namespace veskaro::platform {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t max_message = 256 * 1024;

std::string system_text(int error)
{
    return std::strerror(error);
}

// An abstract socket address: it needs no file, so any data folder will do (one on a file system
// without sockets, or one whose path is longer than a socket path may be), and none is left behind.
// The name fills the whole address, padded with zeros, as libuv's clients (Node among them) send it.
struct SocketAddress {
    sockaddr_un address {};
    socklen_t length = 0;
};

SocketAddress socket_address(std::string const& name)
{
    SocketAddress socket;
    socket.address.sun_family = AF_UNIX;
    auto const size = std::min(name.size(), sizeof(socket.address.sun_path) - 1);
    std::memcpy(socket.address.sun_path + 1, name.data(), size);
    socket.length = static_cast<socklen_t>(sizeof(socket.address));
    return socket;
}

// The socket of the program that holds one lock file: named by the user and by the file's device
// and inode, so every path that leads to the folder (a symlink, a relative path) meets on it.
std::string socket_name_of(struct stat const& lock)
{
    return std::string(app_identifier) + "/" + std::to_string(getuid()) + "/" + std::to_string(lock.st_dev) + "-"
        + std::to_string(lock.st_ino);
}

bool peer_is_same_user(int fd)
{
    ucred credentials {};
    socklen_t size = sizeof(credentials);
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0)
        return false;
    return credentials.uid == getuid();
}

void set_timeout(int fd, std::chrono::milliseconds timeout)
{
    timeval value {};
    value.tv_sec = static_cast<time_t>(timeout.count() / 1000);
    value.tv_usec = static_cast<suseconds_t>((timeout.count() % 1000) * 1000);
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &value, sizeof(value));
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &value, sizeof(value));
}

// Reads up to the first newline; none on a time-out, an error or an oversized message.
std::optional<std::string> read_line(int fd)
{
    std::string line;
    char buffer[4096];
    while (line.find('\n') == std::string::npos) {
        auto got = recv(fd, buffer, sizeof(buffer), 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0 || line.size() + static_cast<std::size_t>(got) > max_message)
            return std::nullopt;
        line.append(buffer, static_cast<std::size_t>(got));
    }
    return line.substr(0, line.find('\n'));
}

// The handover of a second start, {"arguments": [text...], "cwd": text}; none when malformed.
std::optional<Handover> parse_handover(std::string const& line)
{
    auto message = nlohmann::json::parse(line, nullptr, false);
    if (!message.is_object() || !message.contains("arguments") || !message["arguments"].is_array())
        return std::nullopt;
    Handover received;
    for (auto const& argument : message["arguments"])
        if (argument.is_string())
            received.arguments.push_back(argument.get<std::string>());
    if (auto it = message.find("cwd"); it != message.end() && it->is_string())
        received.working_folder = it->get<std::string>();
    return received;
}

std::expected<int, std::string> listen_on(std::string const& name)
{
    auto const socket_name = socket_address(name);
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return std::unexpected("can't create a socket: " + system_text(errno));
    if (bind(fd, reinterpret_cast<sockaddr const*>(&socket_name.address), socket_name.length) != 0 || listen(fd, 8) != 0) {
        auto text = "can't listen for second starts: " + system_text(errno);
        close(fd);
        return std::unexpected(text);
    }
    return fd;
}

// What one attempt to hand over met.
enum class Answer : std::uint8_t {
    Acknowledged,
    NobodyListens, // the holder of the lock has closed its socket (it is ending) or not opened it yet
    Silent,        // a connection, but no acknowledgement in time
};

Answer hand_over(std::string const& name, std::string const& message, std::chrono::milliseconds timeout)
{
    auto const address = socket_address(name);
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return Answer::Silent;
    // Before connecting: with the holder's backlog full, the connect waits too.
    set_timeout(fd, timeout);
    auto answer = Answer::Silent;
    if (connect(fd, reinterpret_cast<sockaddr const*>(&address.address), address.length) != 0) {
        if (errno == ECONNREFUSED)
            answer = Answer::NobodyListens;
    } else if (peer_is_same_user(fd) && send_all(fd, message) && read_line(fd) == "ok") {
        answer = Answer::Acknowledged;
    }
    close(fd);
    return answer;
}

}

// Reads the connections of second starts with poll() on one thread: each connection has its own
// deadline, and at most `limits.connections` are read at once.
class SingleInstance::Listener {
public:
    Listener(int listen_fd, std::function<void(Handover)> on_handover, HandoverLimits limits)
        : m_listen_fd(listen_fd)
        , m_wake_fd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
        , m_on_handover(std::move(on_handover))
        , m_limits(limits)
        , m_thread([this] { run(); })
    {
    }
    ~Listener()
    {
        std::uint64_t one = 1;
        (void)!write(m_wake_fd, &one, sizeof(one));
        m_thread.join();
        close(m_wake_fd);
    }
    Listener(Listener const&) = delete;
    Listener& operator=(Listener const&) = delete;

private:
    struct Connection {
        int fd;
        std::chrono::steady_clock::time_point deadline;
        std::string received;
    };

    void run()
    {
        std::vector<Connection> open;
        std::vector<pollfd> watched;
        for (;;) {
            bool const room = open.size() < m_limits.connections;
            watched.assign({ { m_wake_fd, POLLIN, 0 }, { room ? m_listen_fd : -1, POLLIN, 0 } });
            for (auto const& connection : open)
                watched.push_back({ connection.fd, POLLIN, 0 });
            if (poll(watched.data(), watched.size(), wait_ms(open)) < 0 && errno != EINTR)
                break;
            if (watched[0].revents != 0)
                break;
            auto const now = std::chrono::steady_clock::now();
            for (std::size_t i = 0; i < open.size(); ++i) {
                bool done = watched[i + 2].revents != 0 ? read_from(open[i]) : now >= open[i].deadline;
                if (done)
                    close(std::exchange(open[i].fd, -1));
            }
            std::erase_if(open, [](Connection const& connection) { return connection.fd < 0; });
            if (watched[1].revents != 0)
                accept_waiting(open);
        }
        for (auto const& connection : open)
            close(connection.fd);
    }

    // Milliseconds until the nearest deadline, rounded up; -1 (no limit) without connections.
    static int wait_ms(std::vector<Connection> const& open)
    {
        if (open.empty())
            return -1;
        auto nearest = std::ranges::min(open, {}, &Connection::deadline).deadline;
        auto left = std::chrono::ceil<std::chrono::milliseconds>(nearest - std::chrono::steady_clock::now());
        return static_cast<int>(std::max<std::int64_t>(left.count(), 0));
    }

    void accept_waiting(std::vector<Connection>& open)
    {
        while (open.size() < m_limits.connections) {
            int fd = accept4(m_listen_fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (fd < 0)
                return;
            if (!peer_is_same_user(fd)) {
                close(fd);
                continue;
            }
            open.push_back({ fd, std::chrono::steady_clock::now() + m_limits.deadline, {} });
        }
    }

    // Reads what arrived; true when the connection is finished with (answered, ended or refused).
    bool read_from(Connection& connection)
    {
        char buffer[4096];
        auto got = recv(connection.fd, buffer, sizeof(buffer), 0);
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            return std::chrono::steady_clock::now() >= connection.deadline;
        if (got <= 0 || connection.received.size() + static_cast<std::size_t>(got) > max_message)
            return true;
        connection.received.append(buffer, static_cast<std::size_t>(got));
        auto end = connection.received.find('\n');
        if (end == std::string::npos)
            return std::chrono::steady_clock::now() >= connection.deadline;
        // The answer is three bytes into an empty socket buffer: it never has to wait.
        auto handover = parse_handover(connection.received.substr(0, end));
        if (handover && send_all(connection.fd, "ok\n"))
            m_on_handover(std::move(*handover));
        return true;
    }

    int m_listen_fd;
    int m_wake_fd;
    std::function<void(Handover)> m_on_handover;
    HandoverLimits m_limits;
    std::thread m_thread;
};

SingleInstance::SingleInstance(fs::path folder, int lock_fd, int listen_fd)
    : m_folder(std::move(folder))
    , m_lock_fd(lock_fd)
    , m_listen_fd(listen_fd)
{
}

SingleInstance::~SingleInstance()
{
    stop_listening();
    set_finishing({});
    close(m_lock_fd); // releases the lock
}

void SingleInstance::listen(std::function<void(Handover)> on_handover, HandoverLimits limits)
{
    m_listener.reset();
    if (m_listen_fd >= 0)
        m_listener = std::make_unique<Listener>(m_listen_fd, std::move(on_handover), limits);
}

void SingleInstance::stop_listening()
{
    m_listener.reset();
    // Closing the socket also resets the connections still waiting in its backlog: their starts
    // learn at once that this program takes no handover, rather than when their patience ends.
    if (m_listen_fd >= 0)
        close(std::exchange(m_listen_fd, -1));
}

void SingleInstance::set_finishing(std::string const& what)
{
    auto const note = m_folder / instance_finishing_name;
    // Only a start that waits reads it, and it can do without: a failure here goes unsaid.
    if (what.empty()) {
        std::error_code ignored;
        fs::remove(note, ignored);
        remove_unfinished_write(note);
    } else {
        (void)write_file_durably(note, what + "\n");
    }
}

std::optional<std::string> read_finishing_note(fs::path const& folder)
{
    constexpr std::size_t longest = 80;
    auto text = read_small_file(folder / instance_finishing_name, longest + 1);
    if (!text)
        return std::nullopt;
    if (text->ends_with('\n'))
        text->pop_back();
    auto const printable = [](char c) { return c >= ' ' && c <= '~'; };
    if (text->empty() || text->size() > longest || !std::ranges::all_of(*text, printable))
        return std::nullopt;
    return text;
}

std::optional<std::string> instance_socket_name(fs::path const& folder)
{
    struct stat lock {};
    if (stat((folder / instance_lock_name).c_str(), &lock) != 0)
        return std::nullopt;
    return socket_name_of(lock);
}

std::expected<InstanceClaim, std::string> claim_instance(fs::path const& folder, Handover const& mine, ClaimPatience patience, ClaimWatch* watch)
{
    std::error_code error;
    fs::create_directories(folder, error);
    if (error)
        return std::unexpected("can't create " + folder.string() + ": " + error.message());
    auto lock_path = folder / instance_lock_name;

    nlohmann::json message { { "arguments", mine.arguments }, { "cwd", mine.working_folder } };
    auto text = message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";

    auto deadline = std::chrono::steady_clock::now() + patience.total;
    while (true) {
        if (watch != nullptr && watch->stop)
            return InstanceClaim { .stopped = true };
        int lock_fd = open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (lock_fd < 0)
            return std::unexpected("can't open " + lock_path.string() + ": " + system_text(errno));
        struct stat lock {};
        if (fstat(lock_fd, &lock) != 0) {
            auto failure = "can't read " + lock_path.string() + ": " + system_text(errno);
            close(lock_fd);
            return std::unexpected(failure);
        }
        auto const name = socket_name_of(lock);
        if (flock(lock_fd, LOCK_EX | LOCK_NB) == 0) {
            auto listening = listen_on(name);
            if (!listening) {
                close(lock_fd);
                return std::unexpected(listening.error());
            }
            auto first = std::make_unique<SingleInstance>(folder, lock_fd, *listening);
            // A note of a run that was killed on its way out is not this run's.
            first->set_finishing({});
            return InstanceClaim { std::move(first) };
        }
        close(lock_fd);
        auto const left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        auto const answer = hand_over(name, text, std::clamp(left, std::chrono::milliseconds(1), patience.answer));
        if (answer == Answer::Acknowledged)
            return InstanceClaim {};
        if (watch != nullptr)
            watch->waiting_for_end = answer == Answer::NobodyListens;
        // The holder took no handover. Nobody listening means it is ending and lets go of the lock
        // when it has: however long a restore it finishes takes, this start must not be lost, and
        // the patience starts again for whichever program holds the lock next. A holder that
        // listens but doesn't answer may be starting and answer in a moment.
        if (answer == Answer::NobodyListens)
            deadline = std::chrono::steady_clock::now() + patience.total;
        else if (std::chrono::steady_clock::now() >= deadline)
            return std::unexpected(instance_silent_text);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

}
