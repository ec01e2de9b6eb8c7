#pragma once

// Whether the library's file can be used where it is, judged from the file system before the
// database opens it. The database's own words for these ("disk I/O error", "unable to open
// database file", "attempt to write a readonly database") name neither the file nor the cause,
// and by the time they come it may have made a log and a shared-memory file beside the file.

#include "core/store/database.hpp"

#include <filesystem>

namespace veskaro {

// Nothing when the file, or a new one at its path, can be read and written, with its write-ahead
// log, shared-memory index and journal beside it each a plain file or not there; otherwise the
// sentence naming the file, the cause and what to do. A link is judged by the file it leads to,
// where the database keeps the log; a chain of links to nothing is named by the missing file at
// its end.
[[nodiscard]] DbResult<void> check_library_file(std::filesystem::path const& path);

}
