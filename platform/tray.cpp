#include "platform/tray.hpp"

#include <cstdint>

#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>

#include "platform/main_thread.hpp"
#include "platform/paths.hpp"

namespace veskaro::platform {

namespace {

// The program's mark as the page draws it, on its 1024-unit canvas: a rounded square crossed by
// one curved stroke. The attention image adds a dot at the upper right, ringed in the square's
// colour so that it stands apart from the stroke. Drawn into a 64 × 64 PNG: a raster image keeps
// an SVG decoder (several megabytes of library) out of the program when GTK shows the icon itself.
constexpr int image_size = 64;
constexpr double mark_units = 1024;

void set_colour(cairo_t* cr, std::uint32_t rgb)
{
    cairo_set_source_rgb(cr, (rgb >> 16) / 255.0, ((rgb >> 8) & 0xff) / 255.0, (rgb & 0xff) / 255.0);
}

void rounded_square(cairo_t* cr, double at, double side, double radius)
{
    double const far = at + side;
    cairo_new_sub_path(cr);
    cairo_arc(cr, far - radius, at + radius, radius, -G_PI / 2, 0);
    cairo_arc(cr, far - radius, far - radius, radius, 0, G_PI / 2);
    cairo_arc(cr, at + radius, far - radius, radius, G_PI / 2, G_PI);
    cairo_arc(cr, at + radius, at + radius, radius, G_PI, 3 * G_PI / 2);
    cairo_close_path(cr);
}

void draw_mark(cairo_t* cr, bool attention)
{
    cairo_scale(cr, image_size / mark_units, image_size / mark_units);
    rounded_square(cr, 64, 896, 200);
    set_colour(cr, 0x121316);
    cairo_fill(cr);
    rounded_square(cr, 70, 884, 194);
    set_colour(cr, 0x24252A);
    cairo_set_line_width(cr, 12);
    cairo_stroke(cr);

    cairo_move_to(cr, 238, 410);
    cairo_curve_to(cr, 368, 335, 508, 290, 628, 292);
    cairo_curve_to(cr, 748, 294, 800, 380, 788, 480);
    cairo_curve_to(cr, 774, 612, 628, 712, 380, 734);
    set_colour(cr, 0xE04646);
    cairo_set_line_width(cr, 112);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);

    if (attention) {
        cairo_arc(cr, 816, 208, 144, 0, 2 * G_PI);
        set_colour(cr, 0xFF5A4F);
        cairo_fill_preserve(cr);
        set_colour(cr, 0x121316);
        cairo_set_line_width(cr, 40);
        cairo_stroke(cr);
    }
}

bool write_image(std::filesystem::path const& file, bool attention)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, image_size, image_size);
    cairo_t* cr = cairo_create(surface);
    draw_mark(cr, attention);
    cairo_destroy(cr);
    bool const written = cairo_surface_write_to_png(surface, file.c_str()) == CAIRO_STATUS_SUCCESS;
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

}

enum class TrayItemKind : std::uint8_t {
    Separator,
    Plain,
    Check,
    Submenu,
};

namespace {

using Kind = TrayItemKind;

Kind kind_of(TrayItem const& item)
{
    if (!item.children.empty())
        return Kind::Submenu;
    if (item.id.empty())
        return Kind::Separator;
    return item.checked ? Kind::Check : Kind::Plain;
}

// Labels are given as shown; an underscore would otherwise mark an access key, in GTK and in the
// menu the indicator exports alike.
std::string mnemonic_text(std::string const& label)
{
    std::string text;
    for (char const c : label) {
        if (c == '_')
            text += '_';
        text += c;
    }
    return text;
}

}

// One item of a shown menu with its widget (and, for a submenu, its own shown items).
struct IndicatorTray::Entry {
    TrayItem item;
    TrayItemKind kind;
    GtkWidget* widget;
    GtkWidget* submenu { nullptr };
    std::vector<Entry> children;
};

namespace {

void set_check_mark(GtkWidget* widget, bool checked)
{
    // Setting the mark emits "activate" as a click does: keep the handler out of it.
    if (gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(widget)) == checked)
        return;
    g_signal_handlers_block_matched(widget, G_SIGNAL_MATCH_FUNC, 0, 0, nullptr, reinterpret_cast<gpointer>(on_activate), nullptr);
    gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(widget), checked);
    g_signal_handlers_unblock_matched(widget, G_SIGNAL_MATCH_FUNC, 0, 0, nullptr, reinterpret_cast<gpointer>(on_activate), nullptr);
}

}

IndicatorTray::Entry IndicatorTray::create_entry(TrayItem const& item)
{
    Entry entry { item, kind_of(item), nullptr };
    switch (entry.kind) {
    case Kind::Separator:
        entry.widget = gtk_separator_menu_item_new();
        break;
    case Kind::Check:
        entry.widget = gtk_check_menu_item_new_with_mnemonic(mnemonic_text(item.label).c_str());
        set_check_mark(entry.widget, *item.checked);
        break;
    case Kind::Plain:
    case Kind::Submenu:
        entry.widget = gtk_menu_item_new_with_mnemonic(mnemonic_text(item.label).c_str());
        break;
    }
    gtk_widget_set_sensitive(entry.widget, item.enabled);
    if (entry.kind == Kind::Submenu) {
        entry.submenu = gtk_menu_new();
        gtk_menu_item_set_submenu(GTK_MENU_ITEM(entry.widget), entry.submenu);
        update_items(entry.submenu, entry.children, item.children);
    } else if (entry.kind != Kind::Separator) {
        g_signal_connect_data(entry.widget, "activate", G_CALLBACK(on_activate), new ItemData { this, item.id }, free_item, GConnectFlags(0));
    }
    gtk_widget_show(entry.widget);
    return entry;
}

void IndicatorTray::update_entry(Entry& entry, TrayItem const& item)
{
    if (entry.item.label != item.label)
        gtk_menu_item_set_label(GTK_MENU_ITEM(entry.widget), mnemonic_text(item.label).c_str());
    if (gtk_widget_get_sensitive(entry.widget) != item.enabled)
        gtk_widget_set_sensitive(entry.widget, item.enabled);
    if (entry.kind == Kind::Check)
        set_check_mark(entry.widget, *item.checked);
    if (entry.kind == Kind::Submenu && entry.item.children != item.children)
        update_items(entry.submenu, entry.children, item.children);
    entry.item = item;
}

void IndicatorTray::update_items(GtkWidget* menu, std::vector<Entry>& shown, std::vector<TrayItem> const& items)
{
    // Items that keep their id and kind keep their widget, so the menu the indicator exports
    // changes only where the items differ, and no widget it points at is ever destroyed under it.
    std::vector<Entry> next;
    std::vector<bool> reused(shown.size(), false);
    for (auto const& item : items) {
        auto const kind = kind_of(item);
        std::size_t found = shown.size();
        if (kind != Kind::Separator) {
            for (std::size_t i = 0; i < shown.size(); ++i) {
                if (!reused[i] && shown[i].kind == kind && shown[i].item.id == item.id) {
                    found = i;
                    break;
                }
            }
        }
        if (found < shown.size()) {
            reused[found] = true;
            update_entry(shown[found], item);
            next.push_back(std::move(shown[found]));
        } else {
            next.push_back(create_entry(item));
        }
    }
    for (std::size_t i = 0; i < shown.size(); ++i) {
        if (!reused[i])
            gtk_widget_destroy(shown[i].widget);
    }
    for (std::size_t position = 0; position < next.size(); ++position) {
        GtkWidget* widget = next[position].widget;
        if (gtk_widget_get_parent(widget) == nullptr)
            gtk_menu_shell_insert(GTK_MENU_SHELL(menu), widget, static_cast<gint>(position));
        else
            gtk_menu_reorder_child(GTK_MENU(menu), widget, static_cast<gint>(position));
    }
    shown = std::move(next);
}


std::filesystem::path tray_image_path(std::filesystem::path const& folder, bool attention)
{
    return folder / (attention ? "veskaro-tray-attention.png" : "veskaro-tray.png");
}

bool write_tray_images(std::filesystem::path const& folder)
{
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    return !error && write_image(tray_image_path(folder, false), false) && write_image(tray_image_path(folder, true), true);
}

IndicatorTray::IndicatorTray(std::filesystem::path image_folder, std::function<void(std::string const&)> on_item)
    : m_on_item(std::move(on_item))
{
    write_tray_images(image_folder);
    // Absolute image paths, not an icon-theme path: the indicator's fallback to a status icon
    // reads past the end of GTK's search-path array when a theme path is set.
    auto normal = tray_image_path(image_folder, false);
    auto attention = tray_image_path(image_folder, true);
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
    if (m_menu != nullptr) {
        gtk_widget_destroy(m_menu);
        g_object_unref(m_menu);
    }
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
    // One menu for the indicator's whole life: it is given to the indicator once and changed in
    // place afterwards.
    bool const first = m_menu == nullptr;
    if (first)
        m_menu = GTK_WIDGET(g_object_ref_sink(gtk_menu_new()));
    update_items(m_menu, m_entries, m_model.menu());
    if (first)
        app_indicator_set_menu(m_indicator, GTK_MENU(m_menu));
    // A middle click on the icon (the only click an indicator reports) opens the window.
    GtkWidget* open = nullptr;
    for (auto const& entry : m_entries) {
        if (entry.item.id == "open")
            open = entry.widget;
    }
    if (open != m_secondary_target) {
        m_secondary_target = open;
        app_indicator_set_secondary_activate_target(m_indicator, open);
    }
    app_indicator_set_status(m_indicator, m_model.attention() ? APP_INDICATOR_STATUS_ATTENTION : APP_INDICATOR_STATUS_ACTIVE);
}

}
