#pragma once

// Minimal recording fakes of the desktop facilities, and a fixture that builds the application
// on a temporary data folder.

#include "app/app.hpp"
#include "app/setup.hpp"
#include "app/shell.hpp"

#include <platform/platform.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace veskaro::testing {

using Json = nlohmann::ordered_json;

// Everything the fakes saw, in order, as "facility:detail" lines.
class Journal {
public:
    void add(std::string line)
    {
        std::lock_guard lock(m_mutex);
        m_lines.push_back(std::move(line));
    }
    std::vector<std::string> lines()
    {
        std::lock_guard lock(m_mutex);
        return m_lines;
    }
    void clear()
    {
        std::lock_guard lock(m_mutex);
        m_lines.clear();
    }

private:
    std::mutex m_mutex;
    std::vector<std::string> m_lines;
};

struct FakeEvents final : platform::EventSink {
    explicit FakeEvents(Journal& journal)
        : journal(journal)
    {
    }
    void emit(std::string_view event, Json const& payload) override { journal.add("event:" + std::string(event) + " " + payload.dump()); }
    Journal& journal;
};

struct FakeNotifier final : platform::Notifier {
    explicit FakeNotifier(Journal& journal)
        : journal(journal)
    {
    }
    void notify(std::string const& title, std::string const& body) override { journal.add("notify:" + title + "|" + body); }
    Journal& journal;
};

struct FakeOpener final : platform::Opener {
    explicit FakeOpener(Journal& journal)
        : journal(journal)
    {
    }
    std::expected<void, std::string> open(std::string const& target) override
    {
        journal.add("open:" + target);
        if (failure)
            return std::unexpected(*failure);
        return {};
    }
    Journal& journal;
    std::optional<std::string> failure;
};

struct FakeDialogs final : platform::Dialogs {
    std::optional<std::filesystem::path> pick_folder(std::string const&) override { return std::nullopt; }
    std::optional<std::filesystem::path> pick_file(std::string const&, std::vector<platform::FileFilter> const&) override { return std::nullopt; }
};

struct FakeTrash final : platform::Trash {
    std::expected<void, std::string> move_to_trash(std::filesystem::path const&) override { return std::unexpected(std::string("no trash")); }
};

struct FakeWindow final : platform::MainWindow {
    explicit FakeWindow(Journal& journal)
        : journal(journal)
    {
    }
    void show() override
    {
        visible = true;
        journal.add("window:show");
    }
    void hide() override
    {
        visible = false;
        journal.add("window:hide");
    }
    bool is_visible() override { return visible; }
    bool is_focused() override { return visible && focused; }
    Journal& journal;
    std::atomic<bool> visible { false };
    std::atomic<bool> focused { true };
};

struct FakeAutostart final : platform::Autostart {
    bool is_enabled() override { return false; }
    std::expected<void, std::string> set_enabled(bool) override { return {}; }
};

struct FakeTray final : platform::Tray {
    explicit FakeTray(Journal& journal)
        : journal(journal)
    {
    }
    void set_tooltip(std::string const& tooltip) override { journal.add("tray:tooltip " + tooltip); }
    void set_menu(std::vector<platform::TrayItem> const& items) override
    {
        menu = items;
        journal.add("tray:menu");
        if (on_menu)
            on_menu();
    }
    void set_attention(bool) override { }
    Journal& journal;
    std::vector<platform::TrayItem> menu;
    std::function<void()> on_menu;
};

struct FakeFiles final : platform::FileScope {
    explicit FakeFiles(Journal& journal)
        : journal(journal)
    {
    }
    std::expected<void, std::string> allow_folder(std::filesystem::path const& folder) override
    {
        journal.add("files:allow " + folder.string());
        return {};
    }
    Journal& journal;
};

struct FakeApplication final : platform::Application {
    explicit FakeApplication(Journal& journal)
        : journal(journal)
    {
    }
    void quit(int exit_code) override { journal.add("quit:" + std::to_string(exit_code)); }
    void run_on_main(std::function<void()> function) override { function(); }
    Journal& journal;
};

// All fakes and the desktop handle over them.
struct FakeDesktop {
    Journal journal;
    FakeApplication application { journal };
    FakeEvents events { journal };
    FakeNotifier notifier { journal };
    FakeOpener opener { journal };
    FakeDialogs dialogs;
    FakeTrash trash;
    FakeWindow window { journal };
    FakeAutostart autostart;
    FakeTray tray { journal };
    FakeFiles files { journal };
    platform::Desktop desktop { application, events, notifier, opener, dialogs, trash, window, autostart, tray, files };
};

// A fresh temporary folder, removed at the end of the test.
class TempDir {
public:
    TempDir()
    {
        auto base = std::filesystem::temp_directory_path();
        auto const* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string("veskaro-app-") + (info ? info->name() : "test") + "-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
        m_path = base / name;
        std::filesystem::create_directories(m_path);
    }
    ~TempDir()
    {
        std::error_code error;
        std::filesystem::remove_all(m_path, error);
    }
    std::filesystem::path const& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

// Set-up options whose data folder is `data` and whose environment names nothing else.
inline SetupOptions options_for(std::filesystem::path const& data)
{
    SetupOptions options;
    options.environment.data_dir = data.string();
    return options;
}

// Waits for a reply delivered on another thread.
class ReplyWaiter {
public:
    platform::Reply reply()
    {
        return [promise = std::make_shared<std::promise<platform::CommandResult>>(std::move(m_promise))](platform::CommandResult result) {
            promise->set_value(std::move(result));
        };
    }
    platform::CommandResult get()
    {
        if (m_future.wait_for(std::chrono::seconds(10)) != std::future_status::ready)
            return std::unexpected(std::string("no reply"));
        return m_future.get();
    }

private:
    std::promise<platform::CommandResult> m_promise;
    std::future<platform::CommandResult> m_future { m_promise.get_future() };
};

}
