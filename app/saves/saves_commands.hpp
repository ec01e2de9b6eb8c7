#pragma once

// The page's commands that show a game's saves, open one of its save folders, and put a backup
// back.

#include "app/app.hpp"

#include <platform/platform.hpp>

#include <cstdint>
#include <string>

namespace veskaro {

// The game's save locations, save slots newest first, and backups.
[[nodiscard]] platform::CommandResult show_saves(App& app, std::int64_t id);

// Opens save location number `index` of the saves view in the file browser; only ever a folder.
[[nodiscard]] platform::CommandResult open_save_folder(App& app, std::int64_t id, std::uint64_t index);

// Backs up the current saves, then puts the chosen backup's files back and tells the page.
// Refused while the game runs, without a folder, and for an id the vault doesn't list for the
// game, each before anything is written.
[[nodiscard]] platform::CommandResult restore_backup(App& app, std::int64_t id, std::string const& backup_id);

}
