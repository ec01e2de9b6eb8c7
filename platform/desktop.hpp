#pragma once

// The Linux desktop runner: builds GTK, the facilities, the window with its web view, runs the
// application's set-up and the main loop, and ends with the application's exit code.

#include <filesystem>
#include <string>
#include <vector>

#include "platform/platform.hpp"

namespace veskaro::platform {

struct DesktopConfig {
    std::string title { "Veskaro" };
    int width { 1280 };
    int height { 800 };
    int min_width { 960 };
    int min_height { 600 };
    // Sent with every page file; see content_security_policy() in route.hpp. Empty: the policy
    // without image hosts.
    std::string content_security_policy;
    // The data folder the program opens: one program runs per data folder, and a second start on
    // it hands over. Empty when it cannot be known; the per-user runtime folder is taken then.
    std::filesystem::path data_folder;
};

// Runs the program. Order: single instance first (a second start hands over its arguments and
// answers 0 at once; a wait for one that is ending is told after a moment, and the user may stop
// it, which answers 0), then the opener, the pickers, notifications, start at login, window state,
// the window (hidden) with its web view, hooks.setup, the tray, the main loop.
// A set-up failure is printed to standard error and answers 1 before any window shows.
// "--automation" among the arguments lets WebKitWebDriver drive the web view.
int run_desktop(int argc, char** argv, DesktopConfig const& config, Hooks hooks);

}
