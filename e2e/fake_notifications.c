/* A stand-in notification service for the end-to-end tests: owns org.freedesktop.Notifications
 * on the session bus and prints one line per notification, "<summary>\t<body>", on standard
 * output. Test support only; the program itself talks to it through libnotify. */
#include <gio/gio.h>
#include <stdio.h>

static const gchar introspection[] =
    "<node><interface name='org.freedesktop.Notifications'>"
    "<method name='GetServerInformation'><arg type='s' direction='out'/><arg type='s' direction='out'/>"
    "<arg type='s' direction='out'/><arg type='s' direction='out'/></method>"
    "<method name='GetCapabilities'><arg type='as' direction='out'/></method>"
    "<method name='Notify'><arg type='s' direction='in'/><arg type='u' direction='in'/><arg type='s' direction='in'/>"
    "<arg type='s' direction='in'/><arg type='s' direction='in'/><arg type='as' direction='in'/>"
    "<arg type='a{sv}' direction='in'/><arg type='i' direction='in'/><arg type='u' direction='out'/></method>"
    "<method name='CloseNotification'><arg type='u' direction='in'/></method>"
    "</interface></node>";

static guint next_id = 1;

static void on_call(GDBusConnection *connection, const gchar *sender, const gchar *path, const gchar *interface,
    const gchar *method, GVariant *parameters, GDBusMethodInvocation *invocation, gpointer data)
{
    (void)connection; (void)sender; (void)path; (void)interface; (void)data;
    if (g_strcmp0(method, "GetServerInformation") == 0) {
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(ssss)", "fake", "veskaro-e2e", "1.0", "1.2"));
    } else if (g_strcmp0(method, "GetCapabilities") == 0) {
        const gchar *caps[] = { "body", "body-markup", NULL };
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(^as)", caps));
    } else if (g_strcmp0(method, "Notify") == 0) {
        const gchar *summary = NULL, *body = NULL;
        g_variant_get_child(parameters, 3, "&s", &summary);
        g_variant_get_child(parameters, 4, "&s", &body);
        printf("%s\t%s\n", summary, body);
        fflush(stdout);
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", next_id++));
    } else {
        g_dbus_method_invocation_return_value(invocation, NULL);
    }
}

static const GDBusInterfaceVTable vtable = { on_call, NULL, NULL, { 0 } };

static void on_bus(GDBusConnection *connection, const gchar *name, gpointer data)
{
    (void)name;
    GDBusNodeInfo *info = data;
    g_dbus_connection_register_object(connection, "/org/freedesktop/Notifications", info->interfaces[0], &vtable, NULL, NULL, NULL);
}

static void on_name(GDBusConnection *connection, const gchar *name, gpointer data)
{
    (void)connection; (void)name; (void)data;
    printf("ready\n");
    fflush(stdout);
}

int main(void)
{
    GDBusNodeInfo *info = g_dbus_node_info_new_for_xml(introspection, NULL);
    g_bus_own_name(G_BUS_TYPE_SESSION, "org.freedesktop.Notifications", G_BUS_NAME_OWNER_FLAGS_NONE, on_bus, on_name, NULL, info, NULL);
    g_main_loop_run(g_main_loop_new(NULL, FALSE));
    return 0;
}
