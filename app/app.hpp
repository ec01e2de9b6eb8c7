#pragma once

// The application handle that commands, events and tasks receive: the desktop's facilities, the
// shared records and where work runs. It exists from the end of set-up to the end of the program.

#include "app/update/self_update_state.hpp"
#include "app/runtime.hpp"
#include "app/state.hpp"

#include <platform/platform.hpp>

#include <optional>
#include <string>

namespace veskaro {

struct App {
    platform::Desktop& desktop;
    AppState& state;
    SelfUpdateState& self_update;
    Link& link;
    Runtime& runtime;
};

// The settings value under the key; none when it is absent or the library can't be read.
[[nodiscard]] std::optional<std::string> read_meta(App& app, std::string const& key);

// Stores the value under the key, or deletes the key for none. Failures are dropped.
void write_meta(App& app, std::string const& key, std::optional<std::string> const& value);

// The same two for a task: it awaits the library lock rather than wait for it.
[[nodiscard]] asio::awaitable<std::optional<std::string>> read_meta_in_task(App& app, std::string key);
[[nodiscard]] asio::awaitable<void> write_meta_in_task(App& app, std::string key, std::optional<std::string> value);

// A desktop notification; a failure is dropped.
void notify(App& app, std::string const& title, std::string const& body);

// True when the main window is visible and has the keyboard focus. Asked on the main thread,
// which the task awaits.
[[nodiscard]] asio::awaitable<bool> main_window_watched(App& app);

// Shows, restores and focuses the main window.
void show_main_window(App& app);

// Whether the user switched the browser link off ("browser_link_off" has a value). A failing
// lock or read counts as on.
[[nodiscard]] bool is_browser_link_off(App& app);

}
