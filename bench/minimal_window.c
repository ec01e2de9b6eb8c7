/* The reference for the start benchmark: the least a GTK + WebKitGTK program does to show a
 * page, an undecorated window of Veskaro's first size with a web view loading a static list
 * (not scrollable: an overlay scroll bar fading out would keep the screen changing).
 *
 *   bench_minimal_window [--no-acceleration]
 *
 * With --no-acceleration the web view's hardware-acceleration policy is "never". */
#include <gtk/gtk.h>
#include <string.h>
#include <webkit2/webkit2.h>

static char const page_head[] = "<!doctype html><html><head><meta charset=utf-8><style>"
    "body{margin:0;overflow:hidden;font:13px system-ui,sans-serif;background:#f2f2f3;color:#1d1f22}"
    "div{height:48px;display:flex;align-items:center;padding:0 16px;border-bottom:1px solid #d2d2d6}"
    "div:nth-child(odd){background:#ebebed}</style></head><body>";

int main(int argc, char** argv)
{
    gboolean const no_acceleration = argc > 1 && strcmp(argv[1], "--no-acceleration") == 0;
    gtk_init(&argc, &argv);

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
    gtk_window_set_default_size(GTK_WINDOW(window), 1280, 800);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);

    WebKitSettings* settings = webkit_settings_new();
    if (no_acceleration)
        webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    // An ephemeral context, as Veskaro's: nothing of the web view is kept on disk.
    WebKitWebContext* context = webkit_web_context_new_ephemeral();
    GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "settings", settings, NULL));
    g_object_unref(settings);
    gtk_container_add(GTK_CONTAINER(window), view);

    GString* page = g_string_new(page_head);
    for (int i = 1; i <= 40; ++i)
        g_string_append_printf(page, "<div>Seeded game %d &middot; Seed studio &middot; 1.0</div>", i);
    g_string_append(page, "</body></html>");
    webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), page->str, NULL);
    g_string_free(page, TRUE);

    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
