/*
 * Builds the XDG autostart entry that starts the program with "--background", and switches it on
 * or off. autostart_exec_line quotes the path by the Exec key's rule and then escapes the result
 * as a string value. autostart_entry_text wraps that line in the entry. XdgAutostart tells whether
 * the entry is on by reading the file, and switches it by writing or deleting that file.
 */
#include "platform/autostart.hpp"

#include <fstream>

#include "platform/file_write.hpp"
#include "platform/paths.hpp"

namespace veskaro::platform {

namespace fs = std::filesystem;

fs::path autostart_entry_path()
{
    return config_home() / "autostart" / (std::string(app_identifier) + ".desktop");
}

std::string autostart_exec_line(fs::path const& executable)
{
    // Quoting rule of the Exec key first, then the escaping of every string value.
    std::string quoted = "\"";
    // Example: "/a b$c" becomes "/a b\$c" inside double quotes; the second pass doubles that
    // backslash, so the Exec value reads "/a b\\$c" --background.
    for (char c : executable.string()) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    quoted += '"';
    std::string value;
    for (char c : quoted) {
        if (c == '\\')
            value += "\\\\";
        else if (c == '%')
            value += "%%";
        else if (c == '\n')
            value += "\\n";
        else if (c == '\t')
            value += "\\t";
        else if (c == '\r')
            value += "\\r";
        else
            value += c;
    }
    return value + " --background";
}

std::string autostart_entry_text(fs::path const& executable)
{
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Veskaro\n"
           "Comment=Veskaro: a library, update tracker and save vault for F95zone games\n"
           "Exec="
        + autostart_exec_line(executable)
        + "\n"
          "Terminal=false\n"
          "X-GNOME-Autostart-enabled=true\n";
}

XdgAutostart::XdgAutostart(fs::path entry, fs::path executable)
    : m_entry(std::move(entry))
    , m_executable(std::move(executable))
{
}

bool XdgAutostart::is_enabled()
{
    std::ifstream in(m_entry);
    if (!in)
        return false;
    std::string line;
    while (std::getline(in, line)) {
        // Only these exact lines count, so "Hidden = true" with spaces reads as enabled.
        if (line == "Hidden=true" || line == "X-GNOME-Autostart-enabled=false")
            return false;
    }
    return true;
}

std::expected<void, std::string> XdgAutostart::set_enabled(bool enabled)
{
    std::error_code error;
    if (!enabled) {
        // Removing an entry that does not exist sets no error, so switching off an absent entry
        // succeeds.
        fs::remove(m_entry, error);
        if (error)
            return std::unexpected("can't remove " + m_entry.string() + ": " + error.message());
        return {};
    }
    return write_file_durably(m_entry, autostart_entry_text(m_executable));
}

}
