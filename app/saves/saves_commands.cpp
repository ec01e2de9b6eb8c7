#include "app/saves/saves_commands.hpp"

#include "app/messages.hpp"
#include "app/saves/vault.hpp"

#include <core/saves/backup_list.hpp>
#include <core/saves/restore.hpp>
#include <core/saves/save_locations.hpp>
#include <core/saves/save_files.hpp>
#include <core/saves/saves_util.hpp>
#include <core/saves/saves_view.hpp>
#include <core/saves/take_backup.hpp>
#include <core/text/unicode.hpp>
#include <core/util/try.hpp>

namespace veskaro {

namespace {

using Json = nlohmann::ordered_json;
using Failure = std::unexpected<std::string>;

// What a restore is, to a start that waits for this program to end.
constexpr char const* RESTORING_SAVES = "restoring saves";

}

platform::CommandResult show_saves(App& app, std::int64_t id)
{
    auto const game = TRY(load_game(app.state, id));
    auto const backups = list_backups(app.state.vault_dir, id);
    auto view = saves_view(save_context(app.state, game), app.state.thumbs_dir, id, backups);
    if (!view)
        return Failure(view.error().message);
    return std::move(*view);
}

platform::CommandResult open_save_folder(App& app, std::int64_t id, std::uint64_t index)
{
    auto const game = TRY(load_game(app.state, id));
    auto const context = save_context(app.state, game);
    if (!context)
        return Failure("Veskaro doesn't know where this game is yet.");
    std::optional<std::filesystem::path> folder;
    if (index < context->locations.size())
        folder = place_folder(context->locations[index].place, context->game_dir);
    if (!folder)
        return Failure("That save location is in the registry, not a folder.");
    // The test is made on the very bytes handed to the opener, so that a name that isn't valid
    // Unicode names the folder itself and never some other file.
    auto const& target = folder->native();
    if (!saves::is_folder(target))
        return Failure("That folder doesn't exist yet: the game hasn't saved there.");
    if (auto opened = app.desktop.opener.open(target); !opened)
        return Failure("Couldn't open the folder: " + error_text(opened.error()));
    return Json(nullptr);
}

platform::CommandResult restore_backup(App& app, std::int64_t id, std::string const& backup_id)
{
    if (is_game_running(app.state, id))
        return Failure("Close the game before restoring its saves.");
    auto const game = TRY(load_game(app.state, id));
    if (!game.game_dir)
        return Failure("Veskaro doesn't know where " + game.title + " is now. Locate its folder first, then restore.");
    if (!is_listed_backup(app.state.vault_dir, id, backup_id))
        return Failure(NOT_A_BACKUP_TEXT);
    auto before_restore = TRY(back_up_before_restore(app.state, id, backup_id, app.runtime.stop_flag()));

    auto const context = save_context(app.state, game);
    // The quit lets a restore finish: a start that waits for this program meanwhile says why.
    app.desktop.application.set_finishing(RESTORING_SAVES);
    auto restored = restore_backup_files({
        .vault = app.state.vault_dir,
        .game_id = id,
        .backup_id = backup_id,
        .game_dir = *game.game_dir,
        .locations = context ? context->locations : std::vector<SaveLocation> {},
        .is_save_folder = [&](std::filesystem::path const& folder) {
            return context && is_save_folder_of_game(folder, context->engine, context->game_dir, *game.launch_path, game.title,
                       app.state.save_roots.current());
        },
        .before_restore = std::move(before_restore),
        .engine = context ? context->engine : LocalEngine::Unknown,
    });
    app.desktop.application.set_finishing({});
    // The backup before the restore spared the one restored; read now, it goes if it is still
    // past the ten after-playing backups kept.
    prune_after_playing(app.state.vault_dir, id, list_backups(app.state.vault_dir, id), {});
    auto const result = TRY(std::move(restored));
    emit_saves_changed(app, id);
    return restore_result_json(result);
}

}
