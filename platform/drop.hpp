#pragma once

// Drops of files and folders onto the web view, with their paths from GTK's drop (the page's
// own HTML drop events carry no paths). Drags without files are left to the web view.

#include <functional>
#include <string>
#include <vector>

typedef struct _WebKitWebView WebKitWebView;

namespace veskaro::platform {

// type is "enter", "over", "drop" or "leave".
using DropListener = std::function<void(std::string const& type, std::vector<std::string> const& paths)>;

// Watches the view until it is destroyed.
void watch_drops(WebKitWebView* view, DropListener listener);

// The local paths among the lines of a text/uri-list; other addresses are dropped.
std::vector<std::string> paths_of_uri_list(std::vector<std::string> const& uris);

}
