#include "app/games/folder_assign.hpp"

#include "app/events.hpp"
#include "app/games/adding.hpp"
#include "app/games/busy_game.hpp"
#include "app/messages.hpp"
#include "app/saves/carry_saves.hpp"
#include "app/saves/vault.hpp"

#include <core/local/detect.hpp>
#include <core/local/folder_paths.hpp>
#include <core/saves/saves_util.hpp>
#include <core/saves/unheld_saves.hpp>
#include <core/store/store.hpp>
#include <core/text/unicode.hpp>
#include <core/util/try.hpp>
#include <core/version/version.hpp>

namespace veskaro {

namespace fs = std::filesystem;

namespace {

using Json = nlohmann::ordered_json;

// The answer no page sees: the program is ending.
constexpr char const* CLOSING_TEXT = "Veskaro is closing: the game stays in its old folder.";

std::string detect_error_text(DetectError const& error)
{
    auto const path = text::path_to_text(error.path);
    if (error.kind == DetectErrorKind::NotAFolder)
        return path + " isn't a folder";
    return "Couldn't find anything to launch in " + path + ". Pick the folder the game was unpacked into.";
}

// The page carries paths as text: a folder whose name is not valid text couldn't come back from it
// as the same folder, so it is refused before anything is copied, stored or offered for the trash.
std::expected<void, std::string> check_folder_is_text(fs::path const& folder)
{
    if (!text::is_valid_utf8(folder.native()))
        return std::unexpected(unusable_folder_text(folder));
    return {};
}

std::expected<void, std::string> store_location(AppState& state, std::int64_t id, LocalGame const& found,
    std::string const& installed)
{
    auto library = TRY(lock_library(state));
    auto const location = GameLocation { .folder = found.folder, .launch = found.launch, .engine = found.engine };
    if (auto stored = set_game_location(library.database(), id, location); !stored)
        return std::unexpected(db_error_text(stored.error().message));
    if (auto stored = set_installed_version(library.database(), id, installed); !stored)
        return std::unexpected(db_error_text(stored.error().message));
    return {};
}

Json carried_json(CarriedSaves const& carried)
{
    Json json;
    json["files"] = carried.files;
    json["fromVersion"] = carried.from_version ? Json(*carried.from_version) : Json(nullptr);
    return json;
}

char const* outcome_text(BackupBeforeMove::Outcome outcome)
{
    switch (outcome) {
    case BackupBeforeMove::Outcome::Taken:
        return "taken";
    case BackupBeforeMove::Outcome::NoSaves:
        return "noSaves";
    case BackupBeforeMove::Outcome::Failed:
        break;
    }
    return "failed";
}

Json backup_json(BackupBeforeMove const& backup)
{
    Json json;
    json["outcome"] = outcome_text(backup.outcome);
    json["reason"] = backup.reason ? Json(*backup.reason) : Json(nullptr);
    json["skipped"] = backup.skipped;
    json["skippedElsewhere"] = backup.skipped_elsewhere;
    json["notBackedUp"] = backup.not_backed_up;
    return json;
}

// `unheld`: the files in the old folder's save folders that the backup doesn't hold, those it left
// out by its size limits among them.
BackupBeforeMove backup_before_move(BackupOutcome const& outcome, std::uint64_t unheld)
{
    using enum BackupBeforeMove::Outcome;
    if (!outcome)
        return { .outcome = Failed, .reason = outcome.error(), .not_backed_up = unheld };
    if (!*outcome)
        return { .outcome = NoSaves, .not_backed_up = unheld };
    auto const& taken = **outcome;
    auto const skipped = taken.skipped_in_game_folder;
    return {
        .outcome = Taken,
        .skipped = skipped,
        .skipped_elsewhere = taken.skipped - skipped,
        .not_backed_up = unheld > skipped ? unheld - skipped : 0,
    };
}

// The old folder's save folders, as recorded by the backup carried from, as text.
std::vector<std::string> folders_left_in(std::optional<fs::path> const& old_folder, std::vector<fs::path> const& relatives)
{
    std::vector<std::string> folders;
    if (!old_folder || !saves::is_folder(*old_folder))
        return folders;
    for (auto const& relative : relatives)
        folders.push_back(text::path_to_text(*old_folder / relative));
    return folders;
}

}

std::string unusable_folder_text(fs::path const& folder)
{
    return "Veskaro can't use the folder " + text::path_to_text(folder) + ": its name isn't valid text. Rename it and try again.";
}

Json locate_result_json(LocateResult const& result)
{
    Json json;
    json["card"] = card_json(result.card);
    json["engine"] = to_text(result.engine);
    json["launchName"] = result.launch_name;
    json["installed"] = result.installed;
    json["carried"] = result.carried ? carried_json(*result.carried) : Json(nullptr);
    json["oldFolder"] = result.old_folder ? old_folder_json(*result.old_folder) : Json(nullptr);
    json["backup"] = result.backup ? backup_json(*result.backup) : Json(nullptr);
    json["savesLeftIn"] = result.saves_left_in ? Json(*result.saves_left_in) : Json(nullptr);
    return json;
}

std::string installed_version_after_assign(std::optional<std::string> const& found, std::string const& latest,
    std::optional<std::string> const& installed, bool update, bool moved)
{
    if (found) {
        if (versions_equivalent(*found, latest))
            return latest;
        if (update && !moved)
            return latest;
        if (installed && versions_equivalent(*found, *installed))
            return *installed;
        return *found;
    }
    if (update)
        return latest;
    return installed.value_or(latest);
}

std::expected<LocateResult, std::string> assign_game_folder(App& app, std::int64_t id, fs::path const& path, bool update)
{
    auto busy = BusyGame::claim(app.state, id);
    if (!busy)
        return std::unexpected(std::string("Close the game before moving it to another folder."));
    auto const found = detect_local_game(path);
    if (!found)
        return std::unexpected(detect_error_text(found.error()));
    TRY_VOID(check_folder_is_text(found->folder));
    auto const game = TRY(load_game(app.state, id));

    std::optional<fs::path> old_folder;
    if (game.game_dir)
        old_folder = fs::path(*game.game_dir);
    bool const moved = !old_folder || !same_folder(*old_folder, found->folder);
    // Taken while the record still names the old folder, so the backup holds the old saves. A
    // failure doesn't stop the change: the old folder and its saves stay on disk either way. The
    // program's end does.
    std::optional<BackupBeforeMove> backup;
    std::optional<std::string> taken_id;
    UnheldSaves unheld;
    if (old_folder && moved && saves::is_folder(*old_folder)) {
        auto const outcome = back_up_before_update(app.state, id, app.runtime.stop_flag());
        // The program's end stopped the backup: the game stays where it was, with its saves, rather
        // than move on to a folder its saves never reached.
        if (app.runtime.stopping())
            return std::unexpected(std::string(CLOSING_TEXT));
        // Saves in a save folder the game doesn't read now (the other layout's) are in no backup,
        // yet go to the trash with the folder: the page asks first when there are any.
        if (auto const old_context = save_context(app.state, game)) {
            auto const taken = outcome ? *outcome : std::nullopt;
            unheld = saves_not_in_backup(*old_context, app.state.vault_dir, id, taken);
        }
        backup = backup_before_move(outcome, unheld.size());
        if (outcome && *outcome)
            taken_id = (*outcome)->id;
    }

    auto installed = installed_version_after_assign(found->version, game.latest_version, game.installed_version, update, moved);
    TRY_VOID(store_location(app.state, id, *found, installed));

    // With no backup of its own (none found, or it failed), the change carries nothing: an older
    // backup may hold saves the user has deleted since.
    std::optional<CarriedSaves> carried;
    std::optional<std::vector<std::string>> saves_left_in;
    if (moved && (!backup || taken_id)) {
        std::vector<fs::path> left_behind;
        carried = carry_saves(app, id, taken_id, &left_behind);
        if (!left_behind.empty())
            saves_left_in = folders_left_in(old_folder, left_behind);
    }
    auto keep = old_folder_still_a_game(old_folder, moved, found->folder);
    if (keep && (folder_used_by_other_game(app.state, id, *keep) || folder_holds_user_folders(app.state, *keep) || folder_holds_other_games(*keep)))
        keep.reset();
    std::optional<OldFolderEntry> entry;
    if (keep)
        entry = OldFolderEntry { .folder = *keep, .version = game.installed_version, .told = std::move(unheld) };
    auto remembered = remember_old_folder(app.state, id, std::move(entry));

    // The card is read once the hold has ended, so its running flag shows only a real session.
    busy->release();
    auto card = TRY(read_card_or_missing(app, id));
    return LocateResult {
        .card = std::move(card),
        .engine = found->engine,
        .launch_name = found->launch.has_filename() ? text::path_to_text(found->launch.filename()) : std::string(),
        .installed = std::move(installed),
        .carried = std::move(carried),
        .old_folder = std::move(remembered),
        .backup = std::move(backup),
        .saves_left_in = std::move(saves_left_in),
    };
}

std::expected<LocateResult, std::string> set_folder_and_notify(App& app, std::int64_t id, fs::path const& path, bool update)
{
    auto result = TRY(assign_game_folder(app, id, path, update));
    notify_library_changed(app);
    return result;
}

}
