#pragma once

// The shared application state: the records that set-up creates once and every command, event
// handler and task reaches until the program ends.

#include "app/library_lock.hpp"
#include "app/link/link_options.hpp"
#include "app/locked.hpp"
#include "app/stop_signal.hpp"
#include "app/update/self_update_state.hpp"
#include "app/tray/tray_shown.hpp"

#include <core/f95/client.hpp>
#include <core/play/game_process.hpp>
#include <core/saves/save_roots.hpp>
#include <core/saves/unheld_saves.hpp>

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

// The old folder a game's folder change left behind, until the user trashes or keeps it.
struct OldFolderEntry {
    std::filesystem::path folder;
    // The game's installed version while it lived there, for a backup of the saves left in it.
    std::optional<std::string> version;
    // The saves in it that no backup held when the page was told of the folder: the page asks
    // before those go to the trash with it. Any other must be in a backup first.
    UnheldSaves told;
};

// Per thread id, the old folder kept after a folder change.
using OldFolders = std::map<std::int64_t, OldFolderEntry>;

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
    // A scan's Stop: read before each row, and it ends a look-up's wait on the forum.
    StopSignal scan_stop;
    // How play sessions are watched; tests shorten the interval.
    PlayConfig play {};
    Locked<TrayShown> tray;
    // Set while a tray refresh waits on the serial worker; writes meanwhile need no other.
    std::atomic<bool> tray_refresh_queued { false };
};

[[nodiscard]] std::expected<LibraryGuard, std::string> lock_library(AppState& state);
[[nodiscard]] asio::awaitable<std::expected<LibraryGuard, std::string>> lock_library_in_task(AppState& state);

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
