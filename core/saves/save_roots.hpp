#pragma once

// The three folders that stand for the user's application-data folders when save locations
// are resolved. Chosen once at start and read-only afterwards.

#include <filesystem>
#include <optional>
#include <string>

namespace veskaro {

struct SaveRoots {
    std::filesystem::path roaming;
    std::filesystem::path local;
    std::filesystem::path local_low;
    // True only when the folders are the current user's own, from APPDATA, LOCALAPPDATA and
    // USERPROFILE; registry locations are offered only then.
    bool from_environment = false;
    bool operator==(SaveRoots const&) const = default;
};

// The environment values the choice depends on; none means the variable is not set.
struct RootsEnvironment {
    std::optional<std::string> roots_dir; // VESKARO_ROOTS_DIR
    std::optional<std::string> app_data; // APPDATA
    std::optional<std::string> local_app_data; // LOCALAPPDATA
    std::optional<std::string> user_profile; // USERPROFILE
};

// The roots under a profile folder: its "AppData" joined with "Roaming", "Local", "LocalLow".
// Pure path arithmetic.
[[nodiscard]] SaveRoots app_data_roots(std::filesystem::path const& profile);

// VESKARO_ROOTS_DIR as a profile folder; else the three variables, taken as they are; else the
// profile "no-appdata" in the data folder.
[[nodiscard]] SaveRoots choose_save_roots(RootsEnvironment const& environment, std::filesystem::path const& data_dir);

// The values of the four variables in this process's environment.
[[nodiscard]] RootsEnvironment read_roots_environment();

// choose_save_roots over this process's environment; set-up calls it once.
[[nodiscard]] SaveRoots save_roots_from_env(std::filesystem::path const& data_dir);

}
