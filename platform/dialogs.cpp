#include "platform/facilities.hpp"

#include <gtk/gtk.h>

#include "platform/main_thread.hpp"
#include "platform/paths.hpp"

namespace veskaro::platform {

namespace {

using Picked = std::optional<std::filesystem::path>;

// The pickers running now, innermost last (a second picker runs inside the first one's loop).
// Touched on the main thread only.
std::vector<GtkNativeDialog*> open_choosers;

Picked run_chooser(std::string const& title, GtkFileChooserAction action, std::vector<FileFilter> const& filters,
    std::optional<std::filesystem::path> const& start = std::nullopt)
{
    // The main window is the parent so the picker stays above it.
    GtkWindow* parent = nullptr;
    GList* toplevels = gtk_window_list_toplevels();
    for (GList* it = toplevels; it != nullptr && parent == nullptr; it = it->next)
        if (gtk_widget_get_visible(GTK_WIDGET(it->data)))
            parent = GTK_WINDOW(it->data);
    g_list_free(toplevels);
    GtkFileChooserNative* chooser = gtk_file_chooser_native_new(title.c_str(), parent, action, nullptr, nullptr);
    for (auto const& filter : filters) {
        GtkFileFilter* gtk_filter = gtk_file_filter_new();
        gtk_file_filter_set_name(gtk_filter, filter.name.c_str());
        for (auto const& pattern : filter.patterns)
            gtk_file_filter_add_pattern(gtk_filter, pattern.c_str());
        gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(chooser), gtk_filter);
    }
    if (start)
        gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(chooser), start->c_str());
    Picked picked;
    open_choosers.push_back(GTK_NATIVE_DIALOG(chooser));
    auto const response = gtk_native_dialog_run(GTK_NATIVE_DIALOG(chooser));
    std::erase(open_choosers, GTK_NATIVE_DIALOG(chooser));
    if (response == GTK_RESPONSE_ACCEPT) {
        if (gchar* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(chooser))) {
            picked = std::filesystem::path(name);
            g_free(name);
        }
    }
    g_object_unref(chooser);
    return picked;
}

}

void close_open_dialogs()
{
    // Hiding a picker ends its run loop with no answer.
    for (auto* chooser : std::vector(open_choosers))
        gtk_native_dialog_hide(chooser);
}

Picked GtkDialogs::pick_folder(std::string const& title, std::optional<std::filesystem::path> const& start)
{
    // Without a start the picker would open on its empty "Recent" page; the home folder is where
    // games are looked for first.
    auto const from = start.value_or(home_folder());
    return run_on_main_and_wait<Picked>(
        [title, from] { return run_chooser(title, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, {}, from); }, std::nullopt);
}

Picked GtkDialogs::pick_file(std::string const& title, std::vector<FileFilter> const& filters)
{
    return run_on_main_and_wait<Picked>([title, filters] { return run_chooser(title, GTK_FILE_CHOOSER_ACTION_OPEN, filters); }, std::nullopt);
}

}
