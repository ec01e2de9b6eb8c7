#pragma once

// The F95Checker import: what an import of F95Checker's library would bring (the preview, for a
// path given, found in F95Checker's usual place or picked in a dialog) and the import itself.

#include "app/app.hpp"

#include <platform/platform.hpp>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace veskaro {

using platform::CommandResult;

inline constexpr char const* CHECKER_PICK_TITLE = "Where is F95Checker's db.sqlite3?";
inline constexpr char const* CHECKER_FILTER_NAME = "F95Checker library";

struct ImportPreview {
    std::string path; // the database that was read, as text
    std::uint64_t to_add = 0;
    std::uint64_t to_fill = 0;
    std::uint64_t skipped_custom = 0;
    std::uint64_t skipped_not_games = 0;
    std::uint64_t installed = 0;
    std::uint64_t played = 0;
    std::uint64_t rated = 0;
    std::uint64_t labelled = 0;
    std::uint64_t with_notes = 0;
    std::uint64_t with_folder = 0;
    std::uint64_t with_cover = 0;
};

struct ImportResult {
    std::uint64_t added = 0;
    std::uint64_t filled = 0;
    std::uint64_t folders = 0;
    std::uint64_t covers = 0;
    std::uint64_t skipped_custom = 0;
    std::uint64_t skipped_not_games = 0;
    std::vector<std::string> failed; // "{title}: {reason}", in import order
};

// Starts the update check that follows an import which added or filled games.
using CheckStarter = std::function<void(App&)>;

// F95Checker's usual database: "f95checker/db.sqlite3" in $XDG_CONFIG_HOME when that is an
// absolute path, else in ~/.config; none without a usable home.
[[nodiscard]] std::optional<std::filesystem::path> usual_checker_database(std::optional<std::string> const& xdg_config_home,
    std::optional<std::string> const& home);

// The preview of the database at `path`, or at the usual place when none is given; none when no
// path is given and the usual place holds no database.
[[nodiscard]] std::expected<std::optional<ImportPreview>, std::string> preview_checker_import(App& app,
    std::optional<std::filesystem::path> const& path);

// Imports the database: new games inserted, known games' gaps filled, folders and covers placed.
// Announces the change and, when a game was added or filled, starts an update check.
[[nodiscard]] std::expected<ImportResult, std::string> import_checker_library(App& app, std::filesystem::path const& path,
    CheckStarter const& start_check);

// Asks the user for the database in the system's file dialog; none when the user cancels.
[[nodiscard]] asio::awaitable<std::expected<std::optional<ImportPreview>, std::string>> pick_checker_library(App& app);

// Starts the update check in the background, without waiting for it.
void start_check_after_import(App& app);

// The JSON forms, keys in the order the page reads them; the preview's none is null.
[[nodiscard]] nlohmann::ordered_json import_preview_to_json(std::optional<ImportPreview> const& preview);
[[nodiscard]] nlohmann::ordered_json import_result_to_json(ImportResult const& result);

// The commands "f95checker_preview" {path: optional text}, "f95checker_pick" and
// "f95checker_import" {path: text}.
[[nodiscard]] CommandResult f95checker_preview(App& app, std::optional<std::string> const& path);
[[nodiscard]] asio::awaitable<CommandResult> f95checker_pick(App& app);
[[nodiscard]] CommandResult f95checker_import(App& app, std::string const& path);

}
