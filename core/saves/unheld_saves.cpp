#include "core/saves/unheld_saves.hpp"

#include "core/saves/backup_list.hpp"
#include "core/saves/save_files.hpp"
#include "core/saves/saves_util.hpp"

#include <set>
#include <variant>

namespace veskaro {

namespace fs = std::filesystem;

std::uint64_t count_unheld_in_game_saves(SaveContext const& context, fs::path const& vault, std::int64_t game_id,
    std::optional<Backup> const& backup)
{
    SaveContext in_game { context.game_dir, context.engine, {} };
    for (auto const& location : context.locations) {
        if (std::holds_alternative<place::InGame>(location.place))
            in_game.locations.push_back(location);
    }
    if (context.engine == LocalEngine::RpgMakerMv || context.engine == LocalEngine::RpgMakerMz) {
        for (char const* folder : { "save", "www/save" })
            in_game.locations.push_back(in_game_location(folder, folder));
    }
    // Paths are compared as written: the backup joined the same folders.
    std::set<fs::path> files;
    for (auto const& [location, listed] : collect_save_files(in_game)) {
        for (auto const& file : listed)
            files.insert(file.lexically_normal());
    }
    if (backup) {
        auto const backup_folder = vault_folder(vault, game_id) / backup->id;
        for (auto const& source : backup->sources) {
            auto const folder = place_folder(source.place, context.game_dir);
            if (!folder || !saves::is_plain_component(source.stored_as))
                continue;
            auto const stored = backup_folder / source.stored_as;
            for (auto const& file : list_files_recursive(stored)) {
                if (auto const relative = saves::relative_below(file, stored))
                    files.erase((*folder / *relative).lexically_normal());
            }
        }
    }
    return files.size();
}

}
