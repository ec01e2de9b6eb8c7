#pragma once

// How a game's launch file is started on this system. Most games are Windows builds: one that
// ships a native twin beside its ".exe" (Ren'Py's "<stem>.sh", Unity's "<stem>.x86_64" or
// "<stem>.x86") starts the twin, any other ".exe" runs through Wine, and every other launch file
// starts as it is.

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veskaro {

inline constexpr char const* NO_WINE_TEXT = "Windows games need Wine, which isn't installed";

struct LaunchCommand {
    std::filesystem::path program;
    // The arguments after the program's own name.
    std::vector<std::string> arguments;
    bool operator==(LaunchCommand const&) const = default;
};

// The first executable regular file called `name` in the folders of a PATH value. Only absolute
// folders are searched: an empty or relative entry would make the working folder decide.
[[nodiscard]] std::optional<std::filesystem::path> find_on_path(std::string_view name, std::string_view search_path);

// The command that starts the launch file, looking for Wine in `search_path`; NO_WINE_TEXT for a
// Windows program without a twin when Wine is not there.
[[nodiscard]] std::expected<LaunchCommand, std::string> launch_command(std::filesystem::path const& launch,
    std::string_view search_path);

}
