#pragma once

// The size of a folder tree, as shown beside an old game folder. The walk is bounded so that a
// huge tree (a whole drive picked by mistake) answers quickly with what it has counted.

#include <cstdint>
#include <filesystem>

namespace veskaro {

inline constexpr std::uint64_t FOLDER_SIZE_ENTRY_LIMIT = 300000;

// The sum of the sizes of the regular files below the folder. Symbolic links are neither counted
// nor followed; folders that cannot be listed and entries that cannot be read are passed over.
// Every entry read counts towards `entry_limit`; the walk stops with the sum so far when the
// count would pass it. No recursion: deep trees cannot exhaust the stack.
[[nodiscard]] std::uint64_t folder_size(std::filesystem::path const& folder,
    std::uint64_t entry_limit = FOLDER_SIZE_ENTRY_LIMIT);

}
