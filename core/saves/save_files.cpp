#include "core/saves/save_files.hpp"

#include "core/local/folder_entries.hpp"
#include "core/saves/saves_util.hpp"
#include "core/saves/temporary_names.hpp"

#include <base/descriptor.hpp>

#include <set>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>

namespace veskaro {

namespace fs = std::filesystem;

namespace {

std::optional<std::string_view> save_extension(LocalEngine kind)
{
    switch (kind) {
    case LocalEngine::RenPy:
        return "save";
    case LocalEngine::RpgMakerMv:
        return "rpgsave";
    case LocalEngine::RpgMakerMz:
        return "rmmzsave";
    default:
        return std::nullopt;
    }
}

// The identity of a folder, links followed, or none when it cannot be examined.
std::optional<std::pair<dev_t, ino_t>> folder_identity(fs::path const& folder)
{
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0)
        return std::nullopt;
    return std::pair { info.st_dev, info.st_ino };
}

}

std::optional<fs::path> place_folder(Place const& place, fs::path const& game_dir)
{
    if (auto const* in_game = std::get_if<place::InGame>(&place))
        return in_game->relative.empty() ? game_dir : game_dir / in_game->relative;
    if (auto const* system = std::get_if<place::System>(&place))
        return system->path;
    return std::nullopt;
}

std::vector<fs::path> list_files_recursive(fs::path const& folder, std::vector<fs::path>* stale_temporaries)
{
    std::vector<fs::path> files;
    std::vector<fs::path> pending { folder };
    std::set<std::pair<dev_t, ino_t>> visited;
    while (!pending.empty()) {
        auto const current = std::move(pending.back());
        pending.pop_back();
        // Links may lead back to a folder already listed; each folder is listed once, under the
        // first of its paths in path order, since sub-folders are visited in that order.
        auto const identity = folder_identity(current);
        if (!identity || !visited.insert(*identity).second)
            continue;
        std::vector<fs::path> folders;
        std::error_code error;
        fs::directory_iterator entries(current, error);
        for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
            // The entry's kind comes with the listing; only a link costs a look at its target.
            // The after-playing backup walks every save folder this way, so it matters.
            std::error_code kind_error;
            if (entries->is_directory(kind_error))
                folders.push_back(entries->path());
            else if (!entries->is_regular_file(kind_error))
                continue;
            else if (std::string const name = entries->path().filename().native(); !is_temporary_name(name))
                files.push_back(entries->path());
            else if (stale_temporaries && is_stale_temporary(name))
                stale_temporaries->push_back(entries->path());
        }
        saves::sort_paths(folders);
        pending.insert(pending.end(), folders.rbegin(), folders.rend());
    }
    saves::sort_paths(files);
    return files;
}

std::vector<fs::path> list_save_files(LocalEngine kind, SaveLocation const& location, fs::path const& folder)
{
    if (!saves::is_folder(folder))
        return {};
    std::vector<fs::path> kept;
    if (location.filter) {
        for (auto& file : files_with_extension(folder, location.filter->extension)) {
            std::string const name = file.filename().native();
            if (saves::is_valid_utf8(name) && name.starts_with(location.filter->prefix))
                kept.push_back(std::move(file));
        }
        return kept;
    }
    if (auto const extension = save_extension(kind)) {
        for (auto& file : files_with_extension(folder, *extension)) {
            std::string const name = file.filename().native();
            auto const stem = saves::file_stem(name);
            if (stem != "global" && stem != "config")
                kept.push_back(std::move(file));
        }
        return kept;
    }
    return list_files_recursive(folder);
}

std::vector<LocationFiles> collect_save_files(SaveContext const& context)
{
    std::vector<LocationFiles> collected;
    for (auto const& location : context.locations) {
        std::vector<fs::path> files;
        std::vector<fs::path> stale;
        auto const folder = place_folder(location.place, context.game_dir);
        if (folder && location.filter) {
            files = list_save_files(context.engine, location, *folder);
            // The vault writes such a location's files only into its folder itself.
            if (Descriptor opened(::open(folder->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)); opened.valid())
                remove_stale_temporaries(opened.get());
        } else if (folder) {
            files = list_files_recursive(*folder, &stale);
        }
        // What a killed copy left behind goes now, before anything could take it for a save.
        for (auto const& file : stale) {
            std::error_code error;
            fs::remove(file, error);
        }
        collected.push_back({ location, std::move(files) });
    }
    return collected;
}

}
