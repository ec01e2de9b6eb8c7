#pragma once

// The web view that shows the page: its own context, settings and navigation rules.

typedef struct _WebKitWebContext WebKitWebContext;
typedef struct _WebKitUserContentManager WebKitUserContentManager;
typedef struct _WebKitWebView WebKitWebView;

namespace veskaro::platform {

struct WebViewParts {
    WebKitWebContext* context;          // owned by the caller
    WebKitUserContentManager* content;  // owned by the caller
    WebKitWebView* view;                // floating until added to the window
};

// Developer extras only for automation. Navigation away from veskaro://app/ and new windows
// are refused.
WebViewParts create_web_view(WebKitWebContext* context, WebKitUserContentManager* content, bool automation);

// True for the addresses the view may navigate to.
bool is_page_address(char const* uri);

}
