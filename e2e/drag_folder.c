/* Drags one folder onto a point of the screen the way a file manager does (XDND through GTK),
 * moving the real pointer with XTest. Test support for the drop end-to-end test:
 *   veskaro_e2e_drag <folder> <x> <y> */
#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <stdlib.h>

/* The file URI of the dragged folder, set once in main before any drag starts. */
static gchar *uri;

static void on_get(GtkWidget *widget, GdkDragContext *context, GtkSelectionData *data, guint info, guint time, gpointer user)
{
    (void)widget; (void)context; (void)info; (void)time; (void)user;
    /* Answers the drop target's request with a one-entry URI list. */
    gchar *uris[] = { uri, NULL };
    gtk_selection_data_set_uris(data, uris);
}

static void pump(int milliseconds)
{
    /* Handles pending GTK events, sleeping 5 ms between rounds, for the given time, so XDND
       messages are answered while the pointer moves. */
    gint64 end = g_get_monotonic_time() + milliseconds * 1000;
    while (g_get_monotonic_time() < end) {
        while (gtk_events_pending())
            gtk_main_iteration();
        g_usleep(5000);
    }
}

static void move_to(Display *display, int x, int y)
{
    XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
    XFlush(display);
    pump(15);
}

int main(int argc, char **argv)
{
    if (argc != 4)
        return 2;
    gtk_init(&argc, &argv);
    uri = g_filename_to_uri(argv[1], NULL, NULL);
    int x = atoi(argv[2]), y = atoi(argv[3]);

    GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
    gtk_window_set_default_size(GTK_WINDOW(window), 80, 80);
    /* The 80 by 80 window sits at 1450, 880, so the press at 1490, 920 lands on its centre. */
    gtk_window_move(GTK_WINDOW(window), 1450, 880);
    GtkWidget *box = gtk_event_box_new();
    gtk_container_add(GTK_CONTAINER(window), box);
    GtkTargetEntry target = { "text/uri-list", 0, 0 };
    gtk_drag_source_set(box, GDK_BUTTON1_MASK, &target, 1, GDK_ACTION_COPY);
    g_signal_connect(box, "drag-data-get", G_CALLBACK(on_get), NULL);
    gtk_widget_show_all(window);
    pump(500);

    Display *display = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
    move_to(display, 1490, 920);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XFlush(display);
    pump(50);
    /* Forty steps toward the target; at step 40 the integer arithmetic lands exactly on x, y. */
    for (int i = 1; i <= 40; ++i)
        move_to(display, 1490 + (x - 1490) * i / 40, 920 + (y - 920) * i / 40);
    /* A one-pixel wiggle gives the target several motion events over the drop point before
       release. */
    for (int i = 0; i < 10; ++i)
        move_to(display, x + i % 2, y);
    pump(300);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XFlush(display);
    /* Keeps serving the drop's data request before exiting. */
    pump(1500);
    return 0;
}
