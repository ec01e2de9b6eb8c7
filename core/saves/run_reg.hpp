#pragma once

// The system's `reg` tool, which exports and imports a game's registry settings. On this system
// it is whatever `reg` the PATH offers; a registry location is only ever offered when the save
// roots come from the environment.

#include <string>
#include <vector>

namespace veskaro {

// Runs `reg` with the arguments in order, its output discarded, and waits for it without a time
// limit. True only when it started and ended with exit code 0.
[[nodiscard]] bool run_reg(std::vector<std::string> const& arguments);

}
