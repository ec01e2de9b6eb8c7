/*
 * Finds the save files in a game's folder that backups do not hold. Each query starts from the
 * files under `in_game_save_folders`, collected as lexically normal paths. It then erases the
 * files a backup stores at their place: `saves_not_in_backup` checks presence in one backup, and
 * `saves_in_no_backup` compares size and time, or else bytes, against every backup's copy. What is
 * left is stamped in path order, and `saves_not_told` keeps only the entries whose file or stamp
 * differs from what the user was already shown.
 */
#include "core/saves/unheld_saves.hpp"

#include "core/saves/backup_list.hpp"
#include "core/saves/save_files.hpp"
#include "core/saves/save_locations.hpp"
#include "core/saves/saves_util.hpp"
#include "core/saves/vault_files.hpp"

#include <base/descriptor.hpp>

#include <algorithm>
#include <cerrno>
#include <map>
#include <set>
#include <span>
#include <variant>

#include <unistd.h>

namespace veskaro {

namespace fs = std::filesystem;

namespace {

std::set<fs::path> files_in(SaveContext const& folders)
{
    // Paths are compared as written: backups join the same folders.
    std::set<fs::path> files;
    for (auto const& [location, listed] : collect_save_files(folders)) {
        for (auto const& file : listed)
            files.insert(file.lexically_normal());
    }
    return files;
}

UnheldSaves stamped(std::set<fs::path> const& files)
{
    UnheldSaves saves;
    // Walking the set gives path order; a file whose stamp cannot be read carries zeros.
    for (auto const& file : files)
        saves.push_back({ file, read_file_stamp(file) });
    return saves;
}

// Reads up to the buffer's size, short only at the end of the file; none on a read error.
std::optional<std::size_t> read_full(int fd, std::span<char> buffer)
{
    std::size_t filled = 0;
    while (filled < buffer.size()) {
        // A read can return fewer bytes than asked even in mid-file, so the loop goes on until the
        // buffer is full or read returns 0 at the end.
        auto const count = ::read(fd, buffer.data() + filled, buffer.size() - filled);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return std::nullopt;
        if (count == 0)
            break;
        filled += static_cast<std::size_t>(count);
    }
    return filled;
}

// Whether two regular files hold the same bytes. Anything that can't be read differs.
bool same_bytes(fs::path const& a, fs::path const& b)
{
    // Both are opened and wrapped before the check, so a descriptor opened for one file is still
    // owned when the other failed.
    auto first = open_regular_for_reading(a);
    auto second = open_regular_for_reading(b);
    Descriptor const left(first.value_or(-1));
    Descriptor const right(second.value_or(-1));
    if (!left.valid() || !right.valid())
        return false;
    static constexpr std::size_t chunk = 64 * 1024;
    std::vector<char> left_bytes(chunk);
    std::vector<char> right_bytes(chunk);
    // Both files are read in equal chunks side by side; different counts mean different lengths.
    while (true) {
        auto const got = read_full(left.get(), left_bytes);
        auto const other = read_full(right.get(), right_bytes);
        if (!got || !other || *got != *other || !std::equal(left_bytes.begin(), left_bytes.begin() + *got, right_bytes.begin()))
            return false;
        // A short chunk ends both files: 100 KiB files give 64 then 36 KiB, and 36 < 64 answers
        // true; a file of exactly 64 KiB ends with 0 and 0 bytes, an empty match.
        if (*got < chunk)
            return true;
    }
}

// Whether the stored copy is the save as it is. A backup keeps each save's time to the nanosecond,
// so a save unchanged since has the copy's size and time, and its bytes are read only otherwise.
bool holds_same(fs::path const& save, fs::path const& copy)
{
    auto const stamp = read_file_stamp(save);
    auto const copied = read_file_stamp(copy);
    // A size mismatch answers without reading either file.
    if (stamp.size != copied.size || !saves::is_regular_file(copy))
        return false;
    // Equal times are taken as equal content; a save rewritten with the same bytes but a newer
    // time still counts as held, after a byte comparison.
    return stamp.modified_ns == copied.modified_ns || same_bytes(save, copy);
}

// Where a backup stored the file of the game's folder, for each in-game source whose folder holds it.
std::vector<fs::path> stored_copies(Backup const& backup, fs::path const& backup_folder, fs::path const& game_dir,
    fs::path const& file)
{
    std::vector<fs::path> copies;
    for (auto const& source : backup.sources) {
        // Only in-game sources are matched, and only a `stored_as` that `is_plain_component`
        // accepts is joined under the backup folder.
        if (!std::holds_alternative<place::InGame>(source.place) || !saves::is_plain_component(source.stored_as))
            continue;
        auto const folder = place_folder(source.place, game_dir);
        if (!folder)
            continue;
        // The folder is normalized because the file paths from `files_in` are. For example, a
        // source folder `game_dir/www/save` stored as "s1" maps `game_dir/www/save/slot1.sav` to
        // `backup_folder/s1/slot1.sav`.
        if (auto const relative = saves::relative_below(file, folder->lexically_normal()))
            copies.push_back(backup_folder / source.stored_as / *relative);
    }
    return copies;
}

}

SaveContext in_game_save_folders(SaveContext const& context)
{
    // The new context keeps the game folder and engine but holds only the in-game locations.
    SaveContext folders { context.game_dir, context.engine, {} };
    for (auto const& location : context.locations) {
        if (std::holds_alternative<place::InGame>(location.place))
            folders.locations.push_back(location);
    }
    if (context.engine != LocalEngine::RpgMakerMv && context.engine != LocalEngine::RpgMakerMz)
        return folders;
    // Both layouts are added for MV and MZ, so saves left in the other layout's folder are still
    // found.
    for (char const* folder : { "save", "www/save" }) {
        auto const listed = std::ranges::any_of(folders.locations, [&](SaveLocation const& location) {
            auto const* in_game = std::get_if<place::InGame>(&location.place);
            // The comparison is normalized, so a listed "www/./save" counts as "www/save".
            return in_game && in_game->relative.lexically_normal() == fs::path(folder);
        });
        if (!listed)
            folders.locations.push_back(rpg_maker_location_named(context.engine, folder));
    }
    return folders;
}

UnheldSaves saves_not_in_backup(SaveContext const& context, fs::path const& vault, std::int64_t game_id,
    std::optional<Backup> const& backup)
{
    auto files = files_in(in_game_save_folders(context));
    // With no backup, every file stays unheld.
    if (backup) {
        auto const backup_folder = vault_folder(vault, game_id) / backup->id;
        for (auto const& source : backup->sources) {
            auto const folder = place_folder(source.place, context.game_dir);
            if (!folder || !saves::is_plain_component(source.stored_as))
                continue;
            auto const stored = backup_folder / source.stored_as;
            // Presence alone counts here: each stored file is mapped back to its place under the
            // source folder and erased, whatever its content.
            for (auto const& file : list_files_recursive(stored)) {
                if (auto const relative = saves::relative_below(file, stored))
                    files.erase((*folder / *relative).lexically_normal());
            }
        }
    }
    return stamped(files);
}

UnheldSaves saves_in_no_backup(SaveContext const& context, fs::path const& vault, std::int64_t game_id)
{
    auto files = files_in(in_game_save_folders(context));
    auto const backups = list_backups(vault, game_id);
    auto const game_folder = vault_folder(vault, game_id);
    // A file is dropped as soon as any copy at its place in any backup holds the same content, so
    // the cost grows with files times backups.
    std::erase_if(files, [&](fs::path const& file) {
        return std::ranges::any_of(backups, [&](Backup const& backup) {
            auto const copies = stored_copies(backup, game_folder / backup.id, context.game_dir, file);
            return std::ranges::any_of(copies, [&](fs::path const& copy) { return holds_same(file, copy); });
        });
    });
    return stamped(files);
}

UnheldSaves saves_not_told(UnheldSaves const& now, UnheldSaves const& told)
{
    std::map<fs::path, FileStamp> known;
    // When a file is listed twice, emplace keeps the first entry.
    for (auto const& save : told)
        known.emplace(save.file, save.stamp);
    UnheldSaves untold;
    for (auto const& save : now) {
        auto const found = known.find(save.file);
        // A changed stamp reports the file again; for example, told size 10 and now size 12. A
        // file that is told but gone is simply absent from the answer.
        if (found == known.end() || found->second != save.stamp)
            untold.push_back(save);
    }
    return untold;
}

}
