/*
 * Copies a backup's in-game save files into the game's current folder. carry_saves_from_vault
 * first requires every in-game location of the context to be empty. It then picks the first backup
 * in list_backups order that holds in-game files, or only the one named by only_from. Each in-game
 * source is mapped through in_game_target, and its files are copied by NewFileCopier, which opens
 * folders without following links and never replaces what is already there. Only files actually
 * written are counted.
 */
#include "core/saves/carry.hpp"

#include "core/saves/backup_list.hpp"
#include "core/saves/in_game_target.hpp"
#include "core/saves/no_follow.hpp"
#include "core/saves/save_files.hpp"
#include "core/saves/saves_util.hpp"
#include "core/saves/temporary_names.hpp"

#include <algorithm>
#include <set>
#include <system_error>
#include <variant>

namespace veskaro {

namespace fs = std::filesystem;

namespace {

enum class Copied : std::uint8_t { Yes, AlreadyThere, Failed };

bool is_in_game(Place const& place)
{
    return std::holds_alternative<place::InGame>(place);
}

// A backup whose in-game sources all recorded zero files does not count as holding any.
bool holds_in_game_files(Backup const& backup)
{
    return std::ranges::any_of(backup.sources, [](Source const& source) { return is_in_game(source.place) && source.files > 0; });
}

// A relative folder from a manifest stays inside the game's folder: a manifest is a file on disk
// that anything may have edited, and carrying must never write elsewhere.
bool stays_inside(fs::path const& relative)
{
    // A rooted path such as "/etc" is refused, and so is "a/../b", even though it would resolve
    // inside the folder.
    if (relative.has_root_path())
        return false;
    return std::ranges::none_of(relative, [](fs::path const& part) { return part == ".."; });
}

// Copies one file to `below` inside the game's folder, as restore writes: no link below the game's
// folder is followed, and the file appears under its name only whole. Nothing already there is
// replaced, so a file that appears meanwhile is left alone.
class NewFileCopier {
public:
    explicit NewFileCopier(fs::path game_dir)
        : m_game_dir(std::move(game_dir))
    {
    }

    // Each file's parent folder is opened below the game's folder, creating missing parts along
    // the way.
    Copied copy(fs::path const& from, fs::path const& below)
    {
        auto const folder = open_folder_below(m_game_dir, below.parent_path());
        if (!folder)
            return Copied::Failed;
        // The set records each parent folder, so stale temporaries are removed only the first time
        // a folder is used during one carry.
        if (m_swept.insert(below.parent_path()).second)
            remove_stale_temporaries(folder->get());
        auto const copied = copy_new_into_folder(from, folder->get(), below.filename().native());
        // An existing name is not a failure: it is reported as AlreadyThere and the file is
        // skipped.
        if (!copied && copied.error() == std::errc::file_exists)
            return Copied::AlreadyThere;
        return copied ? Copied::Yes : Copied::Failed;
    }

private:
    fs::path m_game_dir;
    std::set<fs::path> m_swept;
};

}

std::optional<CarriedSaves> carry_saves_from_vault(SaveContext const& context, fs::path const& vault, std::int64_t game_id,
    std::optional<std::string> const& only_from, std::vector<fs::path>* left_behind)
{
    // One in-game location that already holds files stops the carry, and so does a game with no
    // in-game location at all.
    bool any_in_game = false;
    for (auto const& [location, files] : collect_save_files(context)) {
        if (!is_in_game(location.place))
            continue;
        if (!files.empty())
            return std::nullopt;
        any_in_game = true;
    }
    if (!any_in_game)
        return std::nullopt;

    auto const backups = list_backups(vault, game_id);
    // With only_from, only that id may be chosen, and it still must hold in-game files.
    auto const chosen = std::ranges::find_if(backups, [&](Backup const& backup) {
        return (!only_from || backup.id == *only_from) && holds_in_game_files(backup);
    });
    if (chosen == backups.end())
        return std::nullopt;

    std::uint64_t count = 0;
    NewFileCopier copier(context.game_dir);
    auto const backup_folder = vault_folder(vault, game_id) / chosen->id;
    for (auto const& source : chosen->sources) {
        auto const* in_game = std::get_if<place::InGame>(&source.place);
        // Sources are skipped when they are not in-game, when stored_as is more than one plain
        // folder name, or when their relative folder would leave the game's folder.
        if (!in_game || !saves::is_plain_component(source.stored_as) || !stays_inside(in_game->relative))
            continue;
        auto const target = in_game_target(context.engine, in_game->relative, context.locations);
        if (!target) {
            // Only a source that recorded files is reported as left behind.
            if (left_behind && source.files > 0)
                left_behind->push_back(in_game->relative);
            continue;
        }
        auto const stored = backup_folder / source.stored_as;
        for (auto const& file : list_files_recursive(stored)) {
            // Paths are taken relative to the stored folder; an empty result or one that escapes
            // is skipped.
            auto const relative = file.lexically_relative(stored);
            if (relative.empty() || !stays_inside(relative))
                continue;
            switch (copier.copy(file, *target / relative)) {
            case Copied::Yes:
                ++count;
                break;
            case Copied::AlreadyThere:
                break;
            case Copied::Failed:
                // The first failed copy ends the whole carry with none, without trying the
                // remaining files.
                return std::nullopt;
            }
        }
    }
    // For example, when every file was AlreadyThere, nothing was carried and the result is none.
    if (count == 0)
        return std::nullopt;
    return CarriedSaves { .files = count, .from_version = chosen->version };
}

}
