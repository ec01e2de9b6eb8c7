#include "app/games/folder_commands.hpp"

#include "app/await.hpp"
#include "app/events.hpp"
#include "app/games/blocking_call.hpp"
#include "app/games/busy_game.hpp"
#include "app/games/folder_assign.hpp"
#include "app/games/old_folder_saves.hpp"
#include "app/games/old_folders.hpp"
#include "app/messages.hpp"
#include "app/saves/vault.hpp"

#include <core/local/detect.hpp>
#include <core/local/folder_entries.hpp>
#include <core/local/folder_paths.hpp>
#include <core/saves/saves_util.hpp>
#include <core/store/store.hpp>
#include <core/text/unicode.hpp>
#include <core/util/try.hpp>

#include <system_error>

namespace veskaro {

namespace fs = std::filesystem;

namespace {

using Json = nlohmann::ordered_json;

platform::CommandResult answer_of(std::expected<LocateResult, std::string> result)
{
    if (!result)
        return std::unexpected(std::move(result.error()));
    return locate_result_json(*result);
}

// The folder the picker opens in: the one holding the game's current folder, when it exists.
std::optional<fs::path> picker_start(Game const& game)
{
    if (!game.game_dir)
        return std::nullopt;
    fs::path folder(*game.game_dir);
    if (!folder.has_filename())
        folder = folder.parent_path();
    auto parent = folder.parent_path();
    if (parent.empty() || parent == folder || !saves::is_folder(parent))
        return std::nullopt;
    return parent;
}

// The game an old folder still holds when the folder may go, else why it must stay where it is. A
// game uses it again, it holds the user's own folders, or it no longer holds a game: it is in use.
// It holds other games too: they would go with it.
std::expected<LocalGame, std::string> game_left_in(AppState& state, Game const& game, fs::path const& folder)
{
    auto const in_use = std::unexpected(std::string("That folder is in use now, so Veskaro left it where it is."));
    if (game.game_dir && folders_nested(fs::path(*game.game_dir), folder))
        return in_use;
    if (folder_used_by_other_game(state, game.id, folder) || folder_holds_user_folders(state, folder))
        return in_use;
    auto found = detect_local_game(folder);
    if (!found)
        return in_use;
    if (folder_holds_other_games(folder))
        return std::unexpected(folder_name_string(folder) + " holds other games too, so Veskaro left it where it is.");
    return std::move(*found);
}

// Whether the path is something other than a folder; a path that isn't there is left for the
// system's handler to report.
bool names_something_else(fs::path const& path)
{
    std::error_code error;
    auto const type = fs::status(path, error).type();
    return type != fs::file_type::not_found && type != fs::file_type::directory;
}

}

asio::awaitable<std::optional<fs::path>> pick_folder(App& app, std::string title, std::optional<fs::path> start)
{
    co_return co_await on_main_thread(app, [&app, &title, &start] { return app.desktop.dialogs.pick_folder(title, start); });
}

asio::awaitable<platform::CommandResult> locate_game(App& app, std::int64_t id, bool update)
{
    auto const game = co_await load_game_in_task(app.state, id);
    if (!game)
        co_return std::unexpected(game.error());
    auto const title = update ? "Where did you unpack " + game->title + " " + game->latest_version + "?" : "Where is " + game->title + "?";
    auto const picked = co_await pick_folder(app, title, picker_start(*game));
    if (!picked)
        co_return Json(nullptr);
    // Detection, the backup, carrying saves and the size walk are file work, and the assignment
    // waits for the library lock: all of it runs on the blocking pool.
    auto assigned = co_await run_blocking(app, [&app, id, &folder = *picked, update] { return set_folder_and_notify(app, id, folder, update); });
    if (!assigned)
        co_return std::unexpected(std::move(assigned).error());
    co_return answer_of(std::move(*assigned));
}

platform::CommandResult set_game_folder(App& app, std::int64_t id, std::string const& path, bool update)
{
    return answer_of(set_folder_and_notify(app, id, fs::path(path), update));
}

asio::awaitable<platform::CommandResult> bin_old_folder(App& app, std::int64_t id)
{
    auto const entry = find_old_folder_entry(app.state, id);
    if (!entry)
        co_return std::unexpected(std::string("Veskaro doesn't have an old folder for that game."));
    auto const& folder = entry->folder;
    // Held busy until the move ends, so the game cannot be started or moved back into the folder
    // while it goes to the trash.
    auto busy = BusyGame::claim(app.state, id);
    if (!busy)
        co_return std::unexpected(std::string("Close the game first."));
    auto const game = co_await load_game_in_task(app.state, id);
    if (!game)
        co_return std::unexpected(game.error());
    // Detection and the other games' folders: file work and the library lock, on the blocking pool.
    auto const left = co_await run_blocking(app, [&app, &game = *game, &folder] { return game_left_in(app.state, game, folder); });
    if (!left)
        co_return std::unexpected(left.error());
    if (!*left) {
        forget_old_folder_entry(app.state, id);
        co_return std::unexpected(left->error());
    }
    // A save no backup holds goes to the trash only when the user was told of it. The entry stays
    // when one can't be backed up, so binning can be tried again.
    auto const saves_safe = co_await run_blocking(app, [&app, &game = *game, &entry = *entry, &found = **left] {
        return back_up_untold_saves(app, game, entry, found);
    });
    if (!saves_safe)
        co_return std::unexpected(saves_safe.error());
    if (!*saves_safe)
        co_return std::unexpected(saves_safe->error());
    auto const name = folder_name_string(folder);
    auto const trashed = co_await run_blocking(app, [&app, &folder] { return app.desktop.trash.move_to_trash(folder); });
    if (!trashed)
        co_return std::unexpected(trashed.error());
    auto const& moved = *trashed;
    if (!moved)
        co_return std::unexpected("Couldn't move " + name + " to the Trash (" + moved.error() + "). Is something in it still open?");
    forget_old_folder_entry(app.state, id);
    busy->release();
    emit_library_changed(app);
    co_return Json(name);
}

platform::CommandResult keep_old_folder(App& app, std::int64_t id)
{
    forget_old_folder_entry(app.state, id);
    return Json(nullptr);
}

platform::CommandResult forget_folder(App& app, std::int64_t id)
{
    auto library = TRY(lock_library(app.state));
    if (auto cleared = set_game_location(library.database(), id, std::nullopt); !cleared)
        return std::unexpected(db_error_text(cleared.error().message));
    library.unlock();
    notify_library_changed(app);
    return Json(nullptr);
}

platform::CommandResult open_folder(App& app, std::int64_t id)
{
    auto const game = TRY(load_game(app.state, id));
    if (!game.game_dir)
        return std::unexpected("Veskaro doesn't know where " + game.title + " is yet.");
    // Only a folder is handed to the system: a stored path that names a file (or is no absolute
    // path at all, which the opener could read as an address) would open or run something else.
    fs::path const folder(*game.game_dir);
    if (!folder.is_absolute() || names_something_else(folder))
        return std::unexpected("Couldn't open the folder: " + text::path_to_text(folder) + " isn't a folder");
    if (auto opened = app.desktop.opener.open(*game.game_dir); !opened)
        return std::unexpected("Couldn't open the folder: " + opened.error());
    return Json(nullptr);
}

}
