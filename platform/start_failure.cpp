#include "platform/start_failure.hpp"

#include <cstdio>

#include <gtk/gtk.h>

namespace veskaro::platform {

void report_start_failure(std::string const& sentence, std::filesystem::path const& data_folder)
{
    std::fprintf(stderr, "%s\n", sentence.c_str());
    // Safe to call again after an earlier successful init; false without a display.
    if (!gtk_init_check(nullptr, nullptr))
        return;
    auto detail = sentence;
    if (!data_folder.empty())
        detail += "\n\nData folder: " + data_folder.string();
    GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR, GTK_BUTTONS_CLOSE, "Veskaro couldn't start");
    // The texts go in as arguments, never as a format: a path may hold a '%'.
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", detail.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), "Veskaro");
    gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
    while (gtk_events_pending())
        gtk_main_iteration();
}

}
