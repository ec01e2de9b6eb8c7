#include "platform/single_instance.hpp"

#include <cerrno>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <nlohmann/json.hpp>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/paths.hpp"

namespace veskaro::platform {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t max_message = 256 * 1024;

std::string system_text(int error)
{
    return std::strerror(error);
}

std::optional<sockaddr_un> socket_address(fs::path const& path)
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    auto text = path.string();
    if (text.size() >= sizeof(address.sun_path))
        return std::nullopt;
    std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
    return address;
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

bool write_all(int fd, std::string_view data)
{
    while (!data.empty()) {
        auto written = send(fd, data.data(), data.size(), MSG_NOSIGNAL);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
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

std::expected<int, std::string> listen_on(fs::path const& path)
{
    auto address = socket_address(path);
    if (!address)
        return std::unexpected("the socket path is too long: " + path.string());
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return std::unexpected("can't create a socket: " + system_text(errno));
    unlink(path.c_str()); // left behind by a program that ended without cleaning up; we hold the lock
    if (bind(fd, reinterpret_cast<sockaddr const*>(&*address), sizeof(*address)) != 0 || listen(fd, 8) != 0) {
        auto text = "can't listen on " + path.string() + ": " + system_text(errno);
        close(fd);
        return std::unexpected(text);
    }
    chmod(path.c_str(), 0600);
    return fd;
}

// One attempt to hand over: true when the running program acknowledged.
bool hand_over(fs::path const& path, std::string const& message, std::chrono::milliseconds timeout)
{
    auto address = socket_address(path);
    if (!address)
        return false;
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    bool done = false;
    if (connect(fd, reinterpret_cast<sockaddr const*>(&*address), sizeof(*address)) == 0 && peer_is_same_user(fd)) {
        set_timeout(fd, timeout);
        done = write_all(fd, message) && read_line(fd) == "ok";
    }
    close(fd);
    return done;
}

}

SingleInstance::SingleInstance(int lock_fd, int listen_fd, fs::path socket)
    : m_lock_fd(lock_fd)
    , m_listen_fd(listen_fd)
    , m_socket(std::move(socket))
{
}

SingleInstance::~SingleInstance()
{
    close(m_listen_fd);
    unlink(m_socket.c_str());
    close(m_lock_fd); // releases the lock
}

std::optional<Handover> SingleInstance::receive()
{
    int fd = accept4(m_listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::optional<Handover> handover;
    if (peer_is_same_user(fd)) {
        set_timeout(fd, std::chrono::seconds(2));
        if (auto line = read_line(fd)) {
            auto message = nlohmann::json::parse(*line, nullptr, false);
            if (message.is_object() && message.contains("arguments") && message["arguments"].is_array()) {
                Handover received;
                for (auto const& argument : message["arguments"])
                    if (argument.is_string())
                        received.arguments.push_back(argument.get<std::string>());
                if (auto it = message.find("cwd"); it != message.end() && it->is_string())
                    received.working_folder = it->get<std::string>();
                if (write_all(fd, "ok\n"))
                    handover = std::move(received);
            }
        }
    }
    close(fd);
    return handover;
}

std::expected<InstanceClaim, std::string> claim_instance(fs::path const& folder, Handover const& mine, std::chrono::milliseconds patience)
{
    std::error_code error;
    fs::create_directories(folder, error);
    if (error)
        return std::unexpected("can't create " + folder.string() + ": " + error.message());
    auto name = std::string(app_identifier);
    auto lock_path = folder / (name + ".lock");
    auto socket_path = folder / (name + ".socket");

    nlohmann::json message { { "arguments", mine.arguments }, { "cwd", mine.working_folder } };
    auto text = message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";

    auto deadline = std::chrono::steady_clock::now() + patience;
    while (true) {
        int lock_fd = open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (lock_fd < 0)
            return std::unexpected("can't open " + lock_path.string() + ": " + system_text(errno));
        if (flock(lock_fd, LOCK_EX | LOCK_NB) == 0) {
            auto listening = listen_on(socket_path);
            if (!listening) {
                close(lock_fd);
                return std::unexpected(listening.error());
            }
            return InstanceClaim { std::make_unique<SingleInstance>(lock_fd, *listening, socket_path) };
        }
        close(lock_fd);
        // Another process holds the lock; it may not be listening yet, so try again for a while.
        if (hand_over(socket_path, text, patience))
            return InstanceClaim {};
        if (std::chrono::steady_clock::now() >= deadline)
            return std::unexpected("Veskaro is already running but did not answer");
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

}
