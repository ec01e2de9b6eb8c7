/* A stand-in notification service for the end-to-end tests: owns org.freedesktop.Notifications
 * on the session bus and prints one line per notification, "<summary>\t<body>", on standard
 * output. Test support only; the program itself talks to it through libnotify.
 *
 * It also stands in for the panel that shows tray icons (org.kde.StatusNotifierWatcher with a
 * host registered), unless VESKARO_E2E_NO_TRAY_HOST is set: then the desktop shows no tray. */
#include <gio/gio.h>
#include <stdio.h>

/* Notify's eight inputs follow the notification specification: app name, replaced id, icon,
   summary, body, actions, hints and timeout, so summary and body are at indices 3 and 4. */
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

static const gchar watcher_introspection[] =
    "<node><interface name='org.kde.StatusNotifierWatcher'>"
    "<method name='RegisterStatusNotifierItem'><arg type='s' direction='in'/></method>"
    "<method name='RegisterStatusNotifierHost'><arg type='s' direction='in'/></method>"
    "<property name='RegisteredStatusNotifierItems' type='as' access='read'/>"
    "<property name='IsStatusNotifierHostRegistered' type='b' access='read'/>"
    "<property name='ProtocolVersion' type='i' access='read'/>"
    "</interface></node>";

/* The id answered by the next Notify, starting at 1 and growing by one per call. */
static guint next_id = 1;
/* Bus names still to be acquired before "ready" is printed; raised to 2 when the tray watcher is
   owned too. */
static int names_wanted = 1;

static void on_call(GDBusConnection *connection, const gchar *sender, const gchar *path, const gchar *interface,
    const gchar *method, GVariant *parameters, GDBusMethodInvocation *invocation, gpointer data)
{
    (void)connection; (void)sender; (void)path; (void)interface; (void)data;
    if (g_strcmp0(method, "GetServerInformation") == 0) {
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(ssss)", "fake", "veskaro-e2e", "1.0", "1.2"));
    } else if (g_strcmp0(method, "GetCapabilities") == 0) {
        /* Advertises body text and body markup. */
        const gchar *caps[] = { "body", "body-markup", NULL };
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(^as)", caps));
    } else if (g_strcmp0(method, "Notify") == 0) {
        const gchar *summary = NULL, *body = NULL;
        /* "&s" borrows the strings from parameters, valid only for the length of this call. */
        g_variant_get_child(parameters, 3, "&s", &summary);
        g_variant_get_child(parameters, 4, "&s", &body);
        /* Flushed at once so a test reading the pipe sees each line as it is sent. */
        printf("%s\t%s\n", summary, body);
        fflush(stdout);
        /* Answers the current id, then advances it. */
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", next_id++));
    } else {
        /* CloseNotification and anything else get an empty reply. */
        g_dbus_method_invocation_return_value(invocation, NULL);
    }
}

static const GDBusInterfaceVTable vtable = { on_call, NULL, NULL, { 0 } };

static void on_watcher_call(GDBusConnection *connection, const gchar *sender, const gchar *path, const gchar *interface,
    const gchar *method, GVariant *parameters, GDBusMethodInvocation *invocation, gpointer data)
{
    (void)connection; (void)sender; (void)path; (void)interface; (void)method; (void)parameters; (void)data;
    /* Registrations are accepted and dropped, so RegisteredStatusNotifierItems stays empty. */
    g_dbus_method_invocation_return_value(invocation, NULL);
}

static GVariant *on_watcher_property(GDBusConnection *connection, const gchar *sender, const gchar *path,
    const gchar *interface, const gchar *property, GError **error, gpointer data)
{
    (void)connection; (void)sender; (void)path; (void)interface; (void)error; (void)data;
    /* Always reports a host, so a client believes a tray is shown. */
    if (g_strcmp0(property, "IsStatusNotifierHostRegistered") == 0)
        return g_variant_new_boolean(TRUE);
    if (g_strcmp0(property, "ProtocolVersion") == 0)
        return g_variant_new_int32(0);
    /* The remaining property, RegisteredStatusNotifierItems, is answered as an empty string array. */
    return g_variant_new_strv(NULL, 0);
}

static const GDBusInterfaceVTable watcher_vtable = { on_watcher_call, on_watcher_property, NULL, { 0 } };

static void on_watcher_bus(GDBusConnection *connection, const gchar *name, gpointer data)
{
    (void)name;
    GDBusNodeInfo *info = data;
    /* Registered on bus acquisition, so the object exists before the name is owned and before a
       client can call it. */
    g_dbus_connection_register_object(connection, "/StatusNotifierWatcher", info->interfaces[0], &watcher_vtable, NULL, NULL, NULL);
}

static void on_bus(GDBusConnection *connection, const gchar *name, gpointer data)
{
    (void)name;
    GDBusNodeInfo *info = data;
    g_dbus_connection_register_object(connection, "/org/freedesktop/Notifications", info->interfaces[0], &vtable, NULL, NULL, NULL);
}

static void on_name(GDBusConnection *connection, const gchar *name, gpointer data)
{
    (void)connection; (void)name; (void)data;
    /* Each acquired name counts down; only the last one prints "ready", so the tests wait until
       every name is owned. */
    if (--names_wanted > 0)
        return;
    printf("ready\n");
    fflush(stdout);
}

int main(void)
{
    GDBusNodeInfo *info = g_dbus_node_info_new_for_xml(introspection, NULL);
    /* With the variable unset, the watcher name is owned too and two names must be acquired. */
    if (g_getenv("VESKARO_E2E_NO_TRAY_HOST") == NULL) {
        names_wanted = 2;
        GDBusNodeInfo *watcher = g_dbus_node_info_new_for_xml(watcher_introspection, NULL);
        /* The node info is passed as user data, and no name-lost handler is set. */
        g_bus_own_name(G_BUS_TYPE_SESSION, "org.kde.StatusNotifierWatcher", G_BUS_NAME_OWNER_FLAGS_NONE, on_watcher_bus, on_name, NULL, watcher, NULL);
    }
    g_bus_own_name(G_BUS_TYPE_SESSION, "org.freedesktop.Notifications", G_BUS_NAME_OWNER_FLAGS_NONE, on_bus, on_name, NULL, info, NULL);
    /* Runs until the process is killed; nothing quits the loop. */
    g_main_loop_run(g_main_loop_new(NULL, FALSE));
    return 0;
}
