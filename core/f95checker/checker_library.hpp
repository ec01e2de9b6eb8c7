#pragma once

// Reading F95Checker's library: its SQLite database, read through a private copy, turned into
// this program's terms. F95Checker's own files are only ever opened for reading.

#include "core/store/game.hpp"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace veskaro {

// One game of F95Checker's library.
struct CheckerGame {
    std::int64_t id = 0; // the F95zone thread id, 1 or more
    std::string title;
    std::string latest_version; // "Unknown" when F95Checker has none
    std::string developer;
    std::optional<std::string> thread_updated; // "YYYY-MM-DD"
    std::optional<std::string> cover_url;      // the full-size address
    DevStatus dev_status = DevStatus::Ongoing;
    Engine engine = Engine::Other;
    std::optional<std::string> installed_version;
    std::optional<std::string> played_version;
    std::int64_t playtime_secs = 0;
    std::optional<std::int64_t> last_played; // unix seconds
    std::optional<std::int64_t> added_at;    // unix seconds
    std::string notes;
    std::uint8_t rating = 0; // 0 to 5
    std::vector<std::string> labels; // label names, then the tab's name
    bool muted = false;
    std::optional<std::filesystem::path> launch_path; // an existing file
    std::optional<std::filesystem::path> cover_file;  // a picture in F95Checker's "images" folder
};

struct CheckerLibrary {
    std::filesystem::path path; // the database as the caller named it
    std::vector<CheckerGame> games; // in the database's row order
    std::uint64_t skipped_custom = 0;
    std::uint64_t skipped_not_games = 0;
};

// Where the environment puts things the reader depends on.
struct CheckerReadOptions {
    // The folder in which each read makes its own private folder for the copy; the system's
    // temporary folder when none.
    std::optional<std::filesystem::path> temp_root;
};

// Reads the library in the database file at `path`. The failure is a whole sentence for the user:
// "{path} isn't there", "couldn't copy F95Checker's library: …", "that file isn't an F95Checker
// library (it has no games table)" or "couldn't read F95Checker's library: …".
[[nodiscard]] std::expected<CheckerLibrary, std::string> read_checker_library(std::filesystem::path const& path,
    CheckerReadOptions const& options = {});

}
