/* The host of the font stack benchmark (bench/font_stack.mjs): a window of Veskaro's first size
 * with a web view that opens one page file, prints the page's title once the page has set one,
 * and ends.
 *
 *   bench_page_title PAGE.html
 *
 * The web view's hardware-acceleration policy is "never", as Veskaro's. */
#include <gtk/gtk.h>
#include <stdio.h>
#include <webkit2/webkit2.h>

static void on_title(WebKitWebView* view, GParamSpec* spec, gpointer window)
{
    (void)spec;
    char const* title = webkit_web_view_get_title(view);
    if (title == NULL || title[0] == '\0')
        return;
    printf("%s\n", title);
    fflush(stdout);
    gtk_widget_destroy(GTK_WIDGET(window));
}

int main(int argc, char** argv)
{
    gtk_init(&argc, &argv);
    if (argc != 2) {
        fprintf(stderr, "usage: bench_page_title PAGE.html\n");
        return 2;
    }
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
    gtk_window_set_default_size(GTK_WINDOW(window), 1280, 800);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);

    WebKitSettings* settings = webkit_settings_new();
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    WebKitWebContext* context = webkit_web_context_new_ephemeral();
    GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "settings", settings, NULL));
    g_object_unref(settings);
    g_signal_connect(view, "notify::title", G_CALLBACK(on_title), window);
    gtk_container_add(GTK_CONTAINER(window), view);

    GFile* file = g_file_new_for_commandline_arg(argv[1]);
    char* uri = g_file_get_uri(file);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), uri);
    g_free(uri);
    g_object_unref(file);

    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
