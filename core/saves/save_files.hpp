#pragma once

// The files of a save location. Every listing is sorted in path order, so that it is the same
// on every call, and none reports an error: what cannot be listed is simply absent.

#include "core/saves/save_location.hpp"

#include <filesystem>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace veskaro {

// The folder of a place: in-game places joined to the game's folder, system places as they
// are, none for the registry. Nothing is checked on disk.
[[nodiscard]] std::optional<std::filesystem::path> place_folder(Place const& place, std::filesystem::path const& game_dir);

// Every regular file anywhere under the folder, links followed. A folder reached by more than one
// path (a link loop, two links to one folder) is listed once, under its first path in path order.
// The vault's own temporary files are never listed; those a killed run left behind are added to
// `stale_temporaries` when it is given.
[[nodiscard]] std::vector<std::filesystem::path> list_files_recursive(std::filesystem::path const& folder,
    std::vector<std::filesystem::path>* stale_temporaries = nullptr);

// The save files of one location, one per save slot: the filter's files, or the engine's save
// files (Ren'Py, RPG Maker MV and MZ, without "global" and "config"), or every file below.
[[nodiscard]] std::vector<std::filesystem::path> list_save_files(LocalEngine kind, SaveLocation const& location,
    std::filesystem::path const& folder);

// One location and the files listed in it.
struct LocationFiles {
    SaveLocation location;
    std::vector<std::filesystem::path> files;
};

// Everything a backup stores, per location in order: every file below each folder, or only the
// filter's files; nothing for a registry location.
[[nodiscard]] std::vector<LocationFiles> collect_save_files(SaveContext const& context);

}
