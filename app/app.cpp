/*
 * Helpers on the App handle: settings reads and writes against the library's meta table, plus thin
 * forwards to the desktop's notifier and main window. The plain forms take the library lock at
 * once, and the task forms await it. Both then go through meta_value and store_meta. Those take
 * the lock result by value, so the guard lives only for that one read or write.
 */
#include "app/app.hpp"

#include "app/await.hpp"

#include <core/store/store.hpp>

namespace veskaro {

namespace {

// A failed lock and a failed read both come back as none, so a caller can't tell an absent key
// from an unreadable library.
std::optional<std::string> meta_value(std::expected<LibraryGuard, std::string> library, std::string const& key)
{
    if (!library)
        return std::nullopt;
    auto value = meta_get(library->database(), key);
    if (!value)
        return std::nullopt;
    return *value;
}

void store_meta(std::expected<LibraryGuard, std::string> library, std::string const& key, std::optional<std::string> const& value)
{
    if (!library)
        return;
    // A none value deletes the key, so a later read_meta answers none again rather than an empty
    // text.
    if (value)
        (void)meta_set(library->database(), key, *value);
    else
        (void)meta_delete(library->database(), key);
}

}

std::optional<std::string> read_meta(App& app, std::string const& key)
{
    return meta_value(lock_library(app.state), key);
}

void write_meta(App& app, std::string const& key, std::optional<std::string> const& value)
{
    store_meta(lock_library(app.state), key, value);
}

asio::awaitable<std::optional<std::string>> read_meta_in_task(App& app, std::string key)
{
    auto library = co_await lock_library_in_task(app.state);
    co_return meta_value(std::move(library), key);
}

asio::awaitable<void> write_meta_in_task(App& app, std::string key, std::optional<std::string> value)
{
    auto library = co_await lock_library_in_task(app.state);
    store_meta(std::move(library), key, value);
}

void notify(App& app, std::string const& title, std::string const& body)
{
    app.desktop.notifier.notify(title, body);
}

asio::awaitable<bool> main_window_watched(App& app)
{
    // Visibility and focus are read together in one main-thread call, so both describe the same
    // moment.
    co_return co_await on_main_thread(app, [&app] { return app.desktop.window.is_visible() && app.desktop.window.is_focused(); });
}

void show_main_window(App& app)
{
    app.desktop.window.show();
}

bool is_browser_link_off(App& app)
{
    // Only presence counts: any stored text, even "false", means the link is off.
    return read_meta(app, "browser_link_off").has_value();
}

}
