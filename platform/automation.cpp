/*
 * Turns on WebDriver automation for one web context and points every automation session at the
 * program's existing view: allow_automation connects the started handler, which names the
 * application "Veskaro" 1.0.0 and connects "create-web-view" to return that view.
 */
#include "platform/automation.hpp"

#include <webkit2/webkit2.h>

namespace veskaro::platform {

namespace {

WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer view)
{
    // Each session gets this same view rather than a new one, so a driver acts on the main
    // window's page.
    return WEBKIT_WEB_VIEW(view);
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer view)
{
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, "Veskaro");
    webkit_application_info_set_version(info, 1, 0, 0);
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), view);
}

}

void allow_automation(WebKitWebContext* context, WebKitWebView* view)
{
    webkit_web_context_set_automation_allowed(context, TRUE);
    g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), view);
}

}
