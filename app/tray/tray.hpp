#pragma once

// The tray icon and its menu: the tooltip and image that count the games with an update out or
// new to play, the Play submenu of recently played games, and the handlers of the menu's items.

#include "app/app.hpp"

#include <core/store/game.hpp>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace veskaro {

inline constexpr char const* TRAY_UPDATE_ID = "update";
inline constexpr char const* TRAY_OPEN_ID = "open";
inline constexpr char const* TRAY_PLAY_ID = "play";
inline constexpr char const* TRAY_CHECK_ID = "check";
inline constexpr char const* TRAY_AUTOSTART_ID = "autostart";
inline constexpr char const* TRAY_QUIT_ID = "quit";
inline constexpr std::size_t TRAY_PLAY_LIMIT = 8;

// "Veskaro · nothing new", or the counts: "Veskaro · 2 updates · 3 new to play".
[[nodiscard]] std::string tray_tooltip(std::size_t updates, std::size_t new_to_play);

// The games of the Play submenu: those with a file to start, most recently played first, never
// played ones by the bytes of their titles, at most eight.
[[nodiscard]] std::vector<TrayGame> play_list(std::span<Game const> games);

// The menu, top to bottom, for what the tray shows.
[[nodiscard]] std::vector<platform::TrayItem> tray_menu(TrayShown const& shown);

// Builds the menu once at set-up, with start at login's state read from the desktop.
void build_tray(App& app);

// Brings the tooltip, the image and the Play submenu up to date with the library, changing only
// what differs. Must not be called while the caller holds the library lock.
void refresh_tray(App& app);

// Queues one refresh behind the commands already waiting on the serial worker, unless one waits
// there already: a burst of writes costs one read of the library, not one per write.
void request_tray_refresh(App& app);

// Shows the "update" item for a self-update that is ready to install that version, or removes it
// with none.
void show_tray_update(App& app, std::optional<std::string> version);

// A tray menu item was chosen.
void on_tray_item(App& app, std::string const& item_id);

}
