#pragma once

// The application around the desktop runner: the hooks it hands the runner (set-up, commands,
// closing to the tray, a second start, the tray menu) and the shared records they reach.

#include "app/app.hpp"
#include "app/setup.hpp"

#include <platform/platform.hpp>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace veskaro {

inline constexpr char const* TRAY_HINT_TITLE = "Veskaro is still running";
inline constexpr char const* TRAY_HINT_BODY = "It keeps checking F95zone and tells you when games update. Quit from the tray icon.";

class Shell {
public:
    explicit Shell(SetupOptions options);
    ~Shell();
    Shell(Shell const&) = delete;
    Shell& operator=(Shell const&) = delete;

    // The hooks for the desktop runner; they refer to this shell, which must outlive the run.
    [[nodiscard]] platform::Hooks hooks();

    // The set-up step; a failure text ends the program before any window shows.
    [[nodiscard]] std::expected<void, std::string> setup(platform::Desktop& desktop);

    // One call from the page; `reply` is called exactly once.
    void on_command(std::string const& name, nlohmann::ordered_json const& args, platform::Reply reply);

    // Closing the window hides it; the first time, a notice says the program keeps running. On a
    // desktop that shows no tray icons, closing quits instead.
    void on_close_requested();

    // A second start only brings this one's window forward; its arguments are ignored.
    void on_second_instance(std::vector<std::string> const& arguments);

    void on_tray_item(std::string const& item_id);

    // The program ends: the check schedule and a running check stop, the forum client's
    // requests end, and the runtime's threads are joined, all while the desktop is still there.
    // Runs once; later calls, and the destructor after it, do nothing more.
    void on_exit();

    // The application handle, once set-up has succeeded.
    [[nodiscard]] App* app() { return m_app ? &*m_app : nullptr; }
    [[nodiscard]] Runtime& runtime() { return *m_runtime; }

private:
    SetupOptions m_options;
    SelfUpdateState m_self_update;
    Link m_link;
    std::unique_ptr<AppState> m_state;
    std::optional<App> m_app;
    bool m_exited = false; // on the main thread's stopper only
    // Created last and ended first: its threads stop before the state they use goes away.
    std::unique_ptr<Runtime> m_runtime;
};

}
