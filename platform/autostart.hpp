#pragma once

// Start at login: an XDG autostart entry that starts the program with "--background".

#include <filesystem>
#include <string>

#include "platform/platform.hpp"

namespace veskaro::platform {

// The entry's path: $XDG_CONFIG_HOME/autostart/com.drovanel.veskaro.desktop.
std::filesystem::path autostart_entry_path();

// The Exec value for one program path with "--background", quoted and escaped as desktop
// entries require (so spaces, quotes, "$" and "%" in the path survive).
std::string autostart_exec_line(std::filesystem::path const& executable);

// The entry's whole text.
std::string autostart_entry_text(std::filesystem::path const& executable);

class XdgAutostart final : public Autostart {
public:
    XdgAutostart(std::filesystem::path entry, std::filesystem::path executable);

    // On when the entry exists and is not marked hidden (a desktop may hide it instead of
    // deleting it when the user turns it off in the system's settings).
    bool is_enabled() override;
    std::expected<void, std::string> set_enabled(bool enabled) override;

private:
    std::filesystem::path m_entry;
    std::filesystem::path m_executable;
};

}
