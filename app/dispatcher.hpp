#pragma once

// The one handler of the page's commands. It finds the command by name, hands in-place commands
// to the serial worker and task commands to the runtime, runs the quit on the calling thread
// (it must not wait behind a long command: the program's end stops that command), refuses
// missing or mistyped arguments before the body runs, and answers every call exactly once.

#include "app/app.hpp"

#include <platform/platform.hpp>

#include <string>

namespace veskaro {

// Answers whether the name is one of the commands. When it is, `reply` is called exactly once,
// from the thread that ran the command (before this returns, for one that runs at once); when it
// is not, `reply` is left to the caller.
[[nodiscard]] bool dispatch_command(App& app, std::string const& name, nlohmann::ordered_json args, platform::Reply reply);

// The refusal of a name that is no command.
[[nodiscard]] std::string unknown_command_text(std::string const& name);

}
