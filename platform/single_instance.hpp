#pragma once

// One running program per data folder: a lock file in the folder plus an abstract Unix socket
// named after that file. The first start holds the lock and listens; a later start on the same
// folder connects, hands over its arguments and working folder, waits for the acknowledgement and
// ends, whatever its environment. Connections from another user are refused on both sides
// (SO_PEERCRED). A program that is ending closes its socket first and keeps the lock to its end:
// a start meanwhile finds the lock held with nobody listening, waits for the lock and runs. What
// the ending program still finishes (a restore of saves) lies in a small note beside the lock, so
// that such a start can say what it waits for.

#include <atomic>
#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace veskaro::platform {

struct Handover {
    std::vector<std::string> arguments;
    std::string working_folder;
};

// How the running program treats the connections of second starts.
struct HandoverLimits {
    // How long one connection may take to send its whole message.
    std::chrono::milliseconds deadline { std::chrono::seconds(1) };
    // How many connections are read at once; later ones wait in the socket's backlog.
    std::size_t connections { 8 };
};

class SingleInstance {
public:
    // Owns the held lock of `folder` and the listening socket (made by claim_instance).
    SingleInstance(std::filesystem::path folder, int lock_fd, int listen_fd);
    ~SingleInstance();
    SingleInstance(SingleInstance const&) = delete;
    SingleInstance& operator=(SingleInstance const&) = delete;

    // Answers second starts on a thread of its own, so that a slow or idle client never holds up
    // the caller; `on_handover` runs on that thread for each acknowledged handover. A connection
    // from another user, a malformed message or one not complete within the deadline is closed
    // without an answer.
    void listen(std::function<void(Handover)> on_handover, HandoverLimits limits = {});
    // Stops answering for good and closes the socket, so that a start from now on finds nobody
    // listening and waits for the lock; the lock is kept until this object goes. No `on_handover`
    // runs after this returns.
    void stop_listening();
    // Tells a start that waits for this program's end what it is still finishing, in a few words
    // ("restoring saves"); empty when nothing. The note goes with the lock. Any thread.
    void set_finishing(std::string const& what);

private:
    class Listener;

    std::filesystem::path m_folder;
    int m_lock_fd;
    int m_listen_fd;
    std::unique_ptr<Listener> m_listener;
};

// The lock file's name in the claimed folder.
inline constexpr char const* instance_lock_name = "instance.lock";
// The name of the note beside it that says what the holder still finishes.
inline constexpr char const* instance_finishing_name = "instance.finishing";

// What the holder of the folder's lock still finishes, as its note says; none without a note, or
// with one that isn't a single short line of text.
std::optional<std::string> read_finishing_note(std::filesystem::path const& folder);

// The outcome of a start: this process is the first (`first` set), it handed over, or it stopped
// waiting when asked (`stopped`).
struct InstanceClaim {
    std::unique_ptr<SingleInstance> first;
    bool stopped { false };
    bool handed_over() const { return first == nullptr && !stopped; }
};

// Shared between a start that claims the folder and the thread that watches it wait.
struct ClaimWatch {
    // Set while the holder is ending and the start waits for its lock.
    std::atomic<bool> waiting_for_end { false };
    // Set by the watcher: the start stops waiting and ends without the folder.
    std::atomic<bool> stop { false };
};

// The abstract socket name (without its leading zero byte) that the holder of the folder's lock
// listens on; none when the folder has no lock file.
std::optional<std::string> instance_socket_name(std::filesystem::path const& folder);

// How long a start waits on the program that holds the folder's lock.
struct ClaimPatience {
    // For the running program to acknowledge one handover.
    std::chrono::milliseconds answer { std::chrono::seconds(5) };
    // In all, counted from the last time the holder was seen ending. A holder that listens but
    // never answers fails the start after this long.
    std::chrono::milliseconds total { std::chrono::seconds(10) };
};

// The start's failure when the program that holds the lock listened but never acknowledged.
inline constexpr char const* instance_silent_text = "Veskaro is already running but did not answer";

// Claims the folder for this process or hands `mine` over to the process that holds it. A holder
// that takes no handover (nobody listens) is ending: the start waits for its lock however long
// that takes, since the holder may be finishing a restore of saves, and then runs. Fails when the
// folder cannot be used or a listening holder never answers within the patience. With a watch, the
// start tells it when it waits for an ending holder, and stops waiting when it asks.
std::expected<InstanceClaim, std::string> claim_instance(
    std::filesystem::path const& folder, Handover const& mine, ClaimPatience patience = {}, ClaimWatch* watch = nullptr);

}
