/*
 * Turns a game id into what a vault operation needs, and takes backups. The load functions read
 * the game record while holding the library lock: one takes the lock directly, the other runs the
 * read through `with_library` from a coroutine. `save_context` turns the record's folder, launch
 * file and engine into save locations. `back_up` chains these steps: it reads the game, builds its
 * context, then hands everything to `take_backup` along with the stop flag. The three public
 * backup entries differ only in their reason and in the name of the backup to spare.
 */
#include "app/saves/vault.hpp"

#include "app/events.hpp"
#include "app/messages.hpp"

#include <core/saves/save_locations.hpp>
#include <core/saves/take_backup.hpp>
#include <core/store/store.hpp>
#include <core/util/try.hpp>

namespace veskaro {

namespace {

// `get_game` answers in two layers: the outer error is a database failure, and an empty inner
// value means no game has this id. Each becomes the page's text.
std::expected<Game, std::string> game_in_library(Database& db, std::int64_t id)
{
    auto game = get_game(db, id);
    if (!game)
        return std::unexpected(db_error_text(game.error().message));
    if (!*game)
        return std::unexpected(not_in_library());
    return std::move(**game);
}

}

std::expected<Game, std::string> load_game(AppState& state, std::int64_t id)
{
    // The guard returned by `lock_library` lives only until the return, so the lock covers just
    // this one read.
    auto library = TRY(lock_library(state));
    return game_in_library(library.database(), id);
}

asio::awaitable<std::expected<Game, std::string>> load_game_in_task(AppState& state, std::int64_t id)
{
    co_return co_await with_library(state.library, [id](Database& db) { return game_in_library(db, id); });
}

std::optional<SaveContext> save_context(AppState& state, Game const& game)
{
    // All three are needed to locate saves; callers turn the empty answer into `not_located_text`.
    if (!game.game_dir || !game.launch_path || !game.local_engine)
        return std::nullopt;
    return save_context(state, game.title, LocalGame { .folder = *game.game_dir, .launch = *game.launch_path, .engine = *game.local_engine });
}

SaveContext save_context(AppState& state, std::string_view title, LocalGame const& found)
{
    return SaveContext {
        .game_dir = found.folder,
        .engine = found.engine,
        .locations = save_locations(found.engine, found.folder, found.launch, title, state.save_roots.current()),
    };
}

std::string not_located_text(std::string_view title)
{
    return "Veskaro doesn't know where " + std::string(title) + " is yet. Locate its folder first.";
}

namespace {

// `spared` names a backup that pruning must leave alone; it is empty for a plain backup.
// `stopping` is captured by reference, so it must outlive `take_backup`, which reads it whenever
// it asks.
BackupOutcome back_up(AppState& state, std::int64_t id, BackupReason reason, std::atomic<bool> const& stopping,
    std::string spared)
{
    // `load_game` has released the library lock by the time this returns, so the copying in
    // `take_backup` runs without the lock.
    auto game = TRY(load_game(state, id));
    auto context = save_context(state, game);
    if (!context)
        return std::unexpected(not_located_text(game.title));
    // `now` receives the function `now_unix_secs`, not a time value, so `take_backup` reads the
    // clock itself.
    return take_backup({
        .vault = state.vault_dir,
        .game_id = id,
        .context = std::move(*context),
        .reason = reason,
        .version = std::move(game.installed_version),
        .now = now_unix_secs,
        .stopped = [&stopping] { return stopping.load(); },
        .spared = std::move(spared),
    });
}

}

BackupOutcome back_up_saves(AppState& state, std::int64_t id, BackupReason reason, std::atomic<bool> const& stopping)
{
    return back_up(state, id, reason, stopping, {});
}

BackupOutcome back_up_before_restore(AppState& state, std::int64_t id, std::string const& restoring,
    std::atomic<bool> const& stopping)
{
    return back_up(state, id, BackupReason::BeforeRestore, stopping, restoring);
}

BackupOutcome back_up_before_update(AppState& state, std::int64_t id, std::atomic<bool> const& stopping)
{
    // Passes through `back_up_saves`, so nothing is spared from pruning.
    return back_up_saves(state, id, BackupReason::BeforeUpdate, stopping);
}

void emit_saves_changed(App& app, std::int64_t id)
{
    emit_game_id(app, SAVES_CHANGED_EVENT, id);
}

}
