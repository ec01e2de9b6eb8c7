#pragma once

// The browser link's state and controls: its last error, starting and stopping the server, the
// status the settings screen shows, where the extension's files are, and the three page
// commands around them.

#include "app/app.hpp"

#include <platform/platform.hpp>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace veskaro {

using platform::CommandResult;

struct LinkStatus {
    bool on = true;
    std::optional<std::string> error;
    std::uint16_t port = LINK_PORT;
    std::optional<std::string> extension_dir;
};

// Replaces the link's last error; none clears it.
void set_link_error(App& app, std::optional<std::string> error);

// Starts the server unless one is running. A task that ended (after a failed bind, say) is
// replaced by a new one.
void start_link_server(App& app);

// Aborts the running server, if any, and clears the link's error.
void stop_link_server(App& app);

[[nodiscard]] LinkStatus link_status(App& app);

// {"on","error","port","extensionDir"} in that order.
[[nodiscard]] nlohmann::ordered_json link_status_to_json(LinkStatus const& status);

// The folder "extension" of the program's resource folder, when it holds "manifest.json".
[[nodiscard]] std::optional<std::filesystem::path> find_extension_folder(App& app);

// The page's commands: the status; switching the link on or off (the setting first, the server
// second, then a short wait so the answer tells how the bind went); opening the extension's folder.
[[nodiscard]] CommandResult browser_link(App& app);
[[nodiscard]] CommandResult set_browser_link(App& app, bool on);
[[nodiscard]] CommandResult open_extension_folder(App& app);

}
