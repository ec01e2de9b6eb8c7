#pragma once

// A shell set up on a temporary data folder with fake desktop facilities.

#include "app_fakes.hpp"

#include <functional>

#include <core/store/store.hpp>

namespace veskaro::testing {

class ShellTest : public ::testing::Test {
protected:
    ShellTest() = default;
    // A shell whose forum client talks to the given (fake) forum.
    explicit ShellTest(F95Config forum)
        : shell { with_forum(options_for(temp.path() / "data"), std::move(forum)) }
    {
    }

    // A shell whose set-up options the test changes first.
    explicit ShellTest(std::function<void(SetupOptions&)> const& change)
        : shell { changed(options_for(temp.path() / "data"), change) }
    {
    }

    static SetupOptions changed(SetupOptions options, std::function<void(SetupOptions&)> const& change)
    {
        change(options);
        return options;
    }

    static SetupOptions with_forum(SetupOptions options, F95Config forum)
    {
        options.forum = std::move(forum);
        return options;
    }

    void SetUp() override
    {
        auto set_up = shell.setup(fake.desktop);
        ASSERT_TRUE(set_up) << set_up.error();
        settle(); // the tray's first refresh
        fake.journal.clear();
    }

    App& app() { return *shell.app(); }
    std::filesystem::path data_dir() const { return temp.path() / "data"; }

    // Runs one command through the hooks and waits for its answer.
    platform::CommandResult call(std::string const& name, Json const& args = Json::object())
    {
        ReplyWaiter waiter;
        shell.on_command(name, args, waiter.reply());
        auto result = waiter.get();
        settle();
        return result;
    }

    // Lets the tray refreshes that changes queued on the serial worker run; a change still running
    // when the first drain was posted queues its refresh behind it. A refresh clears its flag before
    // it reads the library, so the last drain waits for one that had just begun.
    void settle()
    {
        do
            app().runtime.drain();
        while (app().state.tray_refresh_queued);
        app().runtime.drain();
    }

    // Adds a game with the given latest version and status.
    void seed_game(std::int64_t id, std::string title, std::string latest = "1.0", DevStatus status = DevStatus::Ongoing)
    {
        auto library = lock_library(app().state);
        ASSERT_TRUE(library);
        GameDetails details { .title = std::move(title), .latest_version = std::move(latest), .dev_status = status };
        ASSERT_TRUE(insert_game(library->database(), id, details));
    }

    // The events sent so far, as "event:{name} {payload}" lines.
    std::vector<std::string> events()
    {
        std::vector<std::string> seen;
        for (auto const& line : fake.journal.lines()) {
            if (line.starts_with("event:"))
                seen.push_back(line);
        }
        return seen;
    }

    std::optional<Game> game(std::int64_t id)
    {
        auto library = lock_library(app().state);
        EXPECT_TRUE(library);
        auto read = get_game(library->database(), id);
        EXPECT_TRUE(read);
        return read ? *read : std::nullopt;
    }

    // Each event sent, as "name payload".
    std::vector<std::string> sent_events()
    {
        std::vector<std::string> sent;
        for (auto& event : fake.fakes.events.sent())
            sent.push_back(event.name + " " + event.payload.dump());
        return sent;
    }

    TempFolder temp;
    TestDesktop fake;
    Shell shell { options_for(temp.path() / "data") };
};

}
