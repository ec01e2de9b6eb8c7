#include "app/tray.hpp"

namespace veskaro {

std::vector<platform::TrayItem> tray_menu()
{
    return {
        { .id = TRAY_OPEN_ID, .label = "Open Veskaro" },
        { .id = "", .label = "" },
        { .id = TRAY_QUIT_ID, .label = "Quit Veskaro" },
    };
}

void refresh_tray(App& app)
{
    app.desktop.tray.set_tooltip("Veskaro");
    app.desktop.tray.set_menu(tray_menu());
}

void on_tray_item(App& app, std::string const& item_id)
{
    if (item_id == TRAY_OPEN_ID)
        show_main_window(app);
    else if (item_id == TRAY_QUIT_ID)
        app.desktop.application.quit(0);
}

}
