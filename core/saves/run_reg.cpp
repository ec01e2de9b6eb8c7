/*
 * Starts `reg` through the PATH with its output discarded and waits; success needs both a start
 * and exit code 0.
 */
#include "core/saves/run_reg.hpp"

#include "core/util/spawn.hpp"

namespace veskaro {

bool run_reg(std::vector<std::string> const& arguments)
{
    auto const pid = process::spawn({
        .program = "reg",
        .arguments = arguments,
        .search_path = true,
        .discard_output = true,
    });
    if (!pid)
        return false;
    return process::wait_for_exit(*pid) == 0;
}

}
