#pragma once

// The tray icon's menu. For now it holds "open" and "quit"; the Play submenu, the check and
// start-at-login items and the computed tooltip come with the update check.

#include "app/app.hpp"

#include <string>
#include <vector>

namespace veskaro {

inline constexpr char const* TRAY_OPEN_ID = "open";
inline constexpr char const* TRAY_QUIT_ID = "quit";

// The menu, top to bottom.
[[nodiscard]] std::vector<platform::TrayItem> tray_menu();

// Rebuilds the tray's tooltip and menu. Takes no lock the caller may hold.
void refresh_tray(App& app);

// A tray menu item was chosen.
void on_tray_item(App& app, std::string const& item_id);

}
