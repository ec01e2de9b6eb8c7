#pragma once

// One running program per user: a lock file plus a Unix socket in one folder. The first start
// holds the lock and listens; a later start connects, hands over its arguments and working
// folder, waits for the acknowledgement and ends. Connections from another user are refused on
// both sides (SO_PEERCRED).

#include <chrono>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace veskaro::platform {

struct Handover {
    std::vector<std::string> arguments;
    std::string working_folder;
};

class SingleInstance {
public:
    // Owns the held lock and the listening socket (made by claim_instance).
    SingleInstance(int lock_fd, int listen_fd, std::filesystem::path socket);
    ~SingleInstance();
    SingleInstance(SingleInstance const&) = delete;
    SingleInstance& operator=(SingleInstance const&) = delete;

    // The descriptor to watch for a second start (non-blocking, readable when one connects).
    int listen_fd() const { return m_listen_fd; }

    // Takes one waiting connection and answers it; none when nothing valid came (no
    // connection, another user, a malformed or too slow message).
    std::optional<Handover> receive();

private:
    int m_lock_fd;
    int m_listen_fd;
    std::filesystem::path m_socket;
};

// The outcome of a start: this process is the first (`first` set), or it handed over.
struct InstanceClaim {
    std::unique_ptr<SingleInstance> first;
    bool handed_over() const { return first == nullptr; }
};

// Claims the folder for this process or hands `mine` over to the process that holds it. Fails
// when the folder cannot be used or the running program does not answer within `patience`.
std::expected<InstanceClaim, std::string> claim_instance(
    std::filesystem::path const& folder, Handover const& mine, std::chrono::milliseconds patience = std::chrono::seconds(5));

}
