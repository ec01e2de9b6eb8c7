#pragma once

// Starting another program. Every child starts clean: no descriptor from 3 up (the library
// database, sockets, pipes) crosses over, and the signal mask and dispositions are the defaults,
// whatever the thread that starts it had blocked or ignored.

#include <sys/types.h>

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace veskaro::process {

struct SpawnRequest {
    // A path, or with `search_path` a bare name looked up on PATH.
    std::filesystem::path program;
    // The arguments after the program's own name.
    std::vector<std::string> arguments;
    bool search_path = false;
    // None keeps the caller's working folder.
    std::optional<std::filesystem::path> working_folder;
    // Standard output and error go to /dev/null; standard input is left as it is.
    bool discard_output = false;
};

// Starts the program with this process's environment and answers its process id, or the reason
// the system gave (a missing file, a refused execute permission, an unknown format).
[[nodiscard]] std::expected<pid_t, std::error_code> spawn(SpawnRequest const& request);

// Waits, without a time limit, until the child ends; answers its exit code, or none when it was
// killed by a signal or cannot be waited for.
[[nodiscard]] std::optional<int> wait_for_exit(pid_t pid);

}
