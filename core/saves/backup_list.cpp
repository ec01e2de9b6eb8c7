#include "core/saves/backup_list.hpp"

#include "core/saves/backup_json.hpp"
#include "core/saves/saves_util.hpp"

#include <algorithm>
#include <string>

namespace veskaro {

namespace fs = std::filesystem;

fs::path vault_folder(fs::path const& vault, std::int64_t game_id)
{
    return vault / std::to_string(game_id);
}

std::optional<Backup> read_backup_entry(fs::directory_iterator& entries)
{
    std::error_code error;
    for (; entries != fs::directory_iterator(); entries.increment(error)) {
        if (error)
            break;
        auto const bytes = saves::read_whole_file(entries->path() / "backup.json");
        if (!bytes)
            continue;
        auto backup = deserialize_backup(*bytes);
        // Pruning and restoring join the id to the game's vault folder: an id that would name
        // anything but one folder inside it comes from a manifest this program did not write.
        if (!backup || !saves::is_plain_component(backup->id))
            continue;
        entries.increment(error);
        if (error)
            entries = fs::directory_iterator();
        return std::move(*backup);
    }
    entries = fs::directory_iterator();
    return std::nullopt;
}

std::vector<Backup> list_backups(fs::path const& vault, std::int64_t game_id)
{
    std::vector<Backup> backups;
    std::error_code error;
    fs::directory_iterator entries(vault_folder(vault, game_id), error);
    if (error)
        return backups;
    while (auto backup = read_backup_entry(entries))
        backups.push_back(std::move(*backup));

    // std::string compares its bytes as unsigned chars, a prefix counting as the smaller.
    std::stable_sort(backups.begin(), backups.end(), [](Backup const& a, Backup const& b) {
        if (a.created != b.created)
            return a.created > b.created;
        return a.id > b.id;
    });
    return backups;
}

}
