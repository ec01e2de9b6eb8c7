/*
 * Lists a user's personal folders and XDG folders from environment values, and tells whether a
 * folder is a root, a mount point or holds one of a list of kept folders. user_folders gathers
 * HOME with its usual sub-folders, the four XDG base folders with their defaults under home, and
 * the XDG_*_DIR entries of user-dirs.dirs in the config folder. folder_holds_kept_folders resolves
 * links on both sides before comparing.
 */
#include "core/local/user_folders.hpp"

#include "core/local/folder_paths.hpp"

#include <sys/stat.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>

namespace veskaro {

namespace fs = std::filesystem;

namespace {

std::optional<std::string> environment_value(char const* name)
{
    if (auto const* value = std::getenv(name))
        return std::string(value);
    return std::nullopt;
}

std::optional<fs::path> absolute_value(std::optional<std::string> const& value)
{
    // An empty or relative value is ignored, so "XDG_DATA_HOME=data" falls back to the default
    // under home.
    if (!value || value->empty() || !fs::path(*value).is_absolute())
        return std::nullopt;
    return fs::path(*value);
}

// The folder named by an XDG base variable, else its default under home.
std::optional<fs::path> base_folder(std::optional<std::string> const& value, std::optional<fs::path> const& home,
    char const* fallback)
{
    if (auto folder = absolute_value(value))
        return folder;
    if (home)
        return *home / fallback;
    return std::nullopt;
}

std::string read_text_file(fs::path const& path)
{
    // A missing or unreadable file gives empty text, and parse_user_dirs then finds nothing.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Links resolved where the path exists; as given otherwise, so a missing folder still counts.
fs::path resolved(fs::path const& path)
{
    std::error_code error;
    auto real = fs::weakly_canonical(path, error);
    // weakly_canonical resolves the part of the path that exists and appends the rest, so links
    // are resolved in "/home/u/link/missing" up to "missing".
    return error ? path.lexically_normal() : real;
}

bool is_root_or_mount_point(fs::path const& folder)
{
    // A path with no relative part, such as "/", is a root.
    if (!folder.has_relative_path())
        return true;
    struct stat self {};
    struct stat parent {};
    // When either stat fails, the folder is not treated as a mount point.
    if (::stat(folder.c_str(), &self) != 0 || ::stat(folder.parent_path().c_str(), &parent) != 0)
        return false;
    // A device ID that differs from the parent's marks a mount point.
    return self.st_dev != parent.st_dev;
}

}

UserFolderEnvironment UserFolderEnvironment::from_process()
{
    return {
        .home = environment_value("HOME"),
        .xdg_config_home = environment_value("XDG_CONFIG_HOME"),
        .xdg_data_home = environment_value("XDG_DATA_HOME"),
        .xdg_cache_home = environment_value("XDG_CACHE_HOME"),
        .xdg_state_home = environment_value("XDG_STATE_HOME"),
    };
}

std::vector<fs::path> parse_user_dirs(std::string_view text, fs::path const& home)
{
    std::vector<fs::path> folders;
    std::istringstream lines { std::string(text) };
    for (std::string line; std::getline(lines, line);) {
        auto const equals = line.find('=');
        // Only lines shaped like XDG_MUSIC_DIR="..." pass; comments and other keys are skipped.
        if (!line.starts_with("XDG_") || equals == std::string::npos || !line.substr(0, equals).ends_with("_DIR"))
            continue;
        auto value = line.substr(equals + 1);
        if (value.size() < 2 || value.front() != '"' || value.back() != '"')
            continue;
        // With home "/home/u", "$HOME/Music" gives "/home/u/Music"; a value that neither starts
        // with $HOME nor is absolute is dropped.
        value = value.substr(1, value.size() - 2);
        if (value == "$HOME")
            folders.push_back(home);
        else if (value.starts_with("$HOME/"))
            folders.push_back(home / value.substr(6));
        else if (value.starts_with('/'))
            folders.emplace_back(value);
    }
    return folders;
}

std::vector<fs::path> user_folders(UserFolderEnvironment const& environment)
{
    std::vector<fs::path> folders;
    auto const home = absolute_value(environment.home);
    if (home) {
        folders.push_back(*home);
        static constexpr std::array usual { "Desktop", "Documents", "Downloads", "Music", "Pictures", "Public", "Templates", "Videos" };
        for (auto const* name : usual)
            folders.push_back(*home / name);
    }
    auto const config = base_folder(environment.xdg_config_home, home, ".config");
    for (auto const& base : { config, base_folder(environment.xdg_data_home, home, ".local/share"),
             base_folder(environment.xdg_cache_home, home, ".cache"), base_folder(environment.xdg_state_home, home, ".local/state") })
        if (base)
            folders.push_back(*base);
    // user-dirs.dirs is read only when both config and home are known, because "$HOME" values need
    // home.
    if (config && home)
        for (auto& folder : parse_user_dirs(read_text_file(*config / "user-dirs.dirs"), *home))
            folders.push_back(std::move(folder));
    return folders;
}

bool folder_holds_kept_folders(fs::path const& folder, std::span<fs::path const> kept)
{
    auto const real = resolved(folder);
    // A root or a mount point counts as holding kept folders, whatever the list holds.
    if (is_root_or_mount_point(real))
        return true;
    for (auto const& kept_folder : kept)
        if (path_within(resolved(kept_folder), real))
            return true;
    return false;
}

}
