/*
 * Imports an F95Checker library into the store, with a preview of the counts first. The preview
 * reads the given database, or the usual one under XDG_CONFIG_HOME or HOME, then compares its ids
 * with the library under a brief lock. The import holds the library lock through every game: it
 * adds or fills each game, then gives it a folder and a cover where the game has none. It releases
 * the lock before the notice, and starts an update check only when a game was added or filled. The
 * pick command shows the file dialog on the main thread and reads the file on the blocking pool.
 */
#include "app/import/checker_import.hpp"

#include "app/await.hpp"
#include "app/check/check.hpp"
#include "app/events.hpp"
#include "app/games/blocking_call.hpp"
#include "app/import/checker_merge.hpp"
#include "app/import/cover_copy.hpp"
#include "app/messages.hpp"

#include <core/f95checker/checker_library.hpp>
#include <core/local/detect.hpp>
#include <core/store/store.hpp>
#include <core/text/unicode.hpp>
#include <core/util/try.hpp>

#include <cstdlib>
#include <memory>
#include <unordered_set>

namespace veskaro {

namespace fs = std::filesystem;

namespace {

using Json = nlohmann::ordered_json;

// An unset variable gives none; a variable that is set but empty gives an empty string.
std::optional<std::string> environment_value(char const* name)
{
    if (char const* value = std::getenv(name))
        return std::string(value);
    return std::nullopt;
}

// Adds the game or fills its gaps; answers whether it was added.
DbResult<bool> merge_game(Database& db, CheckerGame const& game)
{
    // A failed existence test counts as "not there", so the insert is tried, and the insert's own
    // error is what reaches the caller.
    auto const exists = game_exists(db, game.id);
    if (!exists || !*exists) {
        TRY_VOID(insert_checker_game(db, game, now_unix_secs()));
        return true;
    }
    auto stored = TRY(get_game(db, game.id));
    if (!stored)
        return std::unexpected(DbError { "the game vanished while it was being filled" });
    // `fill_values` works out, from the stored row and the checker's game, which gaps get filled.
    TRY_VOID(fill_checker_game(db, game.id, fill_values(*stored, game)));
    return false;
}

// Gives a game without a folder the folder of the file F95Checker starts it with. The file is
// kept as the one to start; detection only names the engine.
bool place_folder(Database& db, CheckerGame const& game, Game const& stored)
{
    // For example, a launch path of /games/x/Game.sh gives the folder /games/x. A game that
    // already has a folder keeps it.
    if (!game.launch_path || stored.game_dir || !game.launch_path->has_parent_path())
        return false;
    auto const folder = game.launch_path->parent_path();
    auto const detected = detect_local_game(folder);
    // A folder where detection finds nothing is still set, with the Unknown engine.
    auto const engine = detected ? detected->engine : LocalEngine::Unknown;
    return set_game_location(db, game.id, GameLocation { folder, *game.launch_path, engine }).has_value();
}

// Copies F95Checker's picture for a game without a cover file.
bool place_cover(Database& db, fs::path const& covers_dir, CheckerGame const& game, Game const& stored)
{
    // An existing cover is kept. A failed copy or a failed store answers false, so nothing is
    // counted.
    if (!game.cover_file || stored.cover_file)
        return false;
    auto const written = copy_cover(*game.cover_file, covers_dir, game.id);
    if (!written)
        return false;
    return set_cover_file(db, game.id, text::path_to_text(*written)).has_value();
}

// The library's thread ids in one query; a failed read leaves the set empty, so every game
// counts as new, as a failed test of one game does.
std::unordered_set<std::int64_t> library_ids(Database& db)
{
    auto ids = list_game_ids(db);
    if (!ids)
        return {};
    return { ids->begin(), ids->end() };
}

ImportPreview count_preview(std::unordered_set<std::int64_t> const& known, CheckerLibrary const& library)
{
    ImportPreview preview;
    preview.path = text::path_to_text(library.path);
    preview.skipped_custom = library.skipped_custom;
    preview.skipped_not_games = library.skipped_not_games;
    for (auto const& game : library.games) {
        // Each game counts once as either to fill or to add. For example, known ids {1,2} and
        // games 1 and 3 give to_fill 1 and to_add 1.
        ++(known.contains(game.id) ? preview.to_fill : preview.to_add);
        preview.installed += game.installed_version.has_value();
        preview.played += game.played_version.has_value();
        // Only ratings of 1 or more count as rated.
        preview.rated += game.rating >= 1;
        preview.labelled += !game.labels.empty();
        preview.with_notes += !game.notes.empty();
        preview.with_folder += game.launch_path.has_value();
        preview.with_cover += game.cover_file.has_value();
    }
    return preview;
}

asio::awaitable<std::optional<fs::path>> wait_for_pick(App& app)
{
    co_return co_await on_main_thread(app, [&app] {
        // The dialog lists only files ending in .sqlite3, .sqlite or .db.
        std::vector<platform::FileFilter> const filters { { CHECKER_FILTER_NAME, { "*.sqlite3", "*.sqlite", "*.db" } } };
        return app.desktop.dialogs.pick_file(CHECKER_PICK_TITLE, filters);
    });
}

}

std::optional<fs::path> usual_checker_database(std::optional<std::string> const& xdg_config_home, std::optional<std::string> const& home)
{
    fs::path config;
    // A relative XDG_CONFIG_HOME is ignored and HOME is used instead. For example, HOME=/home/u
    // gives /home/u/.config/f95checker/db.sqlite3.
    if (xdg_config_home && fs::path(*xdg_config_home).is_absolute())
        config = *xdg_config_home;
    else if (home && !home->empty())
        config = fs::path(*home) / ".config";
    else
        return std::nullopt;
    return config / "f95checker" / "db.sqlite3";
}

std::expected<std::optional<ImportPreview>, std::string> preview_checker_import(App& app, std::optional<fs::path> const& path)
{
    auto source = path;
    // With no path given, a missing usual database answers none rather than an error. A path that
    // was given is always read, so a bad one shows its error.
    if (!source) {
        source = usual_checker_database(environment_value("XDG_CONFIG_HOME"), environment_value("HOME"));
        std::error_code error;
        if (!source || !fs::is_regular_file(*source, error))
            return std::nullopt;
    }
    auto const library = TRY(read_checker_library(*source));
    // The lock is held only while the ids are read; counting runs after it is released.
    auto guard = TRY(lock_library(app.state));
    auto const known = library_ids(guard.database());
    guard.unlock();
    return count_preview(known, library);
}

std::expected<ImportResult, std::string> import_checker_library(App& app, fs::path const& path, CheckStarter const& start_check)
{
    auto const library = TRY(read_checker_library(path));
    auto guard = TRY(lock_library(app.state));
    auto& db = guard.database();
    ImportResult result;
    result.skipped_custom = library.skipped_custom;
    result.skipped_not_games = library.skipped_not_games;
    // No transaction around the games: each one's statements stand on their own, so the games
    // before a failure stay imported.
    for (auto const& game : library.games) {
        // The program's end waits for the command worker: a long import stops between games,
        // and the games before stay imported.
        if (app.runtime.stopping())
            break;
        // `added` tells an insert from a fill. A database error is listed with the game's title,
        // and the loop goes on to the next game.
        auto const added = merge_game(db, game);
        if (!added) {
            result.failed.push_back(game.title + ": " + db_error_text(added.error().message));
            continue;
        }
        ++(*added ? result.added : result.filled);
        // The game is read again after the merge, so the folder and cover checks see the stored
        // row. If that read fails, both steps are skipped without being counted as a failure.
        auto const stored = get_game(db, game.id);
        if (!stored || !*stored)
            continue;
        result.folders += place_folder(db, game, **stored);
        result.covers += place_cover(db, app.state.covers_dir, game, **stored);
    }
    // The lock is released before the notice and before the check, which needs the library itself.
    guard.unlock();
    notify_library_changed(app);
    // No check starts when nothing was added or filled, for example when every game failed or the
    // import stopped before its first game.
    if (result.added + result.filled > 0)
        start_check(app);
    return result;
}

asio::awaitable<std::expected<std::optional<ImportPreview>, std::string>> pick_checker_library(App& app)
{
    auto const picked = co_await wait_for_pick(app);
    // A cancelled dialog answers none, which the page gets as null.
    if (!picked)
        co_return std::nullopt;
    // Reading the picked database is file work: it runs on the blocking pool.
    auto preview = co_await run_blocking(app, [&app, &path = *picked] { return preview_checker_import(app, path); });
    if (!preview)
        co_return std::unexpected(std::move(preview).error());
    co_return std::move(*preview);
}

void start_check_after_import(App& app)
{
    // The new games' versions and covers come from the forum; the check runs on its own.
    start_check(app);
}

Json import_preview_to_json(std::optional<ImportPreview> const& preview)
{
    // Null stands for no database found, or a cancelled pick.
    if (!preview)
        return nullptr;
    Json json;
    json["path"] = preview->path;
    json["toAdd"] = preview->to_add;
    json["toFill"] = preview->to_fill;
    json["skippedCustom"] = preview->skipped_custom;
    json["skippedNotGames"] = preview->skipped_not_games;
    json["installed"] = preview->installed;
    json["played"] = preview->played;
    json["rated"] = preview->rated;
    json["labelled"] = preview->labelled;
    json["withNotes"] = preview->with_notes;
    json["withFolder"] = preview->with_folder;
    json["withCover"] = preview->with_cover;
    return json;
}

Json import_result_to_json(ImportResult const& result)
{
    Json json;
    json["added"] = result.added;
    json["filled"] = result.filled;
    json["folders"] = result.folders;
    json["covers"] = result.covers;
    json["skippedCustom"] = result.skipped_custom;
    json["skippedNotGames"] = result.skipped_not_games;
    json["failed"] = result.failed;
    return json;
}

CommandResult f95checker_preview(App& app, std::optional<std::string> const& path)
{
    std::optional<fs::path> source;
    if (path)
        source = fs::path(*path);
    return import_preview_to_json(TRY(preview_checker_import(app, source)));
}

asio::awaitable<CommandResult> f95checker_pick(App& app)
{
    auto picked = co_await pick_checker_library(app);
    if (!picked)
        co_return std::unexpected(std::move(picked).error());
    co_return import_preview_to_json(*picked);
}

CommandResult f95checker_import(App& app, std::string const& path)
{
    return import_result_to_json(TRY(import_checker_library(app, fs::path(path), start_check_after_import)));
}

}
