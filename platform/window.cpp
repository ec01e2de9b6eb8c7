/*
 * Builds and drives the undecorated main window. The web view fills a GTK overlay, and eight event
 * boxes over its edges and corners start resize drags. GTK signals feed the WindowEvents
 * callbacks, and a press on the view is remembered for start_dragging. The normal geometry (while
 * neither maximized, fullscreen nor iconified) is kept in m_normal and read back through state().
 * show, hide and the visibility queries go through the main thread; the other calls touch GTK
 * directly.
 */
#include "platform/window.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "platform/desktop.hpp"
#include "platform/main_thread.hpp"

namespace veskaro::platform {

namespace {

// Thickness in pixels of a side grip; a corner grip is twice this each way.
constexpr int grip_size = 6;

// One resize grip: the edge GTK resizes from, its alignment in the overlay (FILL stretches it
// along a side) and its cursor name.
struct Grip {
    GdkWindowEdge edge;
    GtkAlign halign;
    GtkAlign valign;
    char const* cursor;
};

constexpr Grip grips[] = {
    { GDK_WINDOW_EDGE_NORTH, GTK_ALIGN_FILL, GTK_ALIGN_START, "n-resize" },
    { GDK_WINDOW_EDGE_SOUTH, GTK_ALIGN_FILL, GTK_ALIGN_END, "s-resize" },
    { GDK_WINDOW_EDGE_WEST, GTK_ALIGN_START, GTK_ALIGN_FILL, "w-resize" },
    { GDK_WINDOW_EDGE_EAST, GTK_ALIGN_END, GTK_ALIGN_FILL, "e-resize" },
    { GDK_WINDOW_EDGE_NORTH_WEST, GTK_ALIGN_START, GTK_ALIGN_START, "nw-resize" },
    { GDK_WINDOW_EDGE_NORTH_EAST, GTK_ALIGN_END, GTK_ALIGN_START, "ne-resize" },
    { GDK_WINDOW_EDGE_SOUTH_WEST, GTK_ALIGN_START, GTK_ALIGN_END, "sw-resize" },
    { GDK_WINDOW_EDGE_SOUTH_EAST, GTK_ALIGN_END, GTK_ALIGN_END, "se-resize" },
};

// Half-open on the right and bottom: with a 1920×1080 monitor at 0,0, x = 1919 is inside and x =
// 1920 is not. No display means false.
bool on_present_monitor(int x, int y)
{
    GdkDisplay* display = gdk_display_get_default();
    for (int i = 0; display != nullptr && i < gdk_display_get_n_monitors(display); ++i) {
        GdkRectangle area;
        gdk_monitor_get_geometry(gdk_display_get_monitor(display, i), &area);
        if (x >= area.x && y >= area.y && x < area.x + area.width && y < area.y + area.height)
            return true;
    }
    return false;
}

gboolean on_grip_press(GtkWidget* grip, GdkEventButton* event, gpointer data)
{
    // Only a single primary press starts a resize; double clicks and other buttons pass on.
    if (event->type != GDK_BUTTON_PRESS || event->button != GDK_BUTTON_PRIMARY)
        return FALSE;
    auto edge = static_cast<GdkWindowEdge>(GPOINTER_TO_INT(g_object_get_data(G_OBJECT(grip), "edge")));
    gtk_window_begin_resize_drag(GTK_WINDOW(data), edge, static_cast<gint>(event->button), static_cast<gint>(event->x_root),
        static_cast<gint>(event->y_root), event->time);
    return TRUE;
}

void on_grip_realize(GtkWidget* grip, gpointer)
{
    auto const* name = static_cast<char const*>(g_object_get_data(G_OBJECT(grip), "cursor"));
    // The cursor needs the grip's own GdkWindow, which exists only once realized; an unknown name
    // gives no cursor, leaving the inherited one.
    GdkCursor* cursor = gdk_cursor_new_from_name(gtk_widget_get_display(grip), name);
    gdk_window_set_cursor(gtk_widget_get_window(grip), cursor);
    if (cursor != nullptr)
        g_object_unref(cursor);
}

GtkWidget* make_grip(Grip const& spec, GtkWidget* window)
{
    GtkWidget* grip = gtk_event_box_new();
    gtk_event_box_set_visible_window(GTK_EVENT_BOX(grip), TRUE);
    bool horizontal_edge = spec.halign == GTK_ALIGN_FILL;
    bool vertical_edge = spec.valign == GTK_ALIGN_FILL;
    int corner = grip_size * 2;
    // Sides stretch along their length and are grip_size thick; corners are square. North asks -1
    // × 6, west 6 × -1, a corner 12 × 12.
    gtk_widget_set_size_request(grip, horizontal_edge ? -1 : (vertical_edge ? grip_size : corner), vertical_edge ? -1 : (horizontal_edge ? grip_size : corner));
    gtk_widget_set_halign(grip, spec.halign);
    gtk_widget_set_valign(grip, spec.valign);
    gtk_widget_add_events(grip, GDK_BUTTON_PRESS_MASK);
    g_object_set_data(G_OBJECT(grip), "edge", GINT_TO_POINTER(static_cast<int>(spec.edge)));
    // The name is a literal from grips, so the stored pointer stays valid.
    g_object_set_data(G_OBJECT(grip), "cursor", const_cast<char*>(spec.cursor));
    g_signal_connect(grip, "button-press-event", G_CALLBACK(on_grip_press), window);
    g_signal_connect(grip, "realize", G_CALLBACK(on_grip_realize), nullptr);
    return grip;
}

gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data)
{
    auto* self = static_cast<GtkMainWindow*>(data);
    if (self->events().close_requested)
        self->events().close_requested();
    return TRUE; // the application decides; closing never destroys the window
}

gboolean on_configure(GtkWidget*, GdkEventConfigure* event, gpointer data)
{
    auto* self = static_cast<GtkMainWindow*>(data);
    // Every configure refreshes the normal geometry, which remember_geometry leaves alone while
    // maximized, fullscreen or iconified.
    self->remember_geometry();
    if (self->events().resized)
        self->events().resized(event->width, event->height);
    return FALSE;
}

gboolean on_window_state(GtkWidget* window, GdkEventWindowState* event, gpointer data)
{
    auto* self = static_cast<GtkMainWindow*>(data);
    // Grips hide for fullscreen too, but only the maximized bit is recorded as the maximized
    // state.
    bool maximized = (event->new_window_state & (GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN)) != 0;
    self->set_maximized_flag((event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0);
    // No resizing by the edges of a maximized window.
    auto* grips_list = static_cast<GList*>(g_object_get_data(G_OBJECT(window), "grips"));
    for (GList* it = grips_list; it != nullptr; it = it->next)
        gtk_widget_set_visible(GTK_WIDGET(it->data), !maximized);
    // When the maximized bit changes, the current size is reported as well as through configure
    // events.
    if ((event->changed_mask & GDK_WINDOW_STATE_MAXIMIZED) != 0 && self->events().resized) {
        int width = 0, height = 0;
        gtk_window_get_size(GTK_WINDOW(window), &width, &height);
        self->events().resized(width, height);
    }
    return FALSE;
}

void on_active_changed(GObject* window, GParamSpec*, gpointer data)
{
    auto* self = static_cast<GtkMainWindow*>(data);
    if (self->events().focus_changed)
        self->events().focus_changed(gtk_window_is_active(GTK_WINDOW(window)));
}

gboolean on_view_press(GtkWidget*, GdkEventButton* event, gpointer data)
{
    // Only single presses are kept, so a double click doesn't replace the press a move starts
    // from; returning FALSE lets the page still get it.
    if (event->type == GDK_BUTTON_PRESS)
        static_cast<GtkMainWindow*>(data)->remember_press(event->button, event->x_root, event->y_root, event->time);
    return FALSE;
}

// Frees the list cells only; the grips belong to the overlay.
void free_grips(gpointer data)
{
    g_list_free(static_cast<GList*>(data));
}

}

GtkMainWindow::GtkMainWindow(DesktopConfig const& config, std::optional<WindowState> saved, WebKitWebView* view, WindowEvents events)
    : m_window(gtk_window_new(GTK_WINDOW_TOPLEVEL))
    , m_view(view)
    , m_events(std::move(events))
{
    GtkWindow* window = GTK_WINDOW(m_window);
    gtk_window_set_title(window, config.title.c_str());
    gtk_window_set_decorated(window, FALSE);
    gtk_window_set_resizable(window, TRUE);
    GdkGeometry hints {};
    hints.min_width = config.min_width;
    hints.min_height = config.min_height;
    gtk_window_set_geometry_hints(window, nullptr, &hints, GDK_HINT_MIN_SIZE);

    m_normal.width = config.width;
    m_normal.height = config.height;
    if (saved) {
        // A saved size below the minimum is raised: saved width 300 with min_width 640 restores
        // 640.
        m_normal.width = std::max(saved->width, config.min_width);
        m_normal.height = std::max(saved->height, config.min_height);
        // A saved place is used only when its top-left corner lies on a monitor present now;
        // otherwise the window manager places the window.
        if (saved->x && saved->y && on_present_monitor(*saved->x, *saved->y)) {
            m_normal.x = saved->x;
            m_normal.y = saved->y;
            gtk_window_move(window, *saved->x, *saved->y);
        }
        if (saved->maximized) {
            m_maximized = true; // kept even when the window is never shown in this run
            gtk_window_maximize(window);
        }
    }
    gtk_window_set_default_size(window, m_normal.width, m_normal.height);

    GtkWidget* overlay = gtk_overlay_new();
    gtk_container_add(GTK_CONTAINER(overlay), GTK_WIDGET(view));
    GList* grip_widgets = nullptr;
    for (auto const& spec : grips) {
        GtkWidget* grip = make_grip(spec, m_window);
        gtk_overlay_add_overlay(GTK_OVERLAY(overlay), grip);
        // The list lets on_window_state hide and show the grips; its order doesn't matter there.
        grip_widgets = g_list_prepend(grip_widgets, grip);
    }
    g_object_set_data_full(G_OBJECT(m_window), "grips", grip_widgets, free_grips);
    gtk_container_add(GTK_CONTAINER(m_window), overlay);
    gtk_widget_show_all(overlay); // the window itself stays hidden until the application shows it

    g_signal_connect(m_window, "delete-event", G_CALLBACK(on_delete), this);
    g_signal_connect(m_window, "configure-event", G_CALLBACK(on_configure), this);
    g_signal_connect(m_window, "window-state-event", G_CALLBACK(on_window_state), this);
    g_signal_connect(m_window, "notify::is-active", G_CALLBACK(on_active_changed), this);
    g_signal_connect(view, "button-press-event", G_CALLBACK(on_view_press), this);
}

GtkMainWindow::~GtkMainWindow()
{
    // Disconnected first so signals sent while the window is destroyed don't reach this object.
    g_signal_handlers_disconnect_by_data(m_window, this);
    g_signal_handlers_disconnect_by_data(m_view, this);
    gtk_widget_destroy(m_window);
}

void GtkMainWindow::show()
{
    run_on_main([this] {
        // Back where it was hidden: not every window manager keeps the place of a hidden window.
        if (!gtk_widget_get_visible(m_window) && m_normal.x && m_normal.y && !m_maximized)
            gtk_window_move(GTK_WINDOW(m_window), *m_normal.x, *m_normal.y);
        gtk_widget_show(m_window);
        gtk_window_deiconify(GTK_WINDOW(m_window));
        gtk_window_present(GTK_WINDOW(m_window));
    });
}

void GtkMainWindow::hide()
{
    run_on_main([this] {
        // Read while still visible, since remember_geometry ignores a hidden window.
        remember_geometry();
        gtk_widget_hide(m_window);
    });
}

bool GtkMainWindow::is_visible()
{
    return run_on_main_and_wait<bool>([this] { return gtk_widget_get_visible(m_window) != FALSE; }, false);
}

bool GtkMainWindow::is_focused()
{
    return run_on_main_and_wait<bool>(
        [this] { return gtk_widget_get_visible(m_window) && gtk_window_is_active(GTK_WINDOW(m_window)); }, false);
}

bool GtkMainWindow::is_maximized() const
{
    return gtk_window_is_maximized(GTK_WINDOW(m_window)) != FALSE;
}

void GtkMainWindow::minimize()
{
    gtk_window_iconify(GTK_WINDOW(m_window));
}

void GtkMainWindow::toggle_maximize()
{
    if (is_maximized())
        gtk_window_unmaximize(GTK_WINDOW(m_window));
    else
        gtk_window_maximize(GTK_WINDOW(m_window));
}

void GtkMainWindow::start_dragging()
{
    // Begins the move from the button, place and time of the last single press on_view_press
    // recorded.
    gtk_window_begin_move_drag(GTK_WINDOW(m_window), static_cast<gint>(m_press_button), static_cast<gint>(m_press_x),
        static_cast<gint>(m_press_y), m_press_time);
}

void GtkMainWindow::remember_press(unsigned button, double root_x, double root_y, unsigned time)
{
    m_press_button = button;
    m_press_x = root_x;
    m_press_y = root_y;
    m_press_time = time;
}

void GtkMainWindow::remember_geometry()
{
    GdkWindow* window = gtk_widget_get_window(m_window);
    // Nothing is read before the window is realized or while it is hidden.
    if (window == nullptr || !gtk_widget_get_visible(m_window))
        return;
    auto state = gdk_window_get_state(window);
    // Geometry in these states isn't the normal one, so the last normal values stay.
    if ((state & (GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN | GDK_WINDOW_STATE_ICONIFIED)) != 0)
        return;
    int width = 0, height = 0, x = 0, y = 0;
    gtk_window_get_size(GTK_WINDOW(m_window), &width, &height);
    gtk_window_get_position(GTK_WINDOW(m_window), &x, &y);
    m_normal.width = width;
    m_normal.height = height;
    m_normal.x = x;
    m_normal.y = y;
}

WindowState GtkMainWindow::state()
{
    // Without a window manager no configure event may ever come: read the live geometry too.
    remember_geometry();
    WindowState state = m_normal;
    // Taken from the flag that window-state events keep, so a window never shown in this run keeps
    // its saved maximized state.
    state.maximized = m_maximized;
    return state;
}

}
