#pragma once

// Events to the page. Emitters never fail their caller: a send that can't be delivered is
// dropped by the desktop.

#include "app/app.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string_view>

namespace veskaro {

inline constexpr std::string_view LIBRARY_CHANGED_EVENT = "library:changed";
inline constexpr std::string_view CHECK_PROGRESS_EVENT = "check:progress";
inline constexpr std::string_view CHECK_DONE_EVENT = "check:done";
inline constexpr std::string_view APP_UPDATE_EVENT = "app:update";
inline constexpr std::string_view SHOW_GAME_EVENT = "app:show-game";
inline constexpr std::string_view SAVES_CHANGED_EVENT = "saves:changed";
inline constexpr std::string_view GAME_RUNNING_EVENT = "game:running";
inline constexpr std::string_view GAME_SESSION_EVENT = "game:session";
inline constexpr std::string_view SCAN_PROGRESS_EVENT = "scan:progress";

// "library:changed" with the payload null.
void emit_library_changed(App& app);

// "check:progress" with {"done","total"}.
void emit_check_progress(App& app, std::uint64_t done, std::uint64_t total);

// An event whose payload is a thread id alone, written unsigned ("app:show-game", "saves:changed").
void emit_game_id(App& app, std::string_view event, std::int64_t id);

// Every change to the games ends here: "library:changed", then a tray refresh queued on the
// serial worker, which reads the library once for every change queued before it.
void notify_library_changed(App& app);

// A change to one game ends here instead: "library:changed" with {"game": its card}, which the
// page takes in place of reading every game again, then the tray refresh as above.
void notify_game_changed(App& app, nlohmann::ordered_json card);

}
