#pragma once

// Lets WebKitWebDriver drive the main web view (the program started with "--automation").

typedef struct _WebKitWebContext WebKitWebContext;
typedef struct _WebKitWebView WebKitWebView;

namespace veskaro::platform {

// Allows automation on the context and answers every session's "create-web-view" with `view`.
// The view must have been created with "is-controlled-by-automation" set.
void allow_automation(WebKitWebContext* context, WebKitWebView* view);

}
