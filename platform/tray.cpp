#include "platform/tray.hpp"

#include <cmath>

#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>

#include "platform/main_thread.hpp"
#include "platform/paths.hpp"

namespace veskaro::platform {

namespace {

constexpr char const* normal_icon = "veskaro-tray";
constexpr char const* attention_icon = "veskaro-tray-attention";

bool draw_image(std::filesystem::path const& file, bool attention)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 64, 64);
    cairo_t* cr = cairo_create(surface);
    // The mark: a violet disc with a white V.
    cairo_arc(cr, 32, 32, 28, 0, 2 * M_PI);
    cairo_set_source_rgb(cr, 0.45, 0.36, 0.95);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_set_line_width(cr, 7);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_move_to(cr, 19, 20);
    cairo_line_to(cr, 32, 46);
    cairo_line_to(cr, 45, 20);
    cairo_stroke(cr);
    if (attention) {
        cairo_arc(cr, 51, 13, 11, 0, 2 * M_PI);
        cairo_set_source_rgb(cr, 1.0, 0.55, 0.1);
        cairo_fill(cr);
    }
    cairo_destroy(cr);
    bool written = cairo_surface_write_to_png(surface, file.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return written;
}

struct ItemData {
    IndicatorTray const* tray;
    std::string id;
};

void on_activate(GtkMenuItem*, gpointer data)
{
    auto const* item = static_cast<ItemData const*>(data);
    item->tray->item_chosen(item->id);
}

void free_item(gpointer data, GClosure*)
{
    delete static_cast<ItemData*>(data);
}

GtkWidget* build_menu(std::vector<TrayItem> const& items, IndicatorTray const* tray)
{
    GtkWidget* menu = gtk_menu_new();
    for (auto const& item : items) {
        GtkWidget* widget = nullptr;
        if (item.id.empty() && item.children.empty()) {
            widget = gtk_separator_menu_item_new();
        } else if (item.checked) {
            widget = gtk_check_menu_item_new_with_label(item.label.c_str());
            gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(widget), *item.checked);
        } else {
            widget = gtk_menu_item_new_with_label(item.label.c_str());
        }
        gtk_widget_set_sensitive(widget, item.enabled);
        if (!item.children.empty())
            gtk_menu_item_set_submenu(GTK_MENU_ITEM(widget), build_menu(item.children, tray));
        else if (!item.id.empty())
            g_signal_connect_data(widget, "activate", G_CALLBACK(on_activate), new ItemData { tray, item.id }, free_item, GConnectFlags(0));
        gtk_menu_shell_append(GTK_MENU_SHELL(menu), widget);
    }
    gtk_widget_show_all(menu);
    return menu;
}

}

bool write_tray_images(std::filesystem::path const& folder)
{
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    return !error && draw_image(folder / (std::string(normal_icon) + ".png"), false)
        && draw_image(folder / (std::string(attention_icon) + ".png"), true);
}

IndicatorTray::IndicatorTray(std::filesystem::path image_folder, std::function<void(std::string const&)> on_item)
    : m_on_item(std::move(on_item))
{
    write_tray_images(image_folder);
    // Absolute image paths, not an icon-theme path: the indicator's fallback to a status icon
    // reads past the end of GTK's search-path array when a theme path is set.
    auto normal = image_folder / (std::string(normal_icon) + ".png");
    auto attention = image_folder / (std::string(attention_icon) + ".png");
    m_indicator = app_indicator_new(std::string(app_identifier).c_str(), normal.c_str(), APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
    app_indicator_set_attention_icon_full(m_indicator, attention.c_str(), "Veskaro");
    app_indicator_set_title(m_indicator, m_model.tooltip().c_str());
    // Shown once the application gives it a menu (an indicator cannot show without one).
    app_indicator_set_status(m_indicator, APP_INDICATOR_STATUS_PASSIVE);
}

IndicatorTray::~IndicatorTray()
{
    if (m_indicator != nullptr)
        g_object_unref(m_indicator);
}

void IndicatorTray::item_chosen(std::string const& id) const
{
    if (m_on_item)
        m_on_item(id);
}

void IndicatorTray::set_tooltip(std::string const& tooltip)
{
    m_model.set_tooltip(tooltip);
    run_on_main([this] { app_indicator_set_title(m_indicator, m_model.tooltip().c_str()); });
}

void IndicatorTray::set_menu(std::vector<TrayItem> const& items)
{
    m_model.set_menu(items);
    run_on_main([this] { rebuild_menu(); });
}

void IndicatorTray::set_attention(bool attention)
{
    m_model.set_attention(attention);
    run_on_main([this] {
        if (app_indicator_get_menu(m_indicator) != nullptr)
            app_indicator_set_status(m_indicator, m_model.attention() ? APP_INDICATOR_STATUS_ATTENTION : APP_INDICATOR_STATUS_ACTIVE);
    });
}

void IndicatorTray::rebuild_menu()
{
    GtkWidget* menu = build_menu(m_model.menu(), this);
    app_indicator_set_menu(m_indicator, GTK_MENU(menu));
    // A middle click on the icon (the only click an indicator reports) opens the window.
    GList* children = gtk_container_get_children(GTK_CONTAINER(menu));
    auto items = m_model.menu();
    int index = 0;
    for (GList* it = children; it != nullptr; it = it->next, ++index)
        if (index < static_cast<int>(items.size()) && items[static_cast<std::size_t>(index)].id == "open")
            app_indicator_set_secondary_activate_target(m_indicator, GTK_WIDGET(it->data));
    g_list_free(children);
    app_indicator_set_status(m_indicator, m_model.attention() ? APP_INDICATOR_STATUS_ATTENTION : APP_INDICATOR_STATUS_ACTIVE);
}

}
