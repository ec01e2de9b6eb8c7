#include "app/app.hpp"

#include <core/store/store.hpp>

namespace veskaro {

std::optional<std::string> read_meta(App& app, std::string const& key)
{
    auto library = lock_library(app.state);
    if (!library)
        return std::nullopt;
    auto value = meta_get(library->database(), key);
    if (!value)
        return std::nullopt;
    return *value;
}

void write_meta(App& app, std::string const& key, std::optional<std::string> const& value)
{
    auto library = lock_library(app.state);
    if (!library)
        return;
    if (value)
        (void)meta_set(library->database(), key, *value);
    else
        (void)meta_delete(library->database(), key);
}

void notify(App& app, std::string const& title, std::string const& body)
{
    app.desktop.notifier.notify(title, body);
}

bool main_window_watched(App& app)
{
    return app.desktop.window.is_visible() && app.desktop.window.is_focused();
}

void show_main_window(App& app)
{
    app.desktop.window.show();
}

bool is_browser_link_off(App& app)
{
    return read_meta(app, "browser_link_off").has_value();
}

}
