#include "platform/web_view.hpp"

#include <string_view>

#include <webkit2/webkit2.h>

#include "platform/route.hpp"

namespace veskaro::platform {

namespace {

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer)
{
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
        auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
        WebKitURIRequest* request = webkit_navigation_action_get_request(webkit_navigation_policy_decision_get_navigation_action(navigation));
        if (!is_page_address(webkit_uri_request_get_uri(request))) {
            webkit_policy_decision_ignore(decision);
            return TRUE;
        }
    }
    return FALSE;
}

GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer)
{
    return nullptr; // no other windows
}

}

bool is_page_address(char const* uri)
{
    if (uri == nullptr)
        return false;
    std::string_view text(uri);
    return text == "about:blank" || page_path(text).has_value();
}

WebViewParts create_web_view(WebKitWebContext* context, WebKitUserContentManager* content, bool automation)
{
    WebKitSettings* settings = webkit_settings_new();
    webkit_settings_set_enable_developer_extras(settings, automation);
    webkit_settings_set_javascript_can_access_clipboard(settings, TRUE);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
    // The page is a list and an inspector, scrolled and lightly animated: WebKit paints it faster
    // without GPU compositing, which on most of our machines runs on software OpenGL anyway.
    // Measured under Xvfb with 5,000 games, compositing took about half the start, 150 MiB of
    // memory, and more CPU and longer frames while scrolling and animating.
    // WebKit's own WEBKIT_FORCE_COMPOSITING_MODE still turns it on, for a machine where the GPU
    // serves better and for comparing the two (bench/start.mjs, bench/webview.mjs).
    if (g_getenv("WEBKIT_FORCE_COMPOSITING_MODE") == nullptr)
        webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content,
        "settings", settings, "is-controlled-by-automation", automation ? TRUE : FALSE, nullptr));
    g_object_unref(settings);
    g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
    g_signal_connect(view, "create", G_CALLBACK(on_create), nullptr);
    return { context, content, view };
}

}
