#pragma once

// Opening the library database ("library.sqlite3") and bringing its schema up to date.

#include "core/store/database.hpp"

#include <chrono>
#include <cstddef>
#include <filesystem>

namespace veskaro {

// The highest schema version this program reads, and the one it leaves in every library it opens.
inline constexpr int SCHEMA_VERSION = 3;

// Opens (or creates) the library file in write-ahead mode and migrates it to SCHEMA_VERSION.
// A file of another program's, or a library of a newer schema, is refused and left byte for byte
// as it was, the write-ahead log beside it too, with no journal, log or shared-memory file created
// beside it. So is a path the library can't be used at (a folder, a link to nothing, a file or
// folder that can't be written, a log or index beside it that is no file), and a file that is no
// database or that another program keeps locked past `lock_wait`, each with a sentence that names
// the file and what to do.
// Every migration step may run again, so an upgrade cut short finishes on the next open.
[[nodiscard]] DbResult<Database> open_library(std::filesystem::path const& path,
    std::chrono::milliseconds lock_wait = DEFAULT_LOCK_WAIT);

// Points stored cover paths that lie outside `covers` at the file of the same name in `covers`,
// where that file exists. Answers the number of rows changed.
[[nodiscard]] DbResult<std::size_t> relocate_cover_paths(Database& db, std::filesystem::path const& covers);

}
