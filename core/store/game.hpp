#pragma once

// The game record: one row of the library's `games` table, with its enumerations. The
// enumerations are stored in the database and sent in JSON as their camelCase texts.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veskaro {

// The engine as F95zone tags it; texts "renPy", "rpgMaker", "unity", "unreal", "html", "godot",
// "wolfRpg", "java", "qsp", "flash", "other".
enum class Engine : std::uint8_t {
    RenPy,
    RpgMaker,
    Unity,
    Unreal,
    Html,
    Godot,
    WolfRpg,
    Java,
    Qsp,
    Flash,
    Other,
};

// The development status; texts "ongoing", "onHold", "completed", "abandoned".
enum class DevStatus : std::uint8_t {
    Ongoing,
    OnHold,
    Completed,
    Abandoned,
};

// The engine found in a game's folder; texts "renPy", "rpgMakerMv", "rpgMakerMz", "rpgMakerVxAce",
// "rpgMakerXp", "unity", "unreal", "godot", "wolfRpg", "html", "unknown".
enum class LocalEngine : std::uint8_t {
    RenPy,
    RpgMakerMv,
    RpgMakerMz,
    RpgMakerVxAce,
    RpgMakerXp,
    Unity,
    Unreal,
    Godot,
    WolfRpg,
    Html,
    Unknown,
};

// The camelCase text of each value, as stored and sent.
[[nodiscard]] std::string_view to_text(Engine engine);
[[nodiscard]] std::string_view to_text(DevStatus status);
[[nodiscard]] std::string_view to_text(LocalEngine engine);

// Reading a text back is exact (letter case counts) and never fails: an unknown text gives
// Engine::Other, DevStatus::Ongoing and LocalEngine::Unknown respectively.
[[nodiscard]] Engine engine_from_text(std::string_view text);
[[nodiscard]] DevStatus dev_status_from_text(std::string_view text);
[[nodiscard]] LocalEngine local_engine_from_text(std::string_view text);

// One row of `games`, fields in the table's declared order. The id is the F95zone thread id.
struct Game {
    std::int64_t id = 0;
    std::string title;
    std::string developer;
    Engine engine = Engine::Other;
    DevStatus dev_status = DevStatus::Ongoing;
    std::string latest_version;
    std::optional<std::string> thread_updated; // "YYYY-MM-DD"
    std::optional<std::string> changelog;      // read but never written
    std::optional<std::string> cover_url;
    std::optional<std::string> cover_file;
    std::optional<std::string> installed_version; // none = not installed
    std::optional<std::string> played_version;    // none = never played
    std::int64_t added_at = 0;                    // unix seconds
    std::optional<std::int64_t> details_at;
    std::optional<std::int64_t> checked_at;
    std::optional<std::string> game_dir;    // the file system's bytes, not decoded
    std::optional<std::string> launch_path; // the file system's bytes, not decoded
    std::optional<LocalEngine> local_engine;
    std::int64_t playtime_secs = 0;
    std::int64_t sessions = 0;
    std::optional<std::int64_t> last_played;
    std::string notes;
    std::uint8_t rating = 0; // 0 = not rated, else 1 to 5 stars
    std::vector<std::string> labels;
    bool muted = false; // F95Checker's archived flag
};

// The details of a new game as F95zone gives them, taken by `insert_game`.
struct GameDetails {
    std::string title;
    std::string latest_version;
    std::string developer;
    std::optional<std::string> thread_updated; // "YYYY-MM-DD"
    std::optional<std::string> cover_url;
    DevStatus dev_status = DevStatus::Ongoing;
    Engine engine = Engine::Other;
};

// Where a game lives on disk: its folder, the file to start in it and the engine found there.
struct GameLocation {
    std::filesystem::path folder;
    std::filesystem::path launch;
    LocalEngine engine = LocalEngine::Unknown;
};

}
