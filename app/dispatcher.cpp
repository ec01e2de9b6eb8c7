#include "app/dispatcher.hpp"

#include "app/commands.hpp"

#include <exception>

namespace veskaro {

namespace {

constexpr char const* CLOSING_TEXT = "Veskaro is closing";

std::string internal_error_text(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(std::move(failure));
    } catch (std::exception const& error) {
        return "internal error: " + std::string(error.what());
    } catch (...) {
        return "internal error";
    }
}

CommandResult run_command(App& app, Command const& command, nlohmann::ordered_json const& args)
{
    if (auto checked = check_arguments(command.name, command.args, args); !checked)
        return std::unexpected(std::move(checked).error());
    // A body that throws must still answer its call and must not take the worker thread down.
    // A library lock held across the throw is marked broken by its guard.
    try {
        return command.body(app, Arguments(args));
    } catch (...) {
        return std::unexpected(internal_error_text(std::current_exception()));
    }
}

// A task command from its arguments' check to its answer, all on the runtime.
asio::awaitable<void> run_task_command(App& app, Command const& command, nlohmann::ordered_json args, platform::Reply reply)
{
    if (auto checked = check_arguments(command.name, command.args, args); !checked) {
        reply(std::unexpected(std::move(checked).error()));
        co_return;
    }
    Arguments const arguments(args);
    CommandResult result = std::unexpected(std::string(CLOSING_TEXT));
    std::exception_ptr failure;
    try {
        result = co_await command.task(app, arguments);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        result = std::unexpected(internal_error_text(failure));
    reply(std::move(result));
}

}

bool dispatch_command(App& app, std::string const& name, nlohmann::ordered_json args, platform::Reply reply)
{
    auto const* command = find_command(name);
    if (!command)
        return false;
    if (command->runs == Runs::Task) {
        // Refused only once the program is ending; the call is still answered.
        if (!app.runtime.spawn_task(run_task_command(app, *command, std::move(args), reply)))
            reply(std::unexpected(std::string(CLOSING_TEXT)));
        return true;
    }
    if (command->runs == Runs::AtOnce) {
        reply(run_command(app, *command, args));
        return true;
    }
    app.runtime.run_serial([&app, command, args = std::move(args), reply = std::move(reply)] {
        reply(run_command(app, *command, args));
    });
    return true;
}

std::string unknown_command_text(std::string const& name)
{
    return "command " + name + " not found";
}

}
