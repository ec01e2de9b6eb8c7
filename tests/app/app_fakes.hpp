#pragma once

// The desktop fakes as these tests use them, a temporary folder and a reply waiter.

#include "app/app.hpp"
#include "app/setup.hpp"
#include "app/shell.hpp"

#include <platform/platform.hpp>

#include "support/fake_desktop.hpp"
#include "support/temp_folder.hpp"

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

// The events and tray changes seen, in order, as "event:..." and "tray:..." lines.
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

// Sends events and tray changes to the shared fakes and also writes them, in order, to one
// journal, so tests see which came first.
class OrderedEvents final : public platform::EventSink {
public:
    OrderedEvents(Journal& journal, FakeEventSink& sink)
        : m_journal(journal)
        , m_sink(sink)
    {
    }
    void emit(std::string_view event, Json const& payload) override
    {
        m_journal.add("event:" + std::string(event) + " " + payload.dump());
        m_sink.emit(event, payload);
    }

private:
    Journal& m_journal;
    FakeEventSink& m_sink;
};

class OrderedTray final : public platform::Tray {
public:
    OrderedTray(Journal& journal, FakeTray& tray)
        : m_journal(journal)
        , m_tray(tray)
    {
    }
    void set_tooltip(std::string const& tooltip) override
    {
        m_journal.add("tray:tooltip " + tooltip);
        m_tray.set_tooltip(tooltip);
        if (on_change)
            on_change();
    }
    void set_menu(std::vector<platform::TrayItem> const& items) override
    {
        m_journal.add("tray:menu");
        m_tray.set_menu(items);
        if (on_change)
            on_change();
    }
    void set_attention(bool attention) override { m_tray.set_attention(attention); }
    bool has_host() override { return m_tray.has_host(); }

    // Runs while the tooltip or the menu is being set, as a real tray change would read the library.
    std::function<void()> on_change;

private:
    Journal& m_journal;
    FakeTray& m_tray;
};

// The shared fakes, with events and the tray journalled.
struct TestDesktop {
    FakeDesktop fakes;
    Journal journal;
    OrderedEvents events { journal, fakes.events };
    OrderedTray tray { journal, fakes.tray };
    platform::Desktop desktop { fakes.application, events, fakes.notifier, fakes.opener, fakes.dialogs, fakes.trash, fakes.window,
        fakes.autostart, tray, fakes.files };
};

// Set-up options whose data folder is `data` and whose environment names nothing else. No check
// schedule runs, and the forum is a closed port on this machine: tests never reach the real one.
inline SetupOptions options_for(std::filesystem::path const& data)
{
    SetupOptions options;
    options.environment.data_dir = data.string();
    // Any free port: a test never holds the browser link's fixed port.
    options.link.port = 0;
    // No test ever reaches the real release site: a self-update check started by the shell
    // finds nothing listening here.
    options.update.feed_url = "http://127.0.0.1:9/latest.json";
    options.update.allow_http = true;
    options.forum.base = "http://127.0.0.1:9";
    options.forum.allow_http = true;
    options.check_schedule = std::nullopt;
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
