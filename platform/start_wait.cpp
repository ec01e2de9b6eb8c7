#include "platform/start_wait.hpp"

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include <gtk/gtk.h>

namespace veskaro::platform {

namespace {

using Outcome = std::expected<InstanceClaim, std::string>;

// The claim on its thread, and what the waiting side sees of it.
struct Claiming {
    ClaimWatch watch;
    std::mutex mutex;
    std::condition_variable ended;
    std::optional<Outcome> outcome; // guarded by mutex

    bool done()
    {
        std::lock_guard lock(mutex);
        return outcome.has_value();
    }
};

// Waits until the claim ends (false) or until it has waited `quiet` for a holder that is ending
// (true). A holder that still listens is only slow to answer: that wait isn't told.
bool ends_quietly(Claiming& claiming, std::chrono::milliseconds quiet)
{
    std::optional<std::chrono::steady_clock::time_point> since;
    std::unique_lock lock(claiming.mutex);
    while (!claiming.outcome) {
        auto const now = std::chrono::steady_clock::now();
        if (!claiming.watch.waiting_for_end)
            since.reset();
        else if (!since)
            since = now;
        else if (now - *since >= quiet)
            return true;
        claiming.ended.wait_for(lock, std::chrono::milliseconds(50));
    }
    return false;
}

struct Notice {
    Claiming* claiming;
    std::filesystem::path folder;
    GtkWidget* detail;
    std::optional<std::string> finishing;
};

// The closing program may begin or end what it finishes while this start waits.
void show_finishing(Notice& notice)
{
    auto finishing = read_finishing_note(notice.folder);
    if (finishing == notice.finishing)
        return;
    notice.finishing = std::move(finishing);
    gtk_label_set_text(GTK_LABEL(notice.detail), notice.finishing ? start_wait_detail(*notice.finishing).c_str() : "");
    gtk_widget_set_visible(notice.detail, notice.finishing.has_value());
}

gboolean on_tick(gpointer data)
{
    show_finishing(*static_cast<Notice*>(data));
    return G_SOURCE_CONTINUE;
}

void on_stop(GtkButton*, gpointer data)
{
    static_cast<Notice*>(data)->claiming->watch.stop = true;
}

// Closing the window stops waiting too: the program's own window turning up later, long after
// the user dismissed the wait, would come as a surprise.
gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data)
{
    static_cast<Notice*>(data)->claiming->watch.stop = true;
    return TRUE;
}

// Shows the window until the claim ends or the user stops waiting. The claim's thread wakes the
// loop when it ends; the tick reads the closing program's note meanwhile.
void show_notice(Claiming& claiming, std::filesystem::path const& folder)
{
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), start_wait_title);
    gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
    gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
    gtk_container_set_border_width(GTK_CONTAINER(window), 18);
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 12);
    GtkWidget* heading = gtk_label_new(start_wait_text);
    gtk_label_set_xalign(GTK_LABEL(heading), 0);
    GtkWidget* detail = gtk_label_new("");
    gtk_label_set_xalign(GTK_LABEL(detail), 0);
    gtk_label_set_line_wrap(GTK_LABEL(detail), TRUE);
    gtk_label_set_max_width_chars(GTK_LABEL(detail), 40);
    GtkWidget* button = gtk_button_new_with_label(start_wait_button);
    gtk_widget_set_halign(button, GTK_ALIGN_END);
    gtk_box_pack_start(GTK_BOX(box), heading, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(box), detail, FALSE, FALSE, 0);
    gtk_box_pack_end(GTK_BOX(box), button, FALSE, FALSE, 0);
    gtk_container_add(GTK_CONTAINER(window), box);

    Notice notice { &claiming, folder, detail, std::nullopt };
    g_signal_connect(button, "clicked", G_CALLBACK(on_stop), &notice);
    g_signal_connect(window, "delete-event", G_CALLBACK(on_delete), &notice);
    gtk_widget_show_all(window);
    gtk_widget_set_visible(detail, FALSE);
    show_finishing(notice);
    gtk_widget_grab_focus(button);
    guint const tick = g_timeout_add(250, on_tick, &notice);

    while (!claiming.done() && !claiming.watch.stop)
        g_main_context_iteration(nullptr, TRUE);

    g_source_remove(tick);
    gtk_widget_destroy(window);
    while (gtk_events_pending())
        gtk_main_iteration();
    gdk_display_flush(gdk_display_get_default());
}

}

std::string start_wait_detail(std::string const& finishing)
{
    return "The Veskaro that is closing is still " + finishing + ".";
}

Outcome claim_instance_telling_wait(std::filesystem::path const& folder, Handover const& mine, int& argc, char**& argv, std::chrono::milliseconds quiet)
{
    Claiming claiming;
    std::thread claimer([&] {
        auto outcome = claim_instance(folder, mine, {}, &claiming.watch);
        {
            std::lock_guard lock(claiming.mutex);
            claiming.outcome = std::move(outcome);
        }
        claiming.ended.notify_all();
        g_main_context_wakeup(nullptr);
    });

    if (ends_quietly(claiming, quiet)) {
        auto const finishing = read_finishing_note(folder);
        auto line = std::string(start_wait_text);
        if (finishing)
            line += " " + start_wait_detail(*finishing);
        std::fprintf(stderr, "%s\n", line.c_str());
        // Without a display the line is all; the wait goes on until the claim ends.
        if (gtk_init_check(&argc, &argv))
            show_notice(claiming, folder);
    }
    claimer.join();
    // Asked to stop, the start ends even when the lock came free in that moment: the user chose.
    if (claiming.watch.stop)
        return InstanceClaim { .stopped = true };
    return std::move(*claiming.outcome);
}

}
