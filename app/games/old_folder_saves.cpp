/*
 * Backs up the saves of an old game folder that no backup holds and that the user was not told of,
 * before that folder goes to the trash. `untold_saves` takes the saves in no backup and drops
 * those listed in the entry's `told`. `back_up_untold_saves` checks once, takes a backup only when
 * there is something to save, then checks again. While any save is left without a copy, it answers
 * with a message naming the folder, so the caller keeps the folder.
 */
#include "app/games/old_folder_saves.hpp"

#include "app/saves/vault.hpp"

#include <core/local/folder_entries.hpp>
#include <core/saves/backup_plan.hpp>
#include <core/saves/take_backup.hpp>
#include <core/saves/unheld_saves.hpp>
#include <core/store/store.hpp>

#include <algorithm>

namespace veskaro {

namespace {

// Used both when every untold save is over the backup limit and when the backup reports files it
// skipped in the game folder.
constexpr char const* TOO_BIG_TEXT = "too big for a backup";

// With count 1 this gives "X holds a save file that no backup has"; with count 3 it gives "3 save
// files". A reason, when given, goes in parentheses before ", so Veskaro left it where it is."
std::string kept_for_saves_text(std::string const& name, std::size_t count, std::optional<std::string> const& why)
{
    auto text = name + " holds " + (count == 1 ? std::string("a save file") : std::to_string(count) + " save files") + " that no backup has";
    if (why)
        text += " (" + *why + ")";
    return text + ", so Veskaro left it where it is.";
}

UnheldSaves untold_saves(AppState const& state, std::int64_t id, SaveContext const& folders, OldFolderEntry const& entry)
{
    return saves_not_told(saves_in_no_backup(folders, state.vault_dir, id), entry.told);
}

}

std::expected<void, std::string> back_up_untold_saves(App& app, Game const& game, OldFolderEntry const& entry,
    LocalGame const& found)
{
    auto& state = app.state;
    auto const folders = in_game_save_folders(save_context(state, game.title, found));
    auto const untold = untold_saves(state, game.id, folders, entry);
    if (untold.empty())
        return {};
    // A backup would leave them all out: no empty backup is added each time the user tries again.
    if (std::ranges::all_of(untold, [](UnheldSave const& save) { return save.stamp.size > BACKUP_FILE_LIMIT; }))
        return std::unexpected(kept_for_saves_text(folder_name_string(entry.folder), untold.size(), TOO_BIG_TEXT));

    // Read through a reference, so the backup's `stopped` callback sees the program's end while
    // files are being copied.
    auto const& stopping = app.runtime.stop_flag();
    auto const taken = take_backup({
        .vault = state.vault_dir,
        .game_id = game.id,
        .context = folders,
        .reason = BackupReason::BeforeUpdate,
        .version = entry.version,
        .now = now_unix_secs,
        .stopped = [&stopping] { return stopping.load(); },
    });
    // The inner value is present only when a backup was actually written, and only then does the
    // page hear that the saves changed.
    if (taken && *taken)
        emit_saves_changed(app, game.id);
    // The count is taken again instead of trusting the backup's result, so any save the backup
    // skipped, or failed on, still keeps the folder.
    auto const left = untold_saves(state, game.id, folders, entry);
    if (left.empty())
        return {};
    // When the backup failed, its error is the reason; when it was written but skipped files in
    // the game folder, the reason is their size; otherwise no reason is given.
    std::optional<std::string> why;
    if (!taken)
        why = taken.error();
    else if (*taken && (*taken)->skipped_in_game_folder > 0)
        why = TOO_BIG_TEXT;
    return std::unexpected(kept_for_saves_text(folder_name_string(entry.folder), left.size(), why));
}

}
