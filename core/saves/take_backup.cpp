/*
 * Takes one backup. It first sweeps this game's unfinished backups, collects the save files of
 * each location, reads their stamps once and fingerprints them. It returns nothing when there is
 * nothing to copy, or when an after-playing backup would match the newest one. Otherwise it
 * reserves a uniquely named folder that is marked in progress, and stores each location in a
 * numbered sub-folder, copying its files or exporting its registry key. The manifest is written
 * last. Any failure removes the folder; success prunes old after-playing backups. Copying carries
 * the running totals across locations, so the size limits apply to the backup as a whole.
 */
#include "core/saves/take_backup.hpp"

#include "core/saves/backup_json.hpp"
#include "core/saves/backup_list.hpp"
#include "core/saves/backup_plan.hpp"
#include "core/saves/run_reg.hpp"
#include "core/saves/saves_util.hpp"
#include "core/saves/unfinished_backups.hpp"
#include "core/saves/vault_error.hpp"
#include "core/saves/vault_files.hpp"
#include "core/text/unicode.hpp"
#include "core/util/try.hpp"

#include <base/atomic_file.hpp>

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>

namespace veskaro {

namespace fs = std::filesystem;

namespace {

using Failure = std::unexpected<std::string>;

// Every listed file's metadata, read once for both the fingerprint and the size limits.
using Stamps = std::vector<std::vector<FileStamp>>;

// stamps[i][j] belongs to files[i].files[j]. fingerprint_of and copy_location both rely on this
// alignment.
Stamps read_stamps(std::vector<LocationFiles> const& files)
{
    Stamps stamps;
    for (auto const& [location, paths] : files)
        stamps.push_back(read_file_stamps(paths));
    return stamps;
}

std::string fingerprint_of(std::vector<LocationFiles> const& files, Stamps const& stamps)
{
    SaveFingerprint fingerprint;
    // Each file is added with its location's index, its path as text and its stamp, in listing
    // order.
    for (std::size_t i = 0; i < files.size(); ++i) {
        auto const& paths = files[i].files;
        for (std::size_t j = 0; j < paths.size(); ++j)
            fingerprint.add_file(i, text::path_to_text(paths[j]), stamps[i][j]);
    }
    return fingerprint.text();
}

bool nothing_to_back_up(std::vector<LocationFiles> const& files)
{
    return std::ranges::none_of(files, [](LocationFiles const& entry) {
        // A registry location counts even without listed files, because its content is exported
        // rather than copied. The result is true only when no location has files and none is a
        // registry.
        return !entry.files.empty() || std::holds_alternative<place::Registry>(entry.location.place);
    });
}

std::expected<void, std::string> create_folders(fs::path const& folder)
{
    std::error_code error;
    // An existing folder is not an error here.
    fs::create_directories(folder, error);
    if (error)
        return Failure(error_with_cause("couldn't create the backup folder", error));
    return {};
}

struct Reserved {
    std::string name;
    fs::path folder;
    BackupInProgress guard;
};

// Reserves the backup's folder under the first free name. Creating it fails when the name is
// taken, so two backups made in the same second can never end up in one folder.
std::expected<Reserved, std::string> reserve_backup_folder(fs::path const& game_vault, std::int64_t created, BackupReason reason)
{
    TRY_VOID(create_folders(game_vault));
    // The loop ends only on success or on an error other than EEXIST. For example, a second backup
    // taken in the same second gets EEXIST for attempt 1's name and takes attempt 2's name.
    for (unsigned attempt = 1;; ++attempt) {
        auto name = backup_folder_name(created, reason, attempt);
        auto folder = game_vault / name;
        int error = 0;
        // The folder is created and marked under one lock, so the unfinished-backup sweep skips
        // it. The guard, moved into Reserved, keeps the mark until take_backup returns, which
        // includes the remove_all on failure.
        if (auto guard = BackupInProgress::create(folder, error))
            return Reserved { std::move(name), std::move(folder), std::move(*guard) };
        if (error != EEXIST)
            return Failure(error_with_cause("couldn't create the backup folder", std::error_code(error, std::generic_category())));
    }
}

struct Copying {
    // A reference, so the byte, file and skip counts land in the Backup that take_backup returns.
    Backup& backup;
    fs::path const& backup_folder;
    CopyStop const& stopped;
    fs::path const& game_dir;
};

std::expected<void, std::string> check_stop(Copying const& copying)
{
    // An empty `stopped` never stops.
    if (copying.stopped && copying.stopped())
        return Failure(BACKUP_STOPPED_TEXT);
    return {};
}

std::expected<std::optional<Source>, std::string> export_registry(Source source, place::Registry const& registry,
    fs::path const& sub_folder)
{
    TRY_VOID(create_folders(sub_folder));
    // A key that `reg` refuses (one that does not exist) leaves the source out without a word.
    if (!run_reg({ "export", registry.key, text::path_to_text(sub_folder / "settings.reg"), "/y" }))
        return std::nullopt;
    // The exported settings.reg counts as the source's one file.
    source.files = 1;
    return source;
}

std::expected<std::optional<Source>, std::string> copy_location(Source source, Copying& copying, fs::path const& folder,
    std::vector<fs::path> const& files, std::vector<FileStamp> const& stamps, fs::path const& sub_folder)
{
    for (std::size_t j = 0; j < files.size(); ++j) {
        TRY_VOID(check_stop(copying));
        auto const size = stamps[j].size;
        // The verdict weighs this file against the bytes already copied into the whole backup. A
        // skipped file is counted, and counted again in a second tally when it lies below the game
        // folder.
        if (size_verdict(copying.backup.bytes, size) != SizeVerdict::Copy) {
            ++copying.backup.skipped;
            if (saves::relative_below(files[j], copying.game_dir))
                ++copying.backup.skipped_in_game_folder;
            continue;
        }
        // A file not below its location's folder is left out without being counted as skipped.
        auto const relative = saves::relative_below(files[j], folder);
        if (!relative)
            continue;
        // The copy mirrors the layout below the location folder. For location 0, with folder /g
        // and file /g/sub/1-1.save, the copy goes to <backup>/0/sub/1-1.save.
        auto const destination = sub_folder / *relative;
        TRY_VOID(create_folders(destination.parent_path()));
        // `stopped` is passed on so the copy can end between chunks. Its cancellation becomes
        // BACKUP_STOPPED_TEXT rather than a copy failure.
        if (auto copied = copy_file_contents(files[j], destination, copying.stopped); !copied) {
            if (copied.error() == std::errc::operation_canceled)
                return Failure(BACKUP_STOPPED_TEXT);
            return Failure(error_with_cause("couldn't copy " + text::path_to_text(files[j]), copied.error()));
        }
        ++source.files;
        // The size comes from the stamp read before copying, the same figure the size limit used.
        source.bytes += size;
        copying.backup.bytes += size;
    }
    // A location with nothing copied adds no Source to the manifest.
    if (source.files == 0)
        return std::nullopt;
    return source;
}

std::expected<void, std::string> store_sources(Copying& copying, BackupJob const& job, std::vector<LocationFiles> const& files,
    Stamps const& stamps)
{
    for (std::size_t i = 0; i < files.size(); ++i) {
        auto const& [location, paths] = files[i];
        // stored_as is the location's index, so sub-folder names ("0", "1", …) are unique within
        // the backup.
        Source source { .label = location.label, .place = location.place, .stored_as = std::to_string(i) };
        auto const sub_folder = copying.backup_folder / source.stored_as;
        std::optional<Source> kept;
        TRY_VOID(check_stop(copying));
        if (auto const* registry = std::get_if<place::Registry>(&location.place)) {
            kept = TRY(export_registry(std::move(source), *registry, sub_folder));
        } else if (auto const folder = place_folder(location.place, job.context.game_dir)) {
            kept = TRY(copy_location(std::move(source), copying, *folder, paths, stamps[i], sub_folder));
        }
        if (kept) {
            copying.backup.files += kept->files;
            copying.backup.sources.push_back(std::move(*kept));
        }
    }
    return {};
}

std::expected<void, std::string> write_manifest(Backup const& backup, fs::path const& backup_folder)
{
    // Written last. A folder without backup.json counts as unfinished, so a run killed mid-copy
    // leaves nothing a listing shows. The atomic write means no partial manifest is ever seen.
    auto const text = manifest_text(backup);
    if (!text)
        return Failure("couldn't describe the backup: " + text.error().message);
    if (auto written = write_file_atomically(backup_folder / "backup.json", *text); !written)
        return Failure(error_with_cause("couldn't write the backup", written.error()));
    return {};
}

}

std::expected<std::optional<Backup>, std::string> take_backup(BackupJob const& job)
{
    // A backup of this game cut short earlier may hold the space this one needs.
    remove_unfinished_backups(job.vault, job.game_id);
    // Collected after the sweep, which only touches this game's vault folder.
    auto const files = collect_save_files(job.context);
    if (nothing_to_back_up(files))
        return std::nullopt;

    auto const stamps = read_stamps(files);
    auto fingerprint = fingerprint_of(files, stamps);
    auto const backups = list_backups(job.vault, job.game_id);
    // Only after-playing backups are skipped when unchanged, and only against the newest one. A
    // manual or before-restore backup is always taken.
    if (job.reason == BackupReason::AfterPlaying && !backups.empty() && backups.front().fingerprint == fingerprint)
        return std::nullopt;

    Backup backup {
        .created = job.now(),
        .reason = job.reason,
        .version = job.version,
        .fingerprint = std::move(fingerprint),
        .sequence = next_sequence(backups),
    };
    // vault_folder is where the sweep and pruning also look, so all three agree on the game's
    // folder.
    auto reserved = TRY(reserve_backup_folder(vault_folder(job.vault, job.game_id), backup.created, job.reason));
    backup.id = reserved.name;

    Copying copying { backup, reserved.folder, job.stopped, job.context.game_dir };
    // Both steps share the single failure path below.
    auto const written = [&]() -> std::expected<void, std::string> {
        TRY_VOID(store_sources(copying, job, files, stamps));
        return write_manifest(backup, reserved.folder);
    }();
    if (!written) {
        // Half a backup restores nothing, and when the disk ran full its copies hold the space
        // the library's next write needs; one the program's end stopped is no different. The folder is still marked as being written, so no
        // sweep reaches it meanwhile.
        std::error_code ignored;
        fs::remove_all(reserved.folder, ignored);
        return std::unexpected(written.error());
    }
    // The listing read above, with this backup first: it was taken after all of them.
    auto newest_first = backups;
    newest_first.insert(newest_first.begin(), backup);
    prune_after_playing(job.vault, job.game_id, newest_first, backup.id, job.spared);
    return backup;
}

void prune_after_playing(fs::path const& vault, std::int64_t game_id, std::vector<Backup> const& newest_first,
    std::string_view just_taken, std::string_view spared)
{
    auto const game_vault = vault_folder(vault, game_id);
    // Each failed removal is ignored and the loop goes on with the next id.
    for (auto const& id : backups_to_prune(newest_first, just_taken, spared)) {
        std::error_code error;
        fs::remove_all(game_vault / id, error);
    }
}

}
