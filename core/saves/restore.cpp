#include "core/saves/restore.hpp"

#include "core/saves/backup_json.hpp"
#include "core/saves/backup_list.hpp"
#include "core/saves/in_game_target.hpp"
#include "core/saves/no_follow.hpp"
#include "core/saves/restore_guard.hpp"
#include "core/saves/run_reg.hpp"
#include "core/saves/save_files.hpp"
#include "core/saves/saves_util.hpp"
#include "core/saves/temporary_names.hpp"
#include "core/saves/vault_error.hpp"
#include "core/text/unicode.hpp"

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <fcntl.h>
#include <sys/stat.h>

namespace veskaro {

namespace fs = std::filesystem;

namespace {

bool is_clean_relative(fs::path const& relative)
{
    if (relative.has_root_path())
        return false;
    return std::ranges::none_of(relative, [](fs::path const& component) { return component == ".."; });
}

// Every source's stored folder stays inside the backup and every in-game folder inside the game.
bool sources_stay_inside(Backup const& backup)
{
    return std::ranges::all_of(backup.sources, [](Source const& source) {
        if (!saves::is_plain_component(source.stored_as))
            return false;
        if (auto const* in_game = std::get_if<place::InGame>(&source.place))
            return is_clean_relative(in_game->relative);
        return true;
    });
}

bool is_missing(fs::path const& path)
{
    std::error_code error;
    return fs::symlink_status(path, error).type() == fs::file_type::not_found;
}

bool is_current_location(Place const& place, std::vector<SaveLocation> const& locations)
{
    return std::ranges::any_of(locations, [&](SaveLocation const& location) { return location.place == place; });
}

void restore_registry(Source const& source, fs::path const& stored, RestoreResult& result)
{
    auto const file = stored / "settings.reg";
    if (saves::is_regular_file(file) && run_reg({ "import", text::path_to_text(file) }))
        ++result.files;
    else
        result.failed.push_back(source.label + ": the registry settings couldn't be put back");
}

// Why a file couldn't be copied to the destination. A save there that is a link, or anything but
// a regular file, is refused before anything is written, and the system's words for that ("Too
// many levels of symbolic links", "Is a directory" for a pipe) don't say so.
std::string not_restored(fs::path const& destination, std::error_code const& cause)
{
    if (cause == std::errc::too_many_symbolic_link_levels)
        return text::path_to_text(destination) + ": the save there is a link, which a restore does not write through";
    if (cause == std::errc::is_a_directory)
        return text::path_to_text(destination) + ": not a regular file, so the restore left it as it is";
    return error_with_cause(text::path_to_text(destination), cause);
}

// Why the destination's folder couldn't be opened; a link on the way is never followed.
std::string folder_not_opened(fs::path const& destination, std::error_code const& cause)
{
    if (cause == std::errc::too_many_symbolic_link_levels)
        return text::path_to_text(destination) + ": the save folder is a link, which a restore does not write through";
    return error_with_cause(text::path_to_text(destination), cause);
}

// Why the file in the open folder may not be written; none when it may. Anything there but a
// regular file is left to the copy, which refuses it.
std::optional<std::string> refusal_at(RestoreGuard const& guard, int folder, fs::path const& destination)
{
    struct stat info {};
    if (::fstatat(folder, destination.filename().c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return guard.refusal_to_replace(destination, static_cast<std::uint64_t>(info.st_size));
}

// Why a file of the source may not be written to its place below the anchor (the relative path
// given), none when it may.
using Clash = std::function<std::optional<std::string>(fs::path const& below_anchor)>;

// The anchor is the folder written below without following links: the game's folder for an
// in-game source, the location's own folder otherwise. A folder made anew holds nothing but what
// this restore puts there, so the guard has nothing to keep in it.
void restore_folder(fs::path const& anchor, fs::path const& below, fs::path const& stored, RestoreGuard const* guard,
    RestoreResult& result, Clash const& clash = {})
{
    std::set<fs::path> swept;
    for (auto const& file : list_files_recursive(stored)) {
        auto const relative = saves::relative_below(file, stored);
        if (!relative)
            continue;
        auto const inside = below / relative->parent_path();
        auto const destination = anchor / inside / relative->filename();
        if (auto clashed = clash ? clash(inside / relative->filename()) : std::nullopt) {
            result.failed.push_back(text::path_to_text(destination) + ": " + *clashed);
            continue;
        }
        if (auto refused = guard ? guard->refusal_to_write(destination) : std::nullopt) {
            result.failed.push_back(std::move(*refused));
            continue;
        }
        auto const folder = open_folder_below(anchor, inside);
        if (!folder) {
            result.failed.push_back(folder_not_opened(destination, folder.error()));
            continue;
        }
        if (auto refused = guard ? refusal_at(*guard, folder->get(), destination) : std::nullopt) {
            result.failed.push_back(std::move(*refused));
            continue;
        }
        // Copies of an earlier restore that was killed half-way go before this one writes.
        if (swept.insert(inside).second)
            remove_stale_temporaries(folder->get());
        if (auto copied = copy_into_folder(file, folder->get(), relative->filename().native()); !copied) {
            result.failed.push_back(not_restored(destination, copied.error()));
            continue;
        }
        ++result.files;
    }
}

// Where each in-game source's files go back to, and which source each place is written from.
// Two sources may lead to one folder: a backup of a game that kept saves in both RPG Maker layouts,
// restored into a version laid out one way. A file is then written once, from the source stored
// from a folder the game keeps its saves in now, else from the first in the backup.
class InGamePlan {
public:
    InGamePlan(Backup const& backup, fs::path const& backup_folder, LocalEngine engine, std::vector<SaveLocation> const& locations)
    {
        // Sources stored from a folder that is a save location now first: they stay where they were.
        std::vector<std::size_t> at_home;
        std::vector<std::size_t> moved;
        for (std::size_t index = 0; index < backup.sources.size(); ++index) {
            auto const* in_game = std::get_if<place::InGame>(&backup.sources[index].place);
            if (!in_game)
                continue;
            auto const target = in_game_target(engine, in_game->relative, locations);
            m_targets.emplace(index, target.value_or(in_game->relative));
            bool const home = target && target->lexically_normal() == in_game->relative.lexically_normal();
            (home ? at_home : moved).push_back(index);
        }
        for (auto const& sources : { at_home, moved }) {
            for (auto const index : sources)
                claim_places(index, backup_folder / backup.sources[index].stored_as);
        }
    }

    [[nodiscard]] fs::path const& target(std::size_t source) const { return m_targets.at(source); }

    // Why the source's file may not go to that place: another source's file goes there. Names the
    // folder the file was stored from, which tells it from the one written.
    [[nodiscard]] std::optional<std::string> clash(std::size_t source, fs::path const& below_game, Backup const& backup) const
    {
        auto const writer = m_writer.find(below_game.lexically_normal());
        if (writer == m_writer.end() || writer->second == source)
            return std::nullopt;
        auto const& from = std::get<place::InGame>(backup.sources[source].place).relative;
        return "another saved file of this backup goes to the same place (from " + text::lossy_utf8(from.generic_string()) + ")";
    }

private:
    // The places the source's files go to that no source claimed before are its own.
    void claim_places(std::size_t source, fs::path const& stored)
    {
        for (auto const& file : list_files_recursive(stored)) {
            if (auto const relative = saves::relative_below(file, stored))
                m_writer.emplace((m_targets.at(source) / *relative).lexically_normal(), source);
        }
    }

    std::map<std::size_t, fs::path> m_targets;
    std::map<fs::path, std::size_t> m_writer;
};

}

nlohmann::ordered_json restore_result_json(RestoreResult const& result)
{
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["files"] = result.files;
    json["failed"] = result.failed;
    return json;
}

bool is_listed_backup(fs::path const& vault, std::int64_t game_id, std::string_view backup_id)
{
    return std::ranges::any_of(list_backups(vault, game_id), [&](Backup const& backup) { return backup.id == backup_id; });
}

std::expected<RestoreResult, std::string> restore_backup_files(RestoreJob const& job)
{
    auto const& id = job.backup_id;
    if (id.find('/') != std::string::npos || id.find('\\') != std::string::npos || id.find("..") != std::string::npos)
        return std::unexpected(std::string(NOT_A_BACKUP_TEXT));
    auto const backup_folder = vault_folder(job.vault, job.game_id) / id;
    auto const bytes = saves::read_whole_file(backup_folder / "backup.json");
    if (!bytes)
        return std::unexpected(std::string(DAMAGED_BACKUP_TEXT));
    auto const backup = deserialize_backup(*bytes);
    if (!backup || !sources_stay_inside(*backup))
        return std::unexpected(std::string(DAMAGED_BACKUP_TEXT));

    auto const guard = RestoreGuard::create(job.vault, job.game_id, job.before_restore, job.game_dir, job.locations);
    InGamePlan const plan(*backup, backup_folder, job.engine, job.locations);
    RestoreResult result;
    for (std::size_t index = 0; index < backup->sources.size(); ++index) {
        auto const& source = backup->sources[index];
        auto const stored = backup_folder / source.stored_as;
        if (std::holds_alternative<place::InGame>(source.place)) {
            restore_folder(job.game_dir, plan.target(index), stored, &guard, result,
                [&](fs::path const& below_game) { return plan.clash(index, below_game, *backup); });
            continue;
        }
        auto const* system = std::get_if<place::System>(&source.place);
        bool const own_folder = system && job.is_save_folder && job.is_save_folder(system->path);
        if (!own_folder && !is_current_location(source.place, job.locations)) {
            result.failed.push_back(source.label + ": that place isn't one of this game's save locations now");
            continue;
        }
        if (system)
            restore_folder(system->path, {}, stored, is_missing(system->path) ? nullptr : &guard, result);
        else
            restore_registry(source, stored, result);
    }
    return result;
}

}
