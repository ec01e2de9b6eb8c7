#pragma once

// Recognising a game in a folder: where it is (descending into lone sub-folders), which engine
// made it, which file starts it, and which version the folder name announces. Only reads the
// file system; never throws, safe from any thread.

#include "core/local/folder_index.hpp"
#include "core/local/local_engine.hpp"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veskaro {

struct LocalGame {
    std::filesystem::path folder; // where the game was found, possibly below the folder asked about
    std::filesystem::path launch; // an "exe" of `folder` (a native launcher when it has none), or for Html a page of it
    LocalEngine engine = LocalEngine::Unknown;
    std::optional<std::string> version; // from a folder name, "_" turned into "."

    bool operator==(LocalGame const&) const = default;
};

enum class DetectErrorKind : std::uint8_t {
    NotAFolder,      // not a directory, or it cannot be examined
    NothingToLaunch, // a directory, but nothing in it can be started
};

struct DetectError {
    DetectErrorKind kind;
    std::filesystem::path path; // exactly as given, not the descended folder

    bool operator==(DetectError const&) const = default;
};

[[nodiscard]] std::expected<LocalGame, DetectError> detect_local_game(std::filesystem::path const& folder);

// An RPG Maker MV or MZ game keeps the engine's core file in "js", at the top of its folder or
// inside "www".
struct RpgMakerCore {
    std::filesystem::path file; // as spelled on disk
    bool inside_www = false;
};

// Where the core file of `engine` (RpgMakerMv or RpgMakerMz) lies, trying the layouts in the
// order detection does; none when neither holds it.
[[nodiscard]] std::optional<RpgMakerCore> find_rpg_maker_core(local::FolderIndex const& index, LocalEngine engine);

// Whether the page that package.json's "main" names lies inside "www" (true) or at the top of the
// game's folder (false); none when the text is no JSON object whose "main" names a page in either.
[[nodiscard]] std::optional<bool> main_page_inside_www(std::string_view package_json);

// The layouts an RPG Maker MV or MZ game may run from: the one that holds the core file; where
// both do, the one whose page package.json's "main" loads; both, in detection's order, when that
// can't be told. Empty when neither holds it.
[[nodiscard]] std::vector<RpgMakerCore> rpg_maker_cores(local::FolderIndex const& index, LocalEngine engine);

}
