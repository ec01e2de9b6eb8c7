/*
 * Turns GTK's drag-and-drop signals on the web view into four events for the listener, carrying
 * local paths. A file drag's first motion requests its text/uri-list, and "enter" goes out only
 * once those paths arrive; later motions send "over". A leave is held back for 50 ms because GTK
 * sends one just before a drop, and a drop in that window cancels it. The drop requests the list
 * again, and its arrival sends "drop" and resets the state. One heap-allocated DropState is shared
 * by all four handlers.
 */
#include "platform/drop.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace veskaro::platform {

namespace {

// active is set while a file drag is tracked, have_paths once its first list has arrived, and
// dropping between a drop and its data; leave_source holds the pending leave timeout, 0 when there
// is none.
struct DropState {
    DropListener listener;
    bool active { false };
    bool have_paths { false };
    bool dropping { false };
    guint leave_source { 0 };
    std::vector<std::string> paths;
};

GdkAtom uri_list()
{
    return gdk_atom_intern_static_string("text/uri-list");
}

bool carries_files(GdkDragContext* context)
{
    for (GList* it = gdk_drag_context_list_targets(context); it != nullptr; it = it->next)
        if (GDK_POINTER_TO_ATOM(it->data) == uri_list())
            return true;
    return false;
}

// Drops the leave that waits to see whether a drop follows.
void cancel_pending_leave(DropState& state)
{
    if (state.leave_source != 0) {
        g_source_remove(state.leave_source);
        state.leave_source = 0;
    }
}

void reset(DropState& state)
{
    state.active = state.have_paths = state.dropping = false;
    state.paths.clear();
    cancel_pending_leave(state);
}

// Returning TRUE claims the drag, and the copy status tells the source a drop is accepted. A drag
// without a uri-list returns FALSE and stays with the web view.
gboolean on_motion(GtkWidget* widget, GdkDragContext* context, gint, gint, guint time, gpointer data)
{
    auto& state = *static_cast<DropState*>(data);
    if (!carries_files(context))
        return FALSE;
    cancel_pending_leave(state);
    if (!state.active) {
        state.active = true;
        gtk_drag_get_data(widget, context, uri_list(), time); // "enter" goes out when the paths arrive
    } else if (state.have_paths) {
        state.listener("over", state.paths);
    }
    gdk_drag_status(context, GDK_ACTION_COPY, time);
    return TRUE;
}

// leave_source is zeroed first because this source ends by returning G_SOURCE_REMOVE, so reset
// must not call g_source_remove on it again.
gboolean send_leave(gpointer data)
{
    auto& state = *static_cast<DropState*>(data);
    state.leave_source = 0;
    if (state.active && !state.dropping) {
        state.listener("leave", {});
        reset(state);
    }
    return G_SOURCE_REMOVE;
}

void on_leave(GtkWidget* widget, GdkDragContext* context, guint, gpointer data)
{
    auto& state = *static_cast<DropState*>(data);
    if (!state.active || !carries_files(context))
        return;
    // Stopping the emission keeps the web view's own handler from seeing the leave of a drag this
    // code has claimed.
    g_signal_stop_emission_by_name(widget, "drag-leave");
    // GTK sends a leave just before a drop: wait a moment to see whether a drop follows.
    if (state.leave_source == 0)
        state.leave_source = g_timeout_add(50, send_leave, &state);
}

gboolean on_drop(GtkWidget* widget, GdkDragContext* context, gint, gint, guint time, gpointer data)
{
    auto& state = *static_cast<DropState*>(data);
    if (!carries_files(context))
        return FALSE;
    cancel_pending_leave(state);
    state.active = true;
    state.dropping = true;
    gtk_drag_get_data(widget, context, uri_list(), time);
    return TRUE;
}

// The list comes either from a motion, which sends "enter" only the first time, or from a drop,
// which sends "drop", finishes the drag as a success without deleting the source, and starts over.
// Other targets, and data while no drag is tracked, are left to the view.
void on_data(GtkWidget* widget, GdkDragContext* context, gint, gint, GtkSelectionData* selection, guint, guint time, gpointer data)
{
    auto& state = *static_cast<DropState*>(data);
    if (!state.active || gtk_selection_data_get_target(selection) != uri_list())
        return;
    g_signal_stop_emission_by_name(widget, "drag-data-received");
    std::vector<std::string> uris;
    if (gchar** list = gtk_selection_data_get_uris(selection)) {
        for (gchar** it = list; *it != nullptr; ++it)
            uris.emplace_back(*it);
        g_strfreev(list);
    }
    state.paths = paths_of_uri_list(uris);
    if (state.dropping) {
        state.listener("drop", state.paths);
        gtk_drag_finish(context, TRUE, FALSE, time);
        reset(state);
        return;
    }
    if (!state.have_paths) {
        state.have_paths = true;
        state.listener("enter", state.paths);
    }
}

// Destroy notify of the motion handler's connection, so the state is freed when that handler is
// disconnected.
void free_state(gpointer data, GClosure*)
{
    auto* state = static_cast<DropState*>(data);
    reset(*state);
    delete state;
}

}

std::vector<std::string> paths_of_uri_list(std::vector<std::string> const& uris)
{
    std::vector<std::string> paths;
    for (auto const& uri : uris) {
        gchar* path = g_filename_from_uri(uri.c_str(), nullptr, nullptr);
        if (path != nullptr) {
            paths.emplace_back(path);
            g_free(path);
        }
    }
    return paths;
}

// Only the first connection carries free_state; the other three share the pointer without owning
// it.
void watch_drops(WebKitWebView* view, DropListener listener)
{
    auto* state = new DropState { .listener = std::move(listener) };
    g_signal_connect_data(view, "drag-motion", G_CALLBACK(on_motion), state, free_state, GConnectFlags(0));
    g_signal_connect(view, "drag-leave", G_CALLBACK(on_leave), state);
    g_signal_connect(view, "drag-drop", G_CALLBACK(on_drop), state);
    g_signal_connect(view, "drag-data-received", G_CALLBACK(on_data), state);
}

}
