#pragma once

// What a Ren'Py save archive tells about itself: the name the player gave it, the game version
// that wrote it, and its screenshot, kept as a thumbnail in the data folder.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace veskaro {

// The most read of a save's "json" entry.
inline constexpr std::uint64_t RENPY_JSON_LIMIT = 1'048'576;
// The largest screenshot kept as a thumbnail; a larger one is left out rather than cut, since
// half a picture is no picture.
inline constexpr std::uint64_t SCREENSHOT_LIMIT = 8'388'608;

struct RenpySaveDetails {
    std::optional<std::string> name;
    std::optional<std::string> version;
    std::optional<std::filesystem::path> thumb;
    bool operator==(RenpySaveDetails const&) const = default;
};

// The thumbnail of a save file written at `saved_at`: "{stem}-{saved_at}.png" in the game's
// folder below `thumbs`. A save written again gets a new file; old ones stay.
[[nodiscard]] std::filesystem::path thumbnail_path(std::filesystem::path const& thumbs, std::int64_t game_id,
    std::filesystem::path const& save_file, std::int64_t saved_at);

// Reads the archive's "json" entry for the name and version, and writes its "screenshot.png"
// as the thumbnail unless that file is there already, in which case the screenshot is not read.
// Every failure only leaves its field empty: a save that is no archive gives nothing at all.
[[nodiscard]] RenpySaveDetails renpy_save_details(std::filesystem::path const& save_file,
    std::filesystem::path const& thumbs, std::int64_t game_id, std::int64_t saved_at);

}
