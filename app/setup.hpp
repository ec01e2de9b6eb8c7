#pragma once

// The set-up step's pieces that need no desktop: choosing the data folder, creating its folders,
// opening the library, creating the forum client and choosing the save roots. Environment values
// come in as arguments, so tests never touch the real environment.

#include "app/check/check.hpp"
#include "app/state.hpp"

#include <core/f95/config.hpp>
#include <core/saves/save_roots.hpp>
#include <core/update/config.hpp>
#include <veskaro/product.hpp>

#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace veskaro {

inline constexpr char const* APP_IDENTIFIER = product::IDENTIFIER;

// The environment values set-up reads; none means the variable is not set.
struct SetupEnvironment {
    std::optional<std::string> data_dir;      // VESKARO_DATA_DIR; an empty value counts as unset
    std::optional<std::string> xdg_data_home; // XDG_DATA_HOME; only an absolute path counts
    std::optional<std::string> home;          // HOME
    RootsEnvironment roots;

    [[nodiscard]] static SetupEnvironment from_process();
};

struct SetupOptions {
    SetupEnvironment environment;
    F95Config forum;
    LinkOptions link;
    UpdaterConfig update;
    bool background = false; // started with "--background": the window stays hidden
    // The update check's schedule; none runs no schedule (tests start checks themselves).
    std::optional<CheckSchedule> check_schedule = CheckSchedule {};
};

// The per-user application folder of the identifier: $XDG_DATA_HOME when it is an absolute path
// (else ~/.local/share) joined with APP_IDENTIFIER. The window state lives there even when the data folder is moved.
[[nodiscard]] std::expected<std::filesystem::path, std::string> user_app_folder(SetupEnvironment const& environment);

// VESKARO_DATA_DIR when set and not empty, else the per-user application folder.
[[nodiscard]] std::expected<std::filesystem::path, std::string> choose_data_dir(SetupEnvironment const& environment);

// The first steps of set-up, in order: the data folder, its covers folder, the library with its
// cover paths re-pointed, the forum client, the save roots; then the shared state built from them.
// The thumbs folder is created later, after the page may load covers.
[[nodiscard]] std::expected<std::unique_ptr<AppState>, std::string> prepare_app_state(SetupOptions const& options);

// Creates the thumbs folder; the failure is the system's text alone.
[[nodiscard]] std::expected<void, std::string> create_thumbs_dir(AppState const& state);

// Whether one of the arguments, the program's own path included, is exactly "--background".
[[nodiscard]] bool has_background_arg(std::vector<std::string> const& arguments);

}
