#include "core/saves/carry.hpp"

#include "core/saves/backup_list.hpp"
#include "core/saves/save_files.hpp"
#include "core/saves/saves_util.hpp"

#include <algorithm>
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

bool holds_in_game_files(Backup const& backup)
{
    return std::ranges::any_of(backup.sources, [](Source const& source) { return is_in_game(source.place) && source.files > 0; });
}

// A relative folder from a manifest stays inside the game's folder: a manifest is a file on disk
// that anything may have edited, and carrying must never write elsewhere.
bool stays_inside(fs::path const& relative)
{
    if (relative.has_root_path())
        return false;
    return std::ranges::none_of(relative, [](fs::path const& part) { return part == ".."; });
}

// Copies one file to a destination that must not exist yet. The destination is created
// exclusively, so a file that appears there meanwhile is left alone rather than replaced.
Copied copy_new_file(fs::path const& from, fs::path const& to)
{
    std::error_code error;
    if (fs::symlink_status(to, error).type() != fs::file_type::not_found)
        return Copied::AlreadyThere;
    fs::create_directories(to.parent_path(), error);
    if (error)
        return Copied::Failed;
    fs::copy_file(from, to, fs::copy_options::none, error);
    if (error == std::errc::file_exists)
        return Copied::AlreadyThere;
    return error ? Copied::Failed : Copied::Yes;
}

}

std::optional<CarriedSaves> carry_saves_from_vault(SaveContext const& context, fs::path const& vault, std::int64_t game_id)
{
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
    auto const chosen = std::ranges::find_if(backups, holds_in_game_files);
    if (chosen == backups.end())
        return std::nullopt;

    std::uint64_t count = 0;
    auto const backup_folder = vault_folder(vault, game_id) / chosen->id;
    for (auto const& source : chosen->sources) {
        auto const* in_game = std::get_if<place::InGame>(&source.place);
        if (!in_game || !saves::is_plain_component(source.stored_as) || !stays_inside(in_game->relative))
            continue;
        auto const stored = backup_folder / source.stored_as;
        auto const target = context.game_dir / in_game->relative;
        for (auto const& file : list_files_recursive(stored)) {
            auto const relative = file.lexically_relative(stored);
            if (relative.empty() || !stays_inside(relative))
                continue;
            switch (copy_new_file(file, target / relative)) {
            case Copied::Yes:
                ++count;
                break;
            case Copied::AlreadyThere:
                break;
            case Copied::Failed:
                return std::nullopt;
            }
        }
    }
    if (count == 0)
        return std::nullopt;
    return CarriedSaves { .files = count, .from_version = chosen->version };
}

}
