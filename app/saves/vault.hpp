#pragma once

// The application's side of the save vault: reading a game for a vault operation, its save
// locations, taking a backup of it, and telling the page that its saves changed. Every operation
// of the vault goes through these.

#include "app/app.hpp"

#include <core/local/detect.hpp>
#include <core/saves/backup.hpp>
#include <core/saves/save_location.hpp>
#include <core/store/game.hpp>

#include <atomic>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>

namespace veskaro {

// The game under one short hold of the library lock; the failure is the page's text: the lock's
// own, "library database: {}" or "That game isn't in your library.".
[[nodiscard]] std::expected<Game, std::string> load_game(AppState& state, std::int64_t id);
[[nodiscard]] asio::awaitable<std::expected<Game, std::string>> load_game_in_task(AppState& state, std::int64_t id);

// The game's folder, engine and save locations; none when its folder, launch file or engine on
// disk is not known. Engines without known locations (html, unknown) give an empty list. The save
// roots are asked anew each time, so a Wine prefix made since the last call is found.
[[nodiscard]] std::optional<SaveContext> save_context(AppState& state, Game const& game);

// The same for the game as detection found it in a folder (an old folder the record no longer names).
[[nodiscard]] SaveContext save_context(AppState& state, std::string_view title, LocalGame const& found);

// "Veskaro doesn't know where {} is yet. Locate its folder first."
[[nodiscard]] std::string not_located_text(std::string_view title);

// A backup taken, none when nothing was taken, or the failure's text.
using BackupOutcome = std::expected<std::optional<Backup>, std::string>;

// Backs up the game's saves now. After playing, saves unchanged since the newest backup are not
// taken again; the other reasons always take them. Holds the library lock only to read the game.
// The program's end, `stopping` (the runtime's stop flag), stops it (BACKUP_STOPPED_TEXT) and
// removes what it copied.
[[nodiscard]] BackupOutcome back_up_saves(AppState& state, std::int64_t id, BackupReason reason, std::atomic<bool> const& stopping);

// The backup before a restore. Its pruning leaves the backup being restored alone, which the
// restore reads after it; the restore prunes it afterwards if it is still past the ten kept.
[[nodiscard]] BackupOutcome back_up_before_restore(AppState& state, std::int64_t id, std::string const& restoring,
    std::atomic<bool> const& stopping);

// The backup before a game's folder changes. The change goes on whatever it answers; the answer
// tells the page whether the old folder's saves are safe to throw away with it.
[[nodiscard]] BackupOutcome back_up_before_update(AppState& state, std::int64_t id, std::atomic<bool> const& stopping);

// "saves:changed" with the bare id.
void emit_saves_changed(App& app, std::int64_t id);

}
