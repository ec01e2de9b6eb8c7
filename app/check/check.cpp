// One update check, from the version checker's answer to the notices at its end.

#include "app/check/check.hpp"

#include "app/check/cover_cache.hpp"
#include "app/events.hpp"
#include "app/games/library_commands.hpp"
#include "app/messages.hpp"
#include "app/running_flag.hpp"
#include "app/tray/tray.hpp"
#include "app/update/self_update.hpp"

#include <core/f95/details.hpp>
#include <core/f95/thread_link.hpp>
#include <core/f95/version_checker.hpp>
#include <core/store/pending_refresh.hpp>
#include <core/util/try.hpp>
#include <core/version/version.hpp>

#include <algorithm>

namespace veskaro {

namespace {

using Json = nlohmann::ordered_json;

// The texts of the updates found, or the sentence of the failure.
using CheckOutcome = std::expected<std::vector<std::string>, std::string>;

// Stores every answered version with its check time, all under one hold of the lock and in one
// transaction (one commit for the whole library, not one per game), together with the mark of the
// games still to refresh, and answers the ids whose version changed, ascending, with those a
// stopped check left. Rows written before a failure stay written.
std::expected<std::vector<std::int64_t>, std::string> store_latest_versions(Database& db, LatestVersions const& versions)
{
    auto const begun = db.execute("BEGIN");
    // Without the transaction every row is its own commit: slower, but the check goes on.
    report_if_failed(begun, "beginning the update check's transaction", std::nullopt);
    bool const in_transaction = begun.has_value();
    auto store_all = [&]() -> std::expected<std::vector<std::int64_t>, std::string> {
        std::vector<std::int64_t> changed;
        for (auto const& [id, version] : versions) {
            auto game = TRY(with_text(get_game(db, id)));
            TRY_VOID(with_text(set_latest_version(db, id, version, now_unix_secs())));
            if (game && !same_version(game->latest_version, version))
                changed.push_back(id);
        }
        // Games a stopped check left unrefreshed count as changed again.
        return with_text(mark_pending_refresh(db, std::move(changed), [&](std::int64_t id) {
            auto game = get_game(db, id);
            return versions.contains(id) && game && *game;
        }));
    };
    auto changed = store_all();
    if (in_transaction) {
        if (auto committed = db.execute("COMMIT"); !committed) {
            (void)db.execute("ROLLBACK");
            if (changed)
                return std::unexpected(db_error_text(committed.error().message));
        }
    }
    return changed;
}

asio::awaitable<std::expected<std::vector<std::int64_t>, std::string>> cover_ids(App& app)
{
    auto games = co_await with_library(app.state.library, [](Database& db) { return with_text(list_games(db)); });
    if (!games)
        co_return std::unexpected(std::move(games.error()));
    co_return games_needing_cover(*games, app.state);
}

asio::awaitable<std::optional<Game>> read_game(App& app, std::int64_t id)
{
    auto library = co_await lock_library_in_task(app.state);
    if (!library)
        co_return std::nullopt;
    auto game = get_game(library->database(), id);
    if (!game)
        co_return std::nullopt;
    co_return std::move(*game);
}

// Refreshes a changed game's details from its search entry. The version stays the one the
// checker just answered: a search entry may lag behind it, and storing the entry's version would
// make the next check see the same change again and announce it once more. Every failure ends
// the refresh silently; the game keeps what the check stored.
asio::awaitable<void> refresh_game_details(App& app, std::int64_t id, std::string answered)
{
    auto const before = co_await read_game(app, id);
    if (!before)
        co_return;
    auto entry = co_await find_thread_by_title(*app.state.f95, before->title, id);
    if (!entry || !*entry)
        co_return;
    auto details = game_details_from_entry(**entry, app.state.f95->config().image_hosts);
    details.latest_version = std::move(answered);

    auto library = co_await lock_library_in_task(app.state);
    if (!library)
        co_return;
    auto stored = get_game(library->database(), id);
    if (!stored || !*stored)
        co_return;
    auto const& game = **stored;
    std::optional<std::string> cover_file;
    if (!details.cover_url) {
        details.cover_url = game.cover_url;
        cover_file = game.cover_file;
    } else if (game.cover_url == details.cover_url) {
        cover_file = game.cover_file;
    }
    report_if_failed(update_game_details(library->database(), id, details, cover_file, now_unix_secs()), "refreshing the details", id);
}

asio::awaitable<CheckOutcome> check_games(App& app)
{
    auto ids = co_await with_library(app.state.library, [](Database& db) { return with_text(list_game_ids(db)); });
    if (!ids)
        co_return std::unexpected(std::move(ids.error()));
    if (ids->empty())
        co_return std::vector<std::string> {};
    emit_check_progress(app, 0, ids->size());

    auto versions = co_await fetch_latest_versions(*app.state.f95, *ids);
    if (!versions)
        co_return std::unexpected(describe_f95_error(versions.error()));
    auto changed = co_await with_library(app.state.library, [&versions](Database& db) { return store_latest_versions(db, *versions); });
    if (!changed)
        co_return std::unexpected(std::move(changed.error()));
    auto covers = co_await cover_ids(app);
    if (!covers)
        co_return std::unexpected(std::move(covers.error()));
    std::vector<std::int64_t> work = *changed;
    append_cover_only_ids(work, *changed, *covers);

    std::vector<std::string> updates;
    for (std::size_t i = 0; i < work.size(); ++i) {
        if (app.runtime.stopping())
            co_return std::unexpected(std::string("Veskaro is closing"));
        auto const id = work[i];
        bool const is_changed = std::ranges::binary_search(*changed, id);
        emit_check_progress(app, i, work.size());
        if (is_changed)
            co_await refresh_game_details(app, id, versions->at(id));
        co_await cache_cover(app, id);
        if (!is_changed)
            continue;
        auto library = co_await lock_library_in_task(app.state);
        if (!library)
            co_return std::unexpected(std::move(library.error()));
        if (auto game = get_game(library->database(), id); game && *game)
            updates.push_back((*game)->title + " " + (*game)->latest_version);
    }
    // The marks go only once every changed game is refreshed; the notice follows at once.
    auto library = co_await lock_library_in_task(app.state);
    if (library)
        (void)clear_pending_refresh(library->database(), *changed);
    co_return updates;
}

// Tells the settings, the user, the page and the tray how the check ended.
asio::awaitable<void> finish_check(App& app, CheckOutcome const& outcome)
{
    auto const now = now_unix_secs();
    std::int64_t checked_at = now;
    std::span<std::string const> updates;
    if (outcome) {
        co_await write_meta_in_task(app, "last_check", std::to_string(now));
        updates = *outcome;
        if (auto notice = updates_notice(updates)) {
            bool const watched = co_await main_window_watched(app);
            if (!watched)
                notify(app, notice->title, notice->body);
        }
    } else {
        auto const last = co_await last_check_time_in_task(app);
        checked_at = last.value_or(0);
    }
    emit_library_changed(app);
    app.desktop.events.emit(CHECK_DONE_EVENT, check_done_json(updates, outcome ? std::nullopt : std::optional(outcome.error()), checked_at));
    // The counts read the library: the serial worker rebuilds the tray, as after any change.
    request_tray_refresh(app);
}

}

asio::awaitable<void> run_check(App& app)
{
    if (app.state.checking.exchange(true))
        co_return;
    RunningFlag flag(app.state.checking);
    auto const outcome = co_await check_games(app);
    flag.clear();
    // A check cut short by the program's end tells nobody: the page and the tray are going.
    if (app.runtime.stopping())
        co_return;
    co_await finish_check(app, outcome);
    co_await look_for_app_update(app);
}

}
