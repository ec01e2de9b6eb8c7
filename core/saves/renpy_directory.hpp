#pragma once

// Ren'Py's own save directory name, as a game declares it in "game/options.rpy" or, when only
// compiled files ship, inside their compressed data.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace veskaro {

// Compiled Ren'Py files read besides "options.rpyc".
inline constexpr size_t RPYC_EXTRA_FILES = 40;
// The most decompressed data searched per compiled file, and per search of a game in all: a game
// shipping many large compiled files must not hold the caller for long on every look.
inline constexpr size_t RPYC_INFLATED_LIMIT = 64 * 1024 * 1024;

// The declared save directory, as written (not checked to be a plain folder name), or none.
// "None" declares no directory.
[[nodiscard]] std::optional<std::string> renpy_save_directory(std::filesystem::path const& game_dir);

namespace saves {

// The decompressed bytes a search may still produce across all the files it reads.
struct InflateBudget {
    size_t remaining = RPYC_INFLATED_LIMIT;
};

// The save directory found in one compiled file's bytes: slot 1 of a "RENPY RPC2" file, or a
// whole file without that header, inflated as zlib and searched up to `inflated_limit` bytes.
[[nodiscard]] std::optional<std::string> rpyc_save_directory(std::string_view file,
    size_t inflated_limit = RPYC_INFLATED_LIMIT);

// As above, inflating at most what the budget has left and taking what was inflated from it.
[[nodiscard]] std::optional<std::string> rpyc_save_directory(std::string_view file, InflateBudget& budget);

// A zlib stream (RFC 1950) inflated, keeping at most `limit` bytes of output; none when the
// data are no complete zlib stream within that limit. `produced`, when given, receives how many
// bytes were inflated, a failed stream's included.
[[nodiscard]] std::optional<std::string> inflate_zlib(std::string_view data, size_t limit, size_t* produced = nullptr);

}

}
