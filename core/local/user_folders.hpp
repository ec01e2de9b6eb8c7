#pragma once

// The folders of the user's desktop that must never leave with an old game folder: the home
// folder, its XDG base folders and its user folders (Desktop, Documents, Downloads, ...). A game
// unpacked straight into Downloads and then moved leaves Downloads behind as its "old folder";
// moving that to the trash would take everything else in it along.

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace veskaro {

// The variables the user's folders are read from; unset ones are none.
struct UserFolderEnvironment {
    std::optional<std::string> home;
    std::optional<std::string> xdg_config_home;
    std::optional<std::string> xdg_data_home;
    std::optional<std::string> xdg_cache_home;
    std::optional<std::string> xdg_state_home;

    [[nodiscard]] static UserFolderEnvironment from_process();
};

// The user folders named in the text of "user-dirs.dirs" (lines such as
// XDG_DOWNLOAD_DIR="$HOME/Downloads"), with "$HOME" replaced by `home`. Lines that are not such
// an assignment, and values that are neither absolute nor under "$HOME", are passed over.
[[nodiscard]] std::vector<std::filesystem::path> parse_user_dirs(std::string_view text, std::filesystem::path const& home);

// The home folder, the XDG base folders (set or default), the folders of
// "$XDG_CONFIG_HOME/user-dirs.dirs" and the usual user folders under home, whether or not they
// exist. Relative values are left out, as the XDG rules say.
[[nodiscard]] std::vector<std::filesystem::path> user_folders(UserFolderEnvironment const& environment);

// Whether moving the folder away would take something the user did not mean with it: it is a
// file-system root or a mount point, or it is one of `kept` or holds one. Links are followed on
// both sides, so a link to the home folder counts as the home folder.
[[nodiscard]] bool folder_holds_kept_folders(std::filesystem::path const& folder,
    std::span<std::filesystem::path const> kept);

}
