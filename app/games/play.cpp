/*
 * Starts a game from its stored launch file and hands the child process to a runtime task, which
 * waits for the exit and then records the session. `play_game` marks the game running before
 * spawning it, and removes the mark when the spawn fails. HTML games skip the mark and the watch:
 * they are opened and recorded at once. When a watched session ends, `finish_play_session` runs on
 * the blocking pool. It stores the time, clears the mark, sends the events and takes the
 * after-playing backup.
 */
#include "app/games/play.hpp"

#include "app/events.hpp"
#include "app/games/running_games.hpp"
#include "app/messages.hpp"
#include "app/saves/vault.hpp"

#include <core/play/game_exit.hpp>
#include <core/saves/saves_util.hpp>
#include <core/store/store.hpp>
#include <core/text/unicode.hpp>
#include <core/util/try.hpp>


namespace veskaro {

namespace {

using Json = nlohmann::ordered_json;

// A page is opened in the browser and counts as one session of no length: nothing can be watched.
std::expected<void, std::string> open_html_game(App& app, std::int64_t id, std::filesystem::path const& page)
{
    // When the opener fails, nothing is recorded and the library lock is never taken.
    if (auto opened = app.desktop.opener.open(text::path_to_text(page)); !opened)
        return std::unexpected(error_text(opened.error()));
    auto library = TRY(lock_library(app.state));
    if (auto recorded = add_play_session(library.database(), id, 0); !recorded)
        return std::unexpected(db_error_text(recorded.error().message));
    // The lock is released before the notice, so it is not held while the change is announced.
    library.unlock();
    notify_library_changed(app);
    return {};
}

void emit_game_session(App& app, std::int64_t id, std::string const& title, std::int64_t seconds)
{
    Json payload;
    payload["id"] = id;
    // The title is made lossy UTF-8, so the event's JSON always holds valid text.
    payload["title"] = text::lossy_utf8(title);
    payload["secs"] = seconds;
    app.desktop.events.emit(GAME_SESSION_EVENT, payload);
}

// The end of a session, in this order; the backup copies files, so it all runs on the blocking
// pool rather than on a task thread.
void finish_play_session(App& app, std::int64_t id, std::string const& title, std::int64_t seconds)
{
    // If the lock can't be taken, the time is dropped without a report. The game is still marked
    // stopped, so it can be started again.
    if (auto library = lock_library(app.state))
        report_if_failed(add_play_session(library->database(), id, seconds), "storing the play time", id);
    // The mark is cleared before the "running false" event, so anything that reacts to the event
    // already sees the game as stopped.
    mark_game_stopped(app.state, id);
    emit_game_running(app, id, false);
    emit_game_session(app, id, title, seconds);
    notify_library_changed(app);
    // The backup comes after every notice, so the page is updated before files are copied. A
    // failed backup is only reported.
    if (auto backup = back_up_saves(app.state, id, BackupReason::AfterPlaying, app.runtime.stop_flag()); backup && *backup)
        emit_saves_changed(app, id);
    else if (!backup)
        report_ignored("the after-playing backup", id, backup.error());
}

}

std::expected<void, std::string> play_game(App& app, std::int64_t id)
{
    auto const game = TRY(load_game(app.state, id));
    // A game needs both a folder and a launch path before it can start.
    if (!game.game_dir || !game.launch_path)
        return std::unexpected(not_located_text(game.title));
    std::filesystem::path const launch(*game.launch_path);
    if (!saves::is_regular_file(launch))
        return std::unexpected(game.title + " isn't where it was (" + text::lossy_utf8(*game.launch_path) + "). Locate its folder again.");
    if (game.local_engine == LocalEngine::Html)
        return open_html_game(app, id, launch);

    // The mark is set before spawning: a second start of the same game fails here, and no second
    // process is started.
    if (!mark_game_running(app.state, id))
        return std::unexpected(game.title + " is already running.");
    std::filesystem::path game_dir(*game.game_dir);
    auto child = spawn_game_process(launch, game_dir, app.state.play);
    // The mark is undone, so a failed start leaves nothing marked and the game can be tried again.
    if (!child) {
        mark_game_stopped(app.state, id);
        return std::unexpected("Couldn't start " + game.title + ": " + child.error());
    }
    emit_game_running(app, id, true);
    notify_library_changed(app);
    track_play_session(app, std::move(*child), std::move(game_dir), id, game.title);
    return {};
}

platform::CommandResult play(App& app, std::int64_t id)
{
    TRY_VOID(play_game(app, id));
    return Json(nullptr);
}

void emit_game_running(App& app, std::int64_t id, bool running)
{
    Json payload;
    payload["id"] = id;
    payload["running"] = running;
    app.desktop.events.emit(GAME_RUNNING_EVENT, payload);
}

namespace {

// Counted by the runtime until the session ends or the program does; a session cut short by the
// program's end is not recorded, as if the program had been closed, and the game keeps running.
asio::awaitable<void> watch_play_session(App& app, asio::awaitable<std::optional<std::int64_t>> session, std::int64_t id,
    std::string title)
{
    auto const seconds = co_await std::move(session);
    // No seconds means the program's end cut the session short: nothing is recorded, and the
    // running mark is left as it is.
    if (!seconds)
        co_return;
    // `title` is captured by reference, which holds because it lives in this coroutine's frame
    // until the blocking call returns.
    co_await app.runtime.blocking([&app, id, &title, seconds = *seconds] { finish_play_session(app, id, title, seconds); });
}

}

void track_play_session(App& app, std::unique_ptr<ChildProcess> child, std::filesystem::path game_dir, std::int64_t id,
    std::string title)
{
    // The exit watcher waits between its intervals through the runtime's sleep.
    auto sleep = [&app](std::chrono::milliseconds interval) { return app.runtime.sleep(interval); };
    app.runtime.spawn_task(watch_play_session(app,
        watch_game_exit(std::move(child), std::move(game_dir), app.state.play, sleep), id, std::move(title)));
}

}
