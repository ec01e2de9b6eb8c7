#pragma once

// What the desktop gives the application: one interface per facility. The Linux implementation
// (GTK, WebKitGTK, AppIndicator, libnotify, GIO) lives beside this header; tests use fakes.
// The application never includes GTK headers: it sees only these interfaces.

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace veskaro::platform {

// Sends one named event with its JSON payload to the page; events arrive in the order sent.
// Safe to call from any thread. A failed send is dropped.
class EventSink {
public:
    virtual ~EventSink() = default;
    virtual void emit(std::string_view event, nlohmann::ordered_json const& payload) = 0;
};

// System notifications. A missing notification service is ignored.
class Notifier {
public:
    virtual ~Notifier() = default;
    virtual void notify(std::string const& title, std::string const& body) = 0;
};

// Opens an address, a file or a folder with the system's handler (never a shell).
// The error is the handler's own sentence.
class Opener {
public:
    virtual ~Opener() = default;
    virtual std::expected<void, std::string> open(std::string const& target) = 0;
};

// Native pickers. They run on the main thread; callers on a worker thread block until the user
// answers. None means the user cancelled.
struct FileFilter {
    std::string name;
    std::vector<std::string> patterns; // e.g. "*.sqlite3"
};

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // Opens in `start` when one is given.
    virtual std::optional<std::filesystem::path> pick_folder(std::string const& title,
        std::optional<std::filesystem::path> const& start = std::nullopt) = 0;
    virtual std::optional<std::filesystem::path> pick_file(std::string const& title, std::vector<FileFilter> const& filters) = 0;
};

// The freedesktop trash; never a permanent delete.
class Trash {
public:
    virtual ~Trash() = default;
    virtual std::expected<void, std::string> move_to_trash(std::filesystem::path const& path) = 0;
};

// The main window as the application drives it. Safe to call from any thread.
class MainWindow {
public:
    virtual ~MainWindow() = default;
    virtual void show() = 0; // shows, restores and focuses
    virtual void hide() = 0;
    virtual bool is_visible() = 0;
    virtual bool is_focused() = 0;
};

// Start at login.
class Autostart {
public:
    virtual ~Autostart() = default;
    virtual bool is_enabled() = 0;
    virtual std::expected<void, std::string> set_enabled(bool enabled) = 0;
};

// The tray icon: a tooltip and a menu of items the application builds. Clicks come back by item id.
struct TrayItem {
    std::string id;      // "" for a separator
    std::string label;
    bool enabled { true };
    std::optional<bool> checked {};   // a check item when set
    std::vector<TrayItem> children {}; // a submenu when not empty

    bool operator==(TrayItem const&) const = default;
};

class Tray {
public:
    virtual ~Tray() = default;
    virtual void set_tooltip(std::string const& tooltip) = 0;
    virtual void set_menu(std::vector<TrayItem> const& items) = 0;
    // Switches between the normal image and the attention image (a dot on the mark).
    virtual void set_attention(bool attention) = 0;
    // Whether the desktop shows tray icons at all (a StatusNotifier host is running).
    virtual bool has_host() { return true; }
};

// The folders whose files the page may load (covers, thumbnails). A folder is allowed with
// everything below it; a file is served only when its real path lies inside an allowed folder.
class FileScope {
public:
    virtual ~FileScope() = default;
    // Fails with the system's text when the folder cannot be resolved (it must exist).
    virtual std::expected<void, std::string> allow_folder(std::filesystem::path const& folder) = 0;
};

// The running application: ending it and running work on the main thread.
class Application {
public:
    virtual ~Application() = default;
    virtual void quit(int exit_code) = 0;
    // Runs the function on the main thread; runs it directly when already there.
    virtual void run_on_main(std::function<void()> function) = 0;
    // Tells a start that waits for this program to end what it still finishes, in a few words
    // ("restoring saves"); empty once it has finished. Any thread.
    virtual void set_finishing(std::string const&) {}
};

// Everything above, as the application handle that commands and tasks receive.
struct Desktop {
    Application& application;
    EventSink& events;
    Notifier& notifier;
    Opener& opener;
    Dialogs& dialogs;
    Trash& trash;
    MainWindow& window;
    Autostart& autostart;
    Tray& tray;
    FileScope& files;
};

// A command's answer as compact JSON text, written once where it is made: a large answer (the
// whole library) is written straight to text and never built as a JSON value first.
class Answer {
public:
    Answer(nlohmann::ordered_json const& value)
        : m_text(value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace))
    {
    }
    // Text that is already one compact JSON value.
    [[nodiscard]] static Answer from_json_text(std::string text) { return Answer(std::move(text)); }

    [[nodiscard]] std::string const& dump() const { return m_text; }
    friend bool operator==(Answer const&, Answer const&) = default;

private:
    explicit Answer(std::string text)
        : m_text(std::move(text))
    {
    }
    std::string m_text;
};

// The answer of one command: its JSON text, or a message text for the user.
using CommandResult = std::expected<Answer, std::string>;
using Reply = std::function<void(CommandResult)>;

// What the application hands the desktop runner. Every hook is called on the main thread and must
// return at once: slow work goes to the application's own threads.
struct Hooks {
    // Runs once after the framework is up and before any window shows. A failure text ends the
    // program: it is printed to standard error and the exit code is 1.
    std::function<std::expected<void, std::string>(Desktop&)> setup;
    // One call from the page; reply must be called exactly once, from any thread.
    std::function<void(std::string const& name, nlohmann::ordered_json const& args, Reply reply)> on_command;
    // The user closed the main window (the runner does not hide it by itself).
    std::function<void()> on_close_requested;
    // A second start of the program handed over its arguments.
    std::function<void(std::vector<std::string> const& arguments)> on_second_instance;
    // A tray menu item was chosen.
    std::function<void(std::string const& item_id)> on_tray_item;
    // The main loop has ended: the application stops its own work. Called once, before any
    // facility goes, from a thread of its own while the runner still serves work queued for the
    // main thread, so it may wait for tasks that use the desktop.
    std::function<void()> on_exit;
};

}

