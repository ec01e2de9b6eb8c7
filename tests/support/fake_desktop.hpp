/*
 * Supplies test doubles for the platform interfaces, each recording its calls behind its own mutex
 * and answering what the test configured, and bundles them in FakeDesktop with a platform::Desktop
 * handle built over them. Tests read back the calls through getters that return copies taken under
 * the lock, so checking never races with a thread that is still calling. Failures are injected
 * with fail_with, dialog answers are queued with answer, and window and tray state is set
 * directly. FakeApplication runs main-thread work at once on the caller's thread, so no event loop
 * is needed.
 */
#pragma once

// Fakes of every desktop facility, for tests of the application without a display.
// Each fake records what it was asked and answers what the test set up. All of them are safe
// to call from several threads (commands and tasks run on their own threads).

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/platform.hpp"

namespace veskaro::testing {

using platform::CommandResult;
using platform::FileFilter;
using platform::TrayItem;

// One emitted event: the name is copied out of the string_view, and the payload is kept as given.
struct SentEvent {
    std::string name;
    nlohmann::ordered_json payload;
};

class FakeEventSink final : public platform::EventSink {
public:
    // Copies the name, since the view passed in need not outlive the call.
    void emit(std::string_view event, nlohmann::ordered_json const& payload) override
    {
        std::lock_guard lock(m_mutex);
        m_sent.push_back({ std::string(event), payload });
    }
    // Returns a copy taken under the lock, so a test can inspect it while other threads keep
    // emitting.
    std::vector<SentEvent> sent() const
    {
        std::lock_guard lock(m_mutex);
        return m_sent;
    }
    // Names only, in the order they were emitted, for asserting on a sequence without payloads.
    std::vector<std::string> names() const
    {
        std::lock_guard lock(m_mutex);
        std::vector<std::string> out;
        for (auto const& event : m_sent)
            out.push_back(event.name);
        return out;
    }
    // Lets a test drop the events from its setup before the step it checks.
    void clear()
    {
        std::lock_guard lock(m_mutex);
        m_sent.clear();
    }

private:
    // Mutable so that the const getters can lock it.
    mutable std::mutex m_mutex;
    std::vector<SentEvent> m_sent;
};

struct Notification {
    std::string title;
    std::string body;
};

class FakeNotifier final : public platform::Notifier {
public:
    void notify(std::string const& title, std::string const& body) override
    {
        std::lock_guard lock(m_mutex);
        m_shown.push_back({ title, body });
    }
    std::vector<Notification> shown() const
    {
        std::lock_guard lock(m_mutex);
        return m_shown;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<Notification> m_shown;
};

class FakeOpener final : public platform::Opener {
public:
    // Records the target before checking the error, so a failed open still appears in opened().
    std::expected<void, std::string> open(std::string const& target) override
    {
        std::lock_guard lock(m_mutex);
        m_opened.push_back(target);
        if (m_error)
            return std::unexpected(*m_error);
        return {};
    }
    // Every later open fails with this text (none: succeeds again).
    void fail_with(std::optional<std::string> error)
    {
        std::lock_guard lock(m_mutex);
        m_error = std::move(error);
    }
    std::vector<std::string> opened() const
    {
        std::lock_guard lock(m_mutex);
        return m_opened;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_opened;
    std::optional<std::string> m_error;
};

// What one pick asked for; pick_file leaves start empty and folder false.
struct PickRequest {
    std::string title;
    std::vector<FileFilter> filters; // empty for a folder pick
    bool folder { false };
    std::optional<std::filesystem::path> start {}; // where a folder pick opens
};

// Answers picks from a queue the test fills; an empty queue answers "cancelled".
class FakeDialogs final : public platform::Dialogs {
public:
    std::optional<std::filesystem::path> pick_folder(std::string const& title,
        std::optional<std::filesystem::path> const& start = std::nullopt) override
    {
        // A folder pick records no filters, folder set to true, and the start it was given.
        return next({ title, {}, true, start });
    }
    std::optional<std::filesystem::path> pick_file(std::string const& title, std::vector<FileFilter> const& filters) override
    {
        return next({ title, filters, false });
    }
    // Queues one answer; a queued nullopt answers a single pick as cancelled, just as an empty
    // queue does.
    void answer(std::optional<std::filesystem::path> path)
    {
        std::lock_guard lock(m_mutex);
        m_answers.push_back(std::move(path));
    }
    std::vector<PickRequest> requests() const
    {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }

private:
    // Records the request even when no answer waits, then hands out answers in the order they were
    // queued.
    std::optional<std::filesystem::path> next(PickRequest request)
    {
        std::lock_guard lock(m_mutex);
        m_requests.push_back(std::move(request));
        if (m_answers.empty())
            return std::nullopt;
        auto answer = std::move(m_answers.front());
        m_answers.erase(m_answers.begin());
        return answer;
    }

    mutable std::mutex m_mutex;
    std::vector<std::optional<std::filesystem::path>> m_answers;
    std::vector<PickRequest> m_requests;
};

// Records each move; with a trash folder set, really moves the path there (so tests can see it gone).
class FakeTrash final : public platform::Trash {
public:
    // The path is recorded even when the move then fails, and a set error takes precedence over
    // the folder, so nothing is moved.
    std::expected<void, std::string> move_to_trash(std::filesystem::path const& path) override
    {
        std::lock_guard lock(m_mutex);
        m_moved.push_back(path);
        if (m_error)
            return std::unexpected(*m_error);
        if (m_folder) {
            std::error_code error;
            // A failure here is not reported on its own; rename's outcome alone decides the
            // answer.
            std::filesystem::create_directories(*m_folder, error);
            // Keeps only the file name, placing the path directly inside the trash folder.
            std::filesystem::rename(path, *m_folder / path.filename(), error);
            if (error)
                return std::unexpected(error.message());
        }
        return {};
    }
    void use_folder(std::filesystem::path folder)
    {
        std::lock_guard lock(m_mutex);
        m_folder = std::move(folder);
    }
    void fail_with(std::optional<std::string> error)
    {
        std::lock_guard lock(m_mutex);
        m_error = std::move(error);
    }
    std::vector<std::filesystem::path> moved() const
    {
        std::lock_guard lock(m_mutex);
        return m_moved;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::filesystem::path> m_moved;
    std::optional<std::filesystem::path> m_folder;
    std::optional<std::string> m_error;
};

// show and hide change visibility and focus together and count their calls; set_state changes the
// state without counting.
class FakeMainWindow final : public platform::MainWindow {
public:
    void show() override
    {
        std::lock_guard lock(m_mutex);
        ++m_shows;
        m_visible = true;
        m_focused = true;
    }
    void hide() override
    {
        std::lock_guard lock(m_mutex);
        ++m_hides;
        m_visible = false;
        m_focused = false;
    }
    bool is_visible() override
    {
        std::lock_guard lock(m_mutex);
        return m_visible;
    }
    bool is_focused() override
    {
        std::lock_guard lock(m_mutex);
        return m_focused;
    }
    // Sets the state as if the user had acted (another program took the focus, and so on).
    void set_state(bool visible, bool focused)
    {
        std::lock_guard lock(m_mutex);
        m_visible = visible;
        m_focused = focused;
    }
    int shows() const
    {
        std::lock_guard lock(m_mutex);
        return m_shows;
    }
    int hides() const
    {
        std::lock_guard lock(m_mutex);
        return m_hides;
    }

private:
    mutable std::mutex m_mutex;
    // Starts hidden and unfocused until show or set_state changes it.
    bool m_visible { false };
    bool m_focused { false };
    int m_shows { 0 };
    int m_hides { 0 };
};

class FakeAutostart final : public platform::Autostart {
public:
    bool is_enabled() override
    {
        std::lock_guard lock(m_mutex);
        return m_enabled;
    }
    // With an error set, the enabled flag keeps its old value.
    std::expected<void, std::string> set_enabled(bool enabled) override
    {
        std::lock_guard lock(m_mutex);
        if (m_error)
            return std::unexpected(*m_error);
        m_enabled = enabled;
        return {};
    }
    void fail_with(std::optional<std::string> error)
    {
        std::lock_guard lock(m_mutex);
        m_error = std::move(error);
    }

private:
    // Not mutable, since none of this class's member functions is const.
    std::mutex m_mutex;
    bool m_enabled { false };
    std::optional<std::string> m_error;
};

class FakeTray final : public platform::Tray {
public:
    void set_tooltip(std::string const& tooltip) override
    {
        std::lock_guard lock(m_mutex);
        m_tooltip = tooltip;
    }
    // Keeps only the latest menu but counts every set, so a test can detect a rebuild that
    // produced the same items.
    void set_menu(std::vector<TrayItem> const& items) override
    {
        std::lock_guard lock(m_mutex);
        m_menu = items;
        ++m_menu_sets;
    }
    void set_attention(bool attention) override
    {
        std::lock_guard lock(m_mutex);
        m_attention = attention;
    }
    bool has_host() override
    {
        std::lock_guard lock(m_mutex);
        return m_host;
    }
    // Whether a StatusNotifier host shows the icon from now on.
    void set_host(bool host)
    {
        std::lock_guard lock(m_mutex);
        m_host = host;
    }
    std::string tooltip() const
    {
        std::lock_guard lock(m_mutex);
        return m_tooltip;
    }
    std::vector<TrayItem> menu() const
    {
        std::lock_guard lock(m_mutex);
        return m_menu;
    }
    bool attention() const
    {
        std::lock_guard lock(m_mutex);
        return m_attention;
    }
    int menu_sets() const
    {
        std::lock_guard lock(m_mutex);
        return m_menu_sets;
    }

private:
    mutable std::mutex m_mutex;
    std::string m_tooltip;
    std::vector<TrayItem> m_menu;
    bool m_attention { false };
    // Starts with a host present, so the icon counts as shown unless a test calls set_host(false).
    bool m_host { true };
    int m_menu_sets { 0 };
};

// Runs "main thread" work at once on the calling thread; records the exit code asked for.
class FakeApplication final : public platform::Application {
public:
    // Only records the code and stops nothing; a later call replaces it.
    void quit(int exit_code) override
    {
        std::lock_guard lock(m_mutex);
        m_exit_code = exit_code;
    }
    // Runs the function before run_on_main returns, so work posted from a task thread runs on that
    // same task thread.
    void run_on_main(std::function<void()> function) override { function(); }
    std::optional<int> exit_code() const
    {
        std::lock_guard lock(m_mutex);
        return m_exit_code;
    }

private:
    mutable std::mutex m_mutex;
    std::optional<int> m_exit_code;
};

class FakeFileScope final : public platform::FileScope {
public:
    // Unlike FakeOpener and FakeTrash, a failing call records nothing, so allowed() lists only
    // folders that were granted.
    std::expected<void, std::string> allow_folder(std::filesystem::path const& folder) override
    {
        std::lock_guard lock(m_mutex);
        if (m_error)
            return std::unexpected(*m_error);
        m_allowed.push_back(folder);
        return {};
    }
    void fail_with(std::optional<std::string> error)
    {
        std::lock_guard lock(m_mutex);
        m_error = std::move(error);
    }
    std::vector<std::filesystem::path> allowed() const
    {
        std::lock_guard lock(m_mutex);
        return m_allowed;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::filesystem::path> m_allowed;
    std::optional<std::string> m_error;
};

// All fakes together, with the Desktop handle over them.
struct FakeDesktop {
    FakeApplication application;
    FakeEventSink events;
    FakeNotifier notifier;
    FakeOpener opener;
    FakeDialogs dialogs;
    FakeTrash trash;
    FakeMainWindow window;
    FakeAutostart autostart;
    FakeTray tray;
    FakeFileScope files;
    // Declared after every fake, and members are built in declaration order, so all the fakes
    // exist when desktop is built from them.
    platform::Desktop desktop { application, events, notifier, opener, dialogs, trash, window, autostart, tray, files };

    FakeDesktop() = default;
    // Copy and assignment are deleted, so the fakes a test configures are the ones this desktop
    // handle was built from.
    FakeDesktop(FakeDesktop const&) = delete;
    FakeDesktop& operator=(FakeDesktop const&) = delete;
};

}
