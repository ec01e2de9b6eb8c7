#pragma once

// The three folders that stand for the user's application-data folders when save locations
// are resolved. Chosen at start; only a fallback that waits for the Wine prefix changes later.

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

namespace veskaro {

// This system's own folders under which native builds of some engines keep their saves; none when
// neither the home folder nor the XDG variable behind one is known. Locations below them are
// offered after the application-data ones, and only when their folder exists.
struct NativeRoots {
    std::optional<std::filesystem::path> renpy; // ~/.renpy
    std::optional<std::filesystem::path> unity; // $XDG_CONFIG_HOME/unity3d
    std::optional<std::filesystem::path> godot; // $XDG_DATA_HOME/godot/app_userdata
    bool operator==(NativeRoots const&) const = default;
};

struct SaveRoots {
    std::filesystem::path roaming;
    std::filesystem::path local;
    std::filesystem::path local_low;
    // True only when the folders are the current user's own, from APPDATA, LOCALAPPDATA and
    // USERPROFILE; registry locations are offered only then.
    bool from_environment = false;
    NativeRoots native;
    bool operator==(SaveRoots const&) const = default;
};

// The environment values the choice depends on; none means the variable is not set.
struct RootsEnvironment {
    std::optional<std::string> roots_dir; // VESKARO_ROOTS_DIR
    std::optional<std::string> app_data; // APPDATA
    std::optional<std::string> local_app_data; // LOCALAPPDATA
    std::optional<std::string> user_profile; // USERPROFILE
    std::optional<std::string> wine_prefix; // WINEPREFIX
    std::optional<std::string> home; // HOME
    std::optional<std::string> login; // the user's login name, which names Wine's user folder
    std::optional<std::string> xdg_config_home; // XDG_CONFIG_HOME
    std::optional<std::string> xdg_data_home; // XDG_DATA_HOME
};

// The roots under a profile folder: its "AppData" joined with "Roaming", "Local", "LocalLow".
// Pure path arithmetic.
[[nodiscard]] SaveRoots app_data_roots(std::filesystem::path const& profile);

// VESKARO_ROOTS_DIR as a profile folder; else the three variables, taken as they are; else the
// Wine prefix's user profile (WINEPREFIX, else ~/.wine) when its "AppData" folder exists, since
// Windows builds run through Wine keep their saves there; else the profile "no-appdata" in the
// data folder. Registry locations stay off for Wine: `reg` would reach no game's settings. The
// native roots come from HOME and the XDG variables whichever way the three folders were chosen.
[[nodiscard]] SaveRoots choose_save_roots(RootsEnvironment const& environment, std::filesystem::path const& data_dir);

// The save roots of one run, safe to ask from any thread. Roots that fell back to "no-appdata" only
// because the Wine prefix has no user folder yet are looked for again at every `current`: Wine
// makes the prefix when the first Windows game starts, often through Veskaro itself, and the
// game saves into it from then on. Once the prefix is found, the roots stay on it.
class SaveRootsSource {
public:
    SaveRootsSource(RootsEnvironment environment, std::filesystem::path data_dir);
    SaveRootsSource(SaveRootsSource const&) = delete;
    SaveRootsSource& operator=(SaveRootsSource const&) = delete;

    [[nodiscard]] SaveRoots current();

private:
    std::mutex m_mutex;
    RootsEnvironment const m_environment;
    std::filesystem::path const m_data_dir;
    SaveRoots m_roots; // guarded by m_mutex
    bool m_settled; // guarded by m_mutex; nothing left to look for
};

// The native roots: ~/.renpy, and the XDG config and data folders (each taken only when it is an
// absolute path, else the one under HOME).
[[nodiscard]] NativeRoots native_roots(RootsEnvironment const& environment);

// The values of the variables in this process's environment, and the login name.
[[nodiscard]] RootsEnvironment read_roots_environment();

}
