#pragma once

// The cover cache: each game's cover downloaded once into the covers folder as "{id}.{ext}", and
// the addresses that gave no usable image, remembered for the run of the program.

#include "app/app.hpp"

#include <core/store/database.hpp>

#include <asio/awaitable.hpp>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace veskaro {

// Downloads and stores the game's cover unless it has none, has one on disk already, or its
// address gave no usable image before. Every failure is silent: callers read the game again, and
// send the library-changed notice themselves. The file and its record are written on the
// blocking pool.
[[nodiscard]] asio::awaitable<void> cache_cover(App& app, std::int64_t id);

// Whether an earlier download of the address gave no usable image.
[[nodiscard]] bool is_unusable_cover_url(AppState& state, std::string const& url);

// Whether the stored cover path names a regular file (not a folder, not a link); a path whose
// metadata can't be read counts as missing.
[[nodiscard]] bool is_cached_cover(std::string const& cover_file);

// Removes every cover file of the game from the covers folder ("{id}.{extension}", whatever the
// extension), all but `keep` when given. Other files of the folder are left alone.
void remove_cover_files(std::filesystem::path const& covers_dir, std::int64_t id,
    std::optional<std::filesystem::path> const& keep = std::nullopt);

// Removes the cover files that no game keeps: those of games no longer in the library and those
// of a game whose stored cover is another file. Run at start.
[[nodiscard]] DbResult<void> remove_unkept_covers(Database& db, std::filesystem::path const& covers_dir);

}
