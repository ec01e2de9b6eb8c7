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

std::optional<Backup> read_backup_entry(FolderReader& entries)
{
    while (auto const entry = entries.next()) {
        auto const bytes = saves::read_whole_file(*entry / "backup.json");
        if (!bytes)
            continue;
        auto backup = deserialize_backup(*bytes);
        // Pruning and restoring join the id to the game's vault folder: an id that would name
        // anything but one folder inside it comes from a manifest this program did not write.
        if (!backup || !saves::is_plain_component(backup->id))
            continue;
        return std::move(*backup);
    }
    return std::nullopt;
}

std::vector<Backup> collect_backups(FolderReader& entries)
{
    std::vector<Backup> backups;
    while (auto backup = read_backup_entry(entries))
        backups.push_back(std::move(*backup));

    // The order taken comes first: a clock that was ahead dates a backup after those taken since.
    // std::string compares its bytes as unsigned chars, a prefix counting as the smaller.
    std::stable_sort(backups.begin(), backups.end(), [](Backup const& a, Backup const& b) {
        if (a.sequence.value_or(0) != b.sequence.value_or(0))
            return a.sequence.value_or(0) > b.sequence.value_or(0);
        if (a.created != b.created)
            return a.created > b.created;
        return a.id > b.id;
    });
    return backups;
}

std::vector<Backup> list_backups(fs::path const& vault, std::int64_t game_id)
{
    auto entries = FolderReader::open(vault_folder(vault, game_id));
    if (!entries)
        return {};
    return collect_backups(*entries);
}

}
