/*
 * Chooses the program and arguments for a launch file by its extension and the files beside it.
 * launch_command decides in order: a ".sh" file goes through /bin/sh, anything but ".exe" runs
 * itself, an ".exe" prefers a native twin, and otherwise runs under the Wine that find_on_path
 * finds. Files are tested on disk each time, and a failed test counts as absent.
 */
#include "core/play/launch_command.hpp"

#include <algorithm>
#include <ranges>
#include <unistd.h>

namespace veskaro {

namespace fs = std::filesystem;

namespace {

bool is_file(fs::path const& path)
{
    std::error_code error;
    return fs::is_regular_file(path, error);
}

bool is_executable_file(fs::path const& path)
{
    // The regular-file test comes first, so an executable folder never matches.
    return is_file(path) && ::access(path.c_str(), X_OK) == 0;
}

bool has_extension(fs::path const& file, std::string_view wanted)
{
    auto const extension = file.extension().native();
    return extension.size() == wanted.size() + 1 && extension[0] == '.'
        && std::ranges::equal(std::string_view(extension).substr(1), wanted, [](char a, char b) { return (a | 0x20) == b; });
}

bool is_windows_program(fs::path const& launch)
{
    return has_extension(launch, "exe");
}

// A script runs through the shell, so an archive that lost its execute bits still starts.
LaunchCommand through_shell(fs::path const& script)
{
    return LaunchCommand { "/bin/sh", { script.native() } };
}

// The native launcher shipped beside a Windows program, with how it is started.
std::optional<LaunchCommand> native_twin(fs::path const& exe)
{
    // For "game/Game.exe" the base is "game/Game", tried as "game/Game.sh", then
    // "game/Game.x86_64", then "game/Game.x86".
    auto const base = exe.parent_path() / exe.stem();
    // The script twin only needs to be a file, since the shell runs it; a binary twin must be
    // executable.
    if (auto script = fs::path(base) += ".sh"; is_file(script))
        return through_shell(script);
    for (auto const extension : { ".x86_64", ".x86" }) {
        if (auto binary = fs::path(base) += extension; is_executable_file(binary))
            return LaunchCommand { binary, {} };
    }
    return std::nullopt;
}

}

std::optional<fs::path> find_on_path(std::string_view name, std::string_view search_path)
{
    for (auto const part : std::views::split(search_path, ':')) {
        fs::path const folder(std::string_view(part.begin(), part.end()));
        // Empty parts, as in "a::b" or a leading ":", give an empty path, which is not absolute
        // and is skipped.
        if (!folder.is_absolute())
            continue;
        if (auto candidate = folder / name; is_executable_file(candidate))
            return candidate;
    }
    return std::nullopt;
}

std::expected<LaunchCommand, std::string> launch_command(fs::path const& launch, std::string_view search_path)
{
    // Tested before everything else, so a script goes through the shell whatever its execute bits.
    if (has_extension(launch, "sh"))
        return through_shell(launch);
    if (!is_windows_program(launch))
        return LaunchCommand { launch, {} };
    if (auto twin = native_twin(launch))
        return *twin;
    auto wine = find_on_path("wine", search_path);
    if (!wine)
        return std::unexpected(std::string(NO_WINE_TEXT));
    return LaunchCommand { *wine, { launch.native() } };
}

}
