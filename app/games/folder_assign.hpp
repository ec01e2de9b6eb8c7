#pragma once

// Tying a library game to its folder on disk: the game is detected in the folder, its saves are
// backed up when it leaves a folder that still exists, its installed version is settled from the
// folder's name, the new location is stored, in-game saves are carried into the new folder and the
// old folder is remembered for the user to trash or keep. Saves are carried only from the backup
// the change has just taken when it took one: an older backup may hold saves the user has deleted
// since. The folder commands and the adding of
// a scan's picks assign folders through here.

#include "app/app.hpp"
#include "app/games/old_folders.hpp"

#include <core/saves/carry.hpp>
#include <core/store/card.hpp>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace veskaro {

// What became of the backup of the saves taken as the game left a folder that still exists. The
// page offers to trash that folder, so it must know whether a backup holds its saves.
struct BackupBeforeMove {
    enum class Outcome : std::uint8_t {
        Taken,   // a new backup holds the saves as they were, but for `skipped`
        NoSaves, // there were no saves to back up
        Failed,
    };
    Outcome outcome = Outcome::Taken;
    std::optional<std::string> reason; // why it failed
    // Saves inside the old folder that the backup taken left out by its size limits: their only
    // copy is in the old folder.
    std::uint64_t skipped = 0;
    // Saves it left out that lie elsewhere (the user's folders): not backed up, but they stay
    // where the game keeps them whatever becomes of the old folder.
    std::uint64_t skipped_elsewhere = 0;
    // Other files in the old folder's save folders (in either layout, for a game that has two)
    // that the backup doesn't hold: a folder the game no longer read, or no backup at all.
    std::uint64_t not_backed_up = 0;
    bool operator==(BackupBeforeMove const&) const = default;
};

// The answer of an assignment; fields in the order of the JSON keys.
struct LocateResult {
    GameCard card; // read back after every write
    LocalEngine engine = LocalEngine::Unknown;
    std::string launch_name; // the launch file's name, "" when it has none
    std::string installed;   // the installed version stored
    std::optional<CarriedSaves> carried;
    std::optional<OldFolder> old_folder;    // remembered by this assignment
    std::optional<BackupBeforeMove> backup; // none when no backup was attempted
    // When saves of the backup carried from had no save folder in the new folder: the folders of
    // the old folder that still hold them (none when it is gone). They stay in the vault too.
    std::optional<std::vector<std::string>> saves_left_in;
};

// The refusal of a folder whose path is not valid text: the page could not name it again.
[[nodiscard]] std::string unusable_folder_text(std::filesystem::path const& folder);

// {"card","engine","launchName","installed","carried","oldFolder","backup","savesLeftIn"}; the
// backup as {"outcome","reason","skipped","skippedElsewhere","notBackedUp"}, its outcome "taken",
// "noSaves" or "failed", and the two skipped counts 0 unless a backup taken left saves out;
// "savesLeftIn" null or an array of folder texts.
[[nodiscard]] nlohmann::ordered_json locate_result_json(LocateResult const& result);

// The installed version to store when a game gets a folder whose name announces `found` (if any).
// A version that matches the latest (even by its numeric core alone) is stored as the latest's
// text, and so is any folder the user calls a new update when its name says nothing else.
[[nodiscard]] std::string installed_version_after_assign(std::optional<std::string> const& found,
    std::string const& latest, std::optional<std::string> const& installed, bool update, bool moved);

// Assigns the folder at `path` (or the game found below it) to the game; `update` says the user
// unpacked a new version there. Answers the result or the user's message; sends no event itself
// (carrying saves may send "saves:changed"). The game is held busy throughout, so it cannot be
// started meanwhile. Runs on its caller's thread, blocking file work included.
[[nodiscard]] std::expected<LocateResult, std::string> assign_game_folder(App& app, std::int64_t id,
    std::filesystem::path const& path, bool update);

// assign_game_folder, then "library:changed" and the tray rebuilt when it succeeded.
[[nodiscard]] std::expected<LocateResult, std::string> set_folder_and_notify(App& app, std::int64_t id,
    std::filesystem::path const& path, bool update);

}
