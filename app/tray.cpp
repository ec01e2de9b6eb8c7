/*
 * Builds the tray menu and handles chosen items. Open shows the window, quit ends with code 0, and
 * the update item goes to the self-update handler.
 */
#include "app/tray.hpp"

#include "app/update/self_update.hpp"

namespace veskaro {

std::vector<platform::TrayItem> tray_menu(std::optional<platform::TrayItem> update_item)
{
    std::vector<platform::TrayItem> items;
    if (update_item) {
        items.push_back(std::move(*update_item));
        // An item with an empty id and label is a separator.
        items.push_back({ .id = "", .label = "" });
    }
    items.push_back({ .id = TRAY_OPEN_ID, .label = "Open Veskaro" });
    items.push_back({ .id = "", .label = "" });
    items.push_back({ .id = TRAY_QUIT_ID, .label = "Quit Veskaro" });
    return items;
}

void refresh_tray(App& app)
{
    app.desktop.tray.set_tooltip("Veskaro");
    app.desktop.tray.set_menu(tray_menu(update_tray_item(app.pending)));
}

void on_tray_item(App& app, std::string const& item_id)
{
    // An id that matches none of these is ignored.
    if (item_id == TRAY_OPEN_ID)
        show_main_window(app);
    else if (item_id == TRAY_QUIT_ID)
        app.desktop.application.quit(0);
    else if (item_id == TRAY_UPDATE_ID)
        on_update_tray_item(app);
}

}
