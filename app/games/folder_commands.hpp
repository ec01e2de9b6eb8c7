#pragma once

// The page's commands on a game's folder: locating it with the system's folder picker or by a
// given path, opening it, forgetting it, and moving the old folder a change left behind to the
// trash or keeping it.

#include "app/app.hpp"

#include <platform/platform.hpp>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>

namespace veskaro {

// Shows the system's folder picker on the main thread, opening in `start` when given, and awaits
// the user's answer. None when the user cancels.
[[nodiscard]] asio::awaitable<std::optional<std::filesystem::path>> pick_folder(App& app, std::string title,
    std::optional<std::filesystem::path> start);

// A task: asks where the game is (or where its update was unpacked) and assigns the folder picked.
// Answers the LocateResult, null when the user cancels, or the message.
[[nodiscard]] asio::awaitable<platform::CommandResult> locate_game(App& app, std::int64_t id, bool update);

// The same assignment for a given path, without a picker.
[[nodiscard]] platform::CommandResult set_game_folder(App& app, std::int64_t id, std::string const& path, bool update);

// A task: moves the game's remembered old folder to the trash (never deletes it) and answers the
// folder's name. A folder still in use by a game, holding the user's own folders or other games,
// is refused and forgotten. Saves in it that no backup holds and the user wasn't told of are
// backed up first; when that fails the folder stays, and so does its entry.
[[nodiscard]] asio::awaitable<platform::CommandResult> bin_old_folder(App& app, std::int64_t id);

// Forgets the game's old folder and leaves it on disk; null.
[[nodiscard]] platform::CommandResult keep_old_folder(App& app, std::int64_t id);

// Clears the game's folder, launch file and engine on disk; null.
[[nodiscard]] platform::CommandResult forget_folder(App& app, std::int64_t id);

// Opens the game's folder in the file browser; null. Only a folder is ever opened.
[[nodiscard]] platform::CommandResult open_folder(App& app, std::int64_t id);

}
