#include "platform/facilities.hpp"

#include <libnotify/notify.h>

#include "platform/main_thread.hpp"

namespace veskaro::platform {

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
        gchar* escaped = g_markup_escape_text(body.c_str(), -1);
        NotifyNotification* notification = notify_notification_new(title.c_str(), escaped, "dialog-information");
        g_free(escaped);
        notify_notification_set_app_name(notification, "Veskaro");
        GError* error = nullptr;
        if (!notify_notification_show(notification, &error))
            g_clear_error(&error); // no notification service: nothing to tell anyone
        g_object_unref(notification);
    });
}

}
