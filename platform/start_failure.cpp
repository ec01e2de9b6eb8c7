#include "platform/start_failure.hpp"

#include <csignal>
#include <cstdio>
#include <memory>

#include <glib-unix.h>
#include <gtk/gtk.h>

#include "platform/main_thread.hpp"
#include "platform/single_instance.hpp"

namespace veskaro::platform {

namespace {

// SIGTERM and SIGINT end the report as the dialog's button does, as they end the main window.
struct Ending {
    GtkWidget* dialog { nullptr };
    bool asked { false };
};

gboolean on_end_signal(gpointer data)
{
    auto& ending = *static_cast<Ending*>(data);
    ending.asked = true;
    if (ending.dialog != nullptr)
        gtk_dialog_response(GTK_DIALOG(ending.dialog), GTK_RESPONSE_CLOSE);
    return G_SOURCE_CONTINUE;
}

void show_dialog(Ending& ending, std::string const& sentence, std::filesystem::path const& data_folder, SingleInstance* instance)
{
    auto detail = sentence;
    if (!data_folder.empty())
        detail += "\n\nData folder: " + data_folder.string();
    GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR, GTK_BUTTONS_CLOSE, "Veskaro couldn't start");
    // The texts go in as arguments, never as a format: a path may hold a '%'.
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", detail.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), "Veskaro");
    ending.dialog = dialog;
    // Read and cleared on the main thread only; a raise still on its way there when the dialog
    // goes finds it cleared.
    auto const shown = std::make_shared<GtkWidget*>(dialog);
    if (instance != nullptr) {
        instance->listen([shown](Handover) {
            run_on_main([shown] {
                if (*shown != nullptr)
                    gtk_window_present(GTK_WINDOW(*shown));
            });
        });
    }
    if (!ending.asked)
        gtk_dialog_run(GTK_DIALOG(dialog));
    // Closed: a start from now on waits for this one to end, rather than hand over to it.
    if (instance != nullptr)
        instance->stop_listening();
    *shown = nullptr;
    ending.dialog = nullptr;
    gtk_widget_destroy(dialog);
    while (gtk_events_pending())
        gtk_main_iteration();
}

}

void report_start_failure(std::string const& sentence, std::filesystem::path const& data_folder, SingleInstance* instance)
{
    // Watched before the sentence is written: a signal sent once it is seen ends the report.
    Ending ending;
    guint const watches[] = { g_unix_signal_add(SIGTERM, on_end_signal, &ending), g_unix_signal_add(SIGINT, on_end_signal, &ending) };
    std::fprintf(stderr, "%s\n", sentence.c_str());
    // Safe to call again after an earlier successful init; false without a display.
    if (gtk_init_check(nullptr, nullptr))
        show_dialog(ending, sentence, data_folder, instance);
    // Also when no dialog could show.
    if (instance != nullptr)
        instance->stop_listening();
    for (auto const watch : watches)
        g_source_remove(watch);
}

}
