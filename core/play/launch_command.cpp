#include "core/play/launch_command.hpp"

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
    return is_file(path) && ::access(path.c_str(), X_OK) == 0;
}

bool is_windows_program(fs::path const& launch)
{
    auto const extension = launch.extension().native();
    return extension.size() == 4 && extension[0] == '.' && (extension[1] | 0x20) == 'e' && (extension[2] | 0x20) == 'x'
        && (extension[3] | 0x20) == 'e';
}

// The native launcher shipped beside a Windows program, with how it is started.
std::optional<LaunchCommand> native_twin(fs::path const& exe)
{
    auto const base = exe.parent_path() / exe.stem();
    // A script runs through the shell, so an archive that lost its execute bits still starts.
    if (auto script = fs::path(base) += ".sh"; is_file(script))
        return LaunchCommand { "/bin/sh", { script.native() } };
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
        if (!folder.is_absolute())
            continue;
        if (auto candidate = folder / name; is_executable_file(candidate))
            return candidate;
    }
    return std::nullopt;
}

std::expected<LaunchCommand, std::string> launch_command(fs::path const& launch, std::string_view search_path)
{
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
