#pragma once

// The table of the page's commands: each name with its argument kinds, where it runs and its
// body. The dispatcher is the only reader.

#include "app/app.hpp"
#include "app/arguments.hpp"

#include <platform/platform.hpp>

#include <asio/awaitable.hpp>

#include <optional>
#include <span>
#include <string_view>

namespace veskaro {

using platform::CommandResult;

enum class Runs : std::uint8_t {
    Inline, // on the serial worker, in arrival order
    Task,   // on the runtime, concurrently
    AtOnce, // on the thread that delivered the call, never in line: a body that only hands work on
};

// A body gets arguments that already passed their checks. An in-place command has a plain body;
// a task command's body is a coroutine on the runtime that awaits (never waits for) its work.
using CommandBody = CommandResult (*)(App& app, Arguments const& args);
using TaskBody = asio::awaitable<CommandResult> (*)(App& app, Arguments const& args);

struct Command {
    std::string_view name;
    Runs runs;
    std::span<ArgSpec const> args;
    CommandBody body = nullptr; // Inline and AtOnce
    TaskBody task = nullptr;    // Task
};

// All 41 commands.
[[nodiscard]] std::span<Command const> commands();

// The command of exactly that name (case and spaces count), if any.
[[nodiscard]] Command const* find_command(std::string_view name);

}
