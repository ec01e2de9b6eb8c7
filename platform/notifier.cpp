#include "platform/facilities.hpp"

#include <libnotify/notify.h>

#include "platform/main_thread.hpp"

namespace veskaro::platform {

namespace {

// Whether the notification server reads bodies as markup; the ones that don't show escapes as
// they are written ("&apos;").
bool server_reads_markup()
{
    GList* caps = notify_get_server_caps();
    bool const markup = g_list_find_custom(caps, "body-markup", reinterpret_cast<GCompareFunc>(g_strcmp0)) != nullptr;
    g_list_free_full(caps, g_free);
    return markup;
}

}

LibnotifyNotifier::LibnotifyNotifier(std::string application_name)
    : m_ready(notify_init(application_name.c_str()))
{
}

LibnotifyNotifier::~LibnotifyNotifier()
{
    if (m_ready)
        notify_uninit();
}

void LibnotifyNotifier::notify(std::string const& title, std::string const& body)
{
    if (!m_ready)
        return;
    run_on_main([title, body] {
        gchar* text = server_reads_markup() ? g_markup_escape_text(body.c_str(), -1) : g_strdup(body.c_str());
        NotifyNotification* notification = notify_notification_new(title.c_str(), text, "dialog-information");
        g_free(text);
        notify_notification_set_app_name(notification, "Veskaro");
        GError* error = nullptr;
        if (!notify_notification_show(notification, &error))
            g_clear_error(&error); // no notification service: nothing to tell anyone
        g_object_unref(notification);
    });
}

}
