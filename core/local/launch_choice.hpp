#pragma once

// Choosing the file that starts a game among a folder's executables.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veskaro {

// Stems (lower case) of executables that are never a game's launch file.
inline constexpr std::array<std::string_view, 22> HELPER_EXE_STEMS {
    "unitycrashhandler64", "unitycrashhandler32", "notification_helper", "nwjc", "crashpad_handler",
    "crashreportclient", "dxsetup", "dxwebsetup", "vc_redist.x64", "vc_redist.x86", "vcredist_x64",
    "vcredist_x86", "uninstall", "unins000", "uninst", "zsync", "zsyncmake", "python", "pythonw",
    "payload", "config", "settings",
};

// Whether an executable is a helper program (crash handler, installer, uninstaller, console
// twin, runtime) by its file stem, lower-cased with Unicode rules.
[[nodiscard]] bool is_helper_exe(std::filesystem::path const& path);

// True when the candidate's stem ends with "-32" and another candidate's stem is the rest of it,
// ASCII case folded: "Game-32.exe" is the twin of "Game.exe".
[[nodiscard]] bool is_32bit_twin(std::filesystem::path const& candidate,
                                 std::vector<std::filesystem::path> const& candidates);

struct CandidateRank {
    bool matches = false;    // the stem key and the folder key begin one another
    std::uint64_t size = 0;  // bytes, links followed; 0 when unreadable
    std::filesystem::path candidate;
};

[[nodiscard]] CandidateRank match_candidate(std::string_view folder_key, std::filesystem::path const& candidate);

// The generic choice: 64-bit builds over their 32-bit twins, then a stem that matches the
// folder's name, then the largest file; on a full tie the later candidate in path order.
[[nodiscard]] std::optional<std::filesystem::path> choose_launch_exe(std::filesystem::path const& folder,
                                                                     std::vector<std::filesystem::path> const& candidates);

// The page called "index.html" in any ASCII case, else the only page, else none.
[[nodiscard]] std::optional<std::filesystem::path> pick_html_page(std::vector<std::filesystem::path> const& pages);

}
