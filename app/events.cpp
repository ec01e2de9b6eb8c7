/*
 * Sends the page's events through the desktop's event channel, and pairs each library change
 * notice with a tray refresh request so the tray follows the library.
 */
#include "app/events.hpp"

#include "app/tray/tray.hpp"

#include <nlohmann/json.hpp>

namespace veskaro {

void emit_library_changed(App& app)
{
    app.desktop.events.emit(LIBRARY_CHANGED_EVENT, nullptr);
}

void emit_check_progress(App& app, std::uint64_t done, std::uint64_t total)
{
    nlohmann::ordered_json payload;
    payload["done"] = done;
    payload["total"] = total;
    app.desktop.events.emit(CHECK_PROGRESS_EVENT, payload);
}

void emit_game_id(App& app, std::string_view event, std::int64_t id)
{
    // The cast to unsigned keeps the same 64 bits, so a positive id is sent with its own value.
    app.desktop.events.emit(event, static_cast<std::uint64_t>(id));
}

void notify_library_changed(App& app)
{
    emit_library_changed(app);
    request_tray_refresh(app);
}

void notify_game_changed(App& app, nlohmann::ordered_json card)
{
    app.desktop.events.emit(LIBRARY_CHANGED_EVENT, nlohmann::ordered_json { { "game", std::move(card) } });
    request_tray_refresh(app);
}

}
