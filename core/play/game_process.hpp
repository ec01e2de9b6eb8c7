#pragma once

// Starting a game and asking the system about its processes, behind two small interfaces so
// that the session logic can be tested with scripted processes.

#include "core/play/process_key.hpp"

#include <chrono>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace veskaro {

struct PlayConfig {
    // How often a session asks whether anything of the game still runs.
    std::chrono::milliseconds check_interval { 4000 };
    // Where Wine is looked for; none reads PATH when a game starts.
    std::optional<std::string> search_path;
};

// A started game process, kept to learn when it ends.
class ChildProcess {
public:
    virtual ~ChildProcess() = default;
    // Asks without waiting. Once it answers true it stays true; a failure to ask counts as ended.
    [[nodiscard]] virtual bool has_ended() = 0;
};

// The machine's processes with their program paths.
class ProcessSource {
public:
    virtual ~ProcessSource() = default;
    // Processes whose program cannot be read (other users', the kernel's) are left out.
    [[nodiscard]] virtual std::vector<ProcessEntry> list() = 0;
    [[nodiscard]] virtual pid_t own_pid() const = 0;
};

// The processes of this machine, read from /proc.
[[nodiscard]] ProcessSource& system_processes();

// Starts the launch file (or its native twin, or Wine with it) with no arguments of its own, the
// game's folder as working folder and this program's environment; no descriptor from 3 up is
// inherited. Answers the child, or the reason it could not start ("Permission denied", "Exec
// format error", NO_WINE_TEXT).
[[nodiscard]] std::expected<std::unique_ptr<ChildProcess>, std::string> spawn_game_process(std::filesystem::path const& launch,
    std::filesystem::path const& game_dir, PlayConfig const& config = {});

}
