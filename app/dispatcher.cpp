#include "app/dispatcher.hpp"

#include "app/commands.hpp"
#include "app/messages.hpp"

#include <exception>

namespace veskaro {

namespace {

CommandResult run_command(App& app, Command const& command, nlohmann::ordered_json const& args)
{
    if (auto checked = check_arguments(command.name, command.args, args); !checked)
        return std::unexpected(std::move(checked).error());
    if (!command.body)
        return std::unexpected(std::string(NOT_AVAILABLE_TEXT));
    // A body that throws must still answer its call and must not take the worker thread down.
    // A library lock held across the throw is marked broken by its guard.
    try {
        return command.body(app, Arguments(args));
    } catch (std::exception const& error) {
        return std::unexpected("internal error: " + std::string(error.what()));
    } catch (...) {
        return std::unexpected(std::string("internal error"));
    }
}

}

bool dispatch_command(App& app, std::string const& name, nlohmann::ordered_json args, platform::Reply reply)
{
    auto const* command = find_command(name);
    if (!command)
        return false;
    auto work = [&app, command, args = std::move(args), reply = std::move(reply)] {
        reply(run_command(app, *command, args));
    };
    if (command->runs == Runs::Task)
        app.runtime.spawn(std::move(work));
    else
        app.runtime.run_serial(std::move(work));
    return true;
}

std::string unknown_command_text(std::string const& name)
{
    return "command " + name + " not found";
}

}
