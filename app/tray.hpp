#pragma once

// The tray icon's menu. For now it holds "open" and "quit"; the Play submenu, the check and
// start-at-login items and the computed tooltip come with the update check.

#include "app/app.hpp"

#include <optional>
#include <string>
#include <vector>

namespace veskaro {

inline constexpr char const* TRAY_OPEN_ID = "open";
inline constexpr char const* TRAY_QUIT_ID = "quit";

// The menu, top to bottom; the self-update's item, when given, goes first with a separator below.
[[nodiscard]] std::vector<platform::TrayItem> tray_menu(std::optional<platform::TrayItem> update_item = std::nullopt);

// Rebuilds the tray's tooltip and menu. Takes no lock the caller may hold.
void refresh_tray(App& app);

// A tray menu item was chosen.
void on_tray_item(App& app, std::string const& item_id);

}
