#pragma once

// The shared application state: the records that set-up creates once and every command, event
// handler and task reaches until the program ends.

#include "app/link/link_options.hpp"
#include "app/locked.hpp"
#include "app/update/self_update_state.hpp"
#include "app/tray/tray_shown.hpp"

#include <core/f95/client.hpp>
#include <core/play/game_process.hpp>
#include <core/saves/save_roots.hpp>
#include <core/store/database.hpp>

#include <atomic>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

namespace veskaro {

// Thread ids of the games whose play session is being tracked.
using RunningGames = std::set<std::int64_t>;

// Per thread id, the old folder kept after a folder change.
using OldFolders = std::map<std::int64_t, std::filesystem::path>;

inline constexpr char const* LIBRARY_BROKEN_TEXT = "the library is unavailable after an internal error; restart Veskaro";

class LibraryGuard;

// The one library connection behind the library lock. The lock cannot be taken twice by one
// thread. A holder that unwinds with an exception marks the lock broken for good: the
// connection may be in a state nobody planned for, so nothing uses it again.
class Library {
public:
    explicit Library(Database database)
        : m_database(std::move(database))
    {
    }

    Library(Library const&) = delete;
    Library& operator=(Library const&) = delete;

private:
    friend class LibraryGuard;
    friend std::expected<LibraryGuard, std::string> lock_library(Library& library);

    std::mutex m_mutex;
    bool m_broken = false; // guarded by m_mutex
    Database m_database;
};

// The held library lock; released when destroyed or by `unlock`.
class LibraryGuard {
public:
    LibraryGuard(LibraryGuard&& other) noexcept;
    LibraryGuard& operator=(LibraryGuard&&) = delete;
    ~LibraryGuard();

    Database& database() { return m_library->m_database; }
    Database* operator->() { return &m_library->m_database; }

    // Lets go of the lock before the guard ends, e.g. ahead of `notify_library_changed`.
    void unlock();

private:
    friend std::expected<LibraryGuard, std::string> lock_library(Library& library);
    LibraryGuard(Library& library, std::unique_lock<std::mutex> lock);

    Library* m_library;
    std::unique_lock<std::mutex> m_lock;
    int m_exceptions_at_entry;
};

// Takes the library lock, or answers LIBRARY_BROKEN_TEXT once a holder failed while holding it.
[[nodiscard]] std::expected<LibraryGuard, std::string> lock_library(Library& library);

// The folders never change after set-up and are read without a lock; every other field has its
// own lock or is atomic.
struct AppState {
    std::unique_ptr<F95Client> f95;
    std::filesystem::path covers_dir;
    std::filesystem::path data_dir;
    std::filesystem::path vault_dir;
    std::filesystem::path thumbs_dir;
    // The user's home folder ($HOME), or empty when it is not set.
    std::filesystem::path home_dir;
    SaveRootsSource save_roots;
    Library library;
    Locked<RunningGames> running_games;
    Locked<OldFolders> old_folders;
    Locked<std::set<std::string>> unusable_cover_urls;
    std::atomic<bool> checking { false };
    std::atomic<bool> scan_stop_requested { false };
    // How play sessions are watched; tests shorten the interval.
    PlayConfig play {};
    Locked<TrayShown> tray;
    // Set while a tray refresh waits on the serial worker; writes meanwhile need no other.
    std::atomic<bool> tray_refresh_queued { false };
};

[[nodiscard]] std::expected<LibraryGuard, std::string> lock_library(AppState& state);

// Whether a play session of that game is being tracked (one short hold of its lock).
[[nodiscard]] bool is_game_running(AppState& state, std::int64_t id);

// The browser-link server's state. The options are set before the server first starts and
// read without a lock.
class LinkTask;
struct Link {
    Locked<std::optional<std::string>> error;
    Locked<std::shared_ptr<LinkTask>> task;
    LinkOptions options;
};

}
