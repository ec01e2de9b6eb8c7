#pragma once

// The page's commands of the self-update and of the what's-new notice.

#include "app/app.hpp"

#include <platform/platform.hpp>

namespace veskaro {

using platform::CommandResult;

// The current `UpdateStatus`.
[[nodiscard]] CommandResult update_status(App& app);

// Runs a self-update check (or waits for the one running) and answers the status after it.
[[nodiscard]] asio::awaitable<CommandResult> check_for_update(App& app);

// Switches automatic checks; turning them on also starts a check, not waited for.
[[nodiscard]] CommandResult set_update_auto(App& app, bool on);

// Null once the installer started (the program then ends), or the refusal text.
[[nodiscard]] CommandResult restart_to_update_command(App& app);

// The `WhatsNew` of the running version, or null.
[[nodiscard]] CommandResult whats_new_command(App& app);

}
