#pragma once

// Scanning a folder of games: the walk on the blocking pool, the game folders the library
// already knows set aside, every other folder looked up on the forum, and one row per folder
// answered for the user to review. The scan writes nothing to the library.

#include "app/app.hpp"

#include <core/f95/feed_entry.hpp>
#include <core/local/detect.hpp>
#include <core/store/game.hpp>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace veskaro {

using platform::CommandResult;

inline constexpr char const* SCAN_PICK_TITLE = "Where are your games?";
// A walk that finds more game folders than this was most likely pointed at the wrong folder.
inline constexpr std::size_t MAX_SCANNED_FOLDERS = 400;

using FoundPair = std::pair<std::filesystem::path, LocalGame>;

// What the scan keeps of each library game.
struct FolderOwner {
    std::string title;
    std::int64_t id = 0;
    std::optional<std::string> folder;
};

[[nodiscard]] std::vector<FolderOwner> library_folder_owners(std::vector<Game> games);

// The entries whose game folder is not the folder of any owner (links followed), in order.
[[nodiscard]] std::vector<FoundPair> drop_known_folders(std::vector<FoundPair> found, std::vector<FolderOwner> const& owners);

// {"id", "title", "folder"}.
[[nodiscard]] nlohmann::ordered_json folder_owner_to_json(FolderOwner const& owner);

// "scan:progress" with {"done", "total", "name"}.
void emit_scan_progress(App& app, std::uint64_t done, std::uint64_t total, std::string const& name);

// The scan of the folder at `path`, or of one the user picks when none is given (null when the
// user cancels): the ScanResult, or the message for the user.
[[nodiscard]] asio::awaitable<std::expected<nlohmann::ordered_json, std::string>> scan_folder(App& app, std::optional<std::string> path);

// The commands: `scan_folder` {path: optional text}, run as a task, and `scan_stop`, which
// only raises the stop flag and answers null.
[[nodiscard]] asio::awaitable<CommandResult> scan_folder_command(App& app, std::optional<std::string> path);
[[nodiscard]] CommandResult scan_stop(App& app);

}
