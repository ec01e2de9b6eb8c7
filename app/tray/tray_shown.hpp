#pragma once

// What the tray shows now, kept so that a refresh changes only what differs: a burst of library
// writes that leaves the counts and the Play list alone touches neither the icon nor the menu.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace veskaro {

// One game of the Play submenu.
struct TrayGame {
    std::int64_t id = 0;
    std::string title;

    bool operator==(TrayGame const&) const = default;
};

struct TrayShown {
    bool menu_built = false;               // set-up built the menu
    std::optional<std::string> tooltip;    // none until first set
    std::optional<bool> attention;         // none until first set
    std::vector<TrayGame> play;            // the Play submenu, in menu order
    bool autostart = false;                // the check mark of "autostart"
    std::optional<std::string> update;     // the version a ready self-update installs
};

}
