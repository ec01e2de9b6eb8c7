/*
 * Adds the games a folder scan picked and gives each one its folder. The JSON argument is read
 * into picks first; a malformed pick rejects the whole command before anything is written. The
 * picks are then handled in order on the blocking pool through an `AddScannedServices` bundle.
 * That bundle adds each thread unless it exists, then assigns the pick's folder. Once the loop
 * ends the page is told, and a background task fetches covers for the newly added games. Counts
 * and per-pick failure lines are returned as JSON.
 */
#include "app/scan/add_scanned.hpp"

#include "app/games/blocking_call.hpp"
#include "app/check/cover_cache.hpp"
#include "app/events.hpp"
#include "app/games/folder_assign.hpp"
#include "app/messages.hpp"

#include <core/f95/details.hpp>
#include <core/store/store.hpp>
#include <core/util/try.hpp>

namespace veskaro {

namespace {

using Json = nlohmann::ordered_json;

// The page hears of new covers in steps of this many, and once after the last.
constexpr std::size_t covers_per_notice = 5;

// For example, a title "Foo" with the reason "bad folder" gives "Foo: bad folder".
std::string failure_line(FeedEntry const& entry, std::string const& reason)
{
    return entry.title + ": " + reason;
}

}

// Stops at the first bad pick and returns only its message, never a partial list.
std::expected<std::vector<ScanPick>, std::string> read_scan_picks(Json const& picks)
{
    if (!picks.is_array())
        return std::unexpected("expected a list of picks");
    std::vector<ScanPick> out;
    out.reserve(picks.size());
    for (auto const& pick : picks) {
        if (!pick.is_object() || !pick.contains("folder") || !pick["folder"].is_string() || !pick.contains("entry"))
            return std::unexpected("each pick needs a folder text and an entry");
        auto entry = deserialize_feed_entry(pick["entry"]);
        if (!entry)
            return std::unexpected("entry: " + entry.error());
        out.push_back({ std::filesystem::path(pick["folder"].get<std::string>()), std::move(*entry) });
    }
    return out;
}

// The lock is held across both the existence test and the insert. A lock or test failure sets
// `ends_command`, because the next picks would meet the same failure; a failed insert does not.
std::expected<PickGame, PickGameFailure> ensure_scanned_game(App& app, FeedEntry const& entry)
{
    auto library = lock_library(app.state);
    if (!library)
        return std::unexpected(PickGameFailure { library.error(), true });
    // The forum thread id doubles as the game's library id.
    auto const id = static_cast<std::int64_t>(entry.thread_id);
    auto const exists = game_exists(library->database(), id);
    if (!exists)
        return std::unexpected(PickGameFailure { db_error_text(exists.error().message), true });
    if (*exists)
        return PickGame::Existed;
    auto const inserted = insert_game(library->database(), id, game_details_from_entry(entry, app.state.f95->config().image_hosts));
    if (!inserted)
        return std::unexpected(PickGameFailure { db_error_text(inserted.error().message), false });
    return PickGame::Inserted;
}

Json add_scanned_result_to_json(AddScannedResult const& result)
{
    Json json;
    json["added"] = result.added;
    json["placed"] = result.placed;
    json["failed"] = result.failed;
    return json;
}

// `added` counts inserted games, and `placed` counts existing games whose folder was assigned. An
// inserted game whose assignment fails still counts as added and also gets a failure line. For
// example, with one new pick, one existing pick and one existing pick whose assignment fails, the
// result is added 1, placed 1, and one failure line.
std::expected<AddScannedResult, std::string> add_scanned(App& app, std::vector<ScanPick> const& picks, AddScannedServices const& services)
{
    AddScannedResult result;
    std::vector<std::int64_t> added_ids;
    for (auto const& pick : picks) {
        auto const id = static_cast<std::int64_t>(pick.entry.thread_id);
        auto const game = services.ensure_game(app, pick.entry);
        // An ending failure drops the result gathered so far; only the error text is returned.
        if (!game && game.error().ends_command) {
            // Picks handled so far stay done; the page must not keep showing a library without them.
            if (result.added + result.placed > 0)
                services.notify_changed(app);
            return std::unexpected(game.error().text);
        }
        if (!game) {
            result.failed.push_back(failure_line(pick.entry, game.error().text));
            continue;
        }
        auto const inserted = *game == PickGame::Inserted;
        if (inserted) {
            ++result.added;
            added_ids.push_back(id);
        }
        // The folder is assigned to existing and newly inserted games alike.
        auto const assigned = services.assign_folder(app, id, pick.folder);
        if (!assigned)
            result.failed.push_back(failure_line(pick.entry, assigned.error()));
        else if (!inserted)
            ++result.placed;
    }
    // The page is told once, even when every pick failed.
    services.notify_changed(app);
    // The task starts even with an empty id list, in which case its loop does nothing. It receives
    // its own copies of the ids and the services.
    app.runtime.spawn_task(fetch_covers_after_scan(app, std::move(added_ids), services));
    return result;
}

// The ids and services are taken by value because this task outlives the command that spawned it.
asio::awaitable<void> fetch_covers_after_scan(App& app, std::vector<std::int64_t> ids, AddScannedServices services)
{
    for (std::size_t k = 0; k < ids.size(); ++k) {
        // The program's end waits for its tasks: a long list must not hold it up.
        if (app.runtime.stopping())
            co_return;
        co_await services.cache_cover(app, ids[k]);
        // Notices go out when k is 4, 9, 14 and so on, and at the last index. For 7 ids that means
        // after k=4 and k=6; for exactly 5 ids both conditions hold at k=4, but only one notice is
        // sent.
        if (k % covers_per_notice == covers_per_notice - 1 || k + 1 == ids.size())
            services.notify_changed(app);
    }
}

asio::awaitable<CommandResult> add_scanned_command(App& app, Json picks)
{
    auto read = read_scan_picks(picks);
    if (!read)
        co_return std::unexpected(std::move(read).error());
    // The outer layer is the blocking call's own failure, and the inner one is `add_scanned`'s.
    // `read` is captured by reference, which holds because the call is awaited here.
    auto added = co_await run_blocking(app, [&app, &read = *read] { return add_scanned(app, read, default_add_scanned_services()); });
    if (!added)
        co_return std::unexpected(std::move(added).error());
    if (!*added)
        co_return std::unexpected(std::move(*added).error());
    co_return add_scanned_result_to_json(**added);
}

AddScannedServices default_add_scanned_services()
{
    AddScannedServices services;
    services.ensure_game = ensure_scanned_game;
    // As a manual locate of the folder with the update flag off; the card it answers is not used.
    services.assign_folder = [](App& app, std::int64_t id, std::filesystem::path const& folder) -> std::expected<void, std::string> {
        // `false` is the update flag; the card that the assignment answers is dropped.
        TRY(assign_game_folder(app, id, folder, false));
        return {};
    };
    services.cache_cover = cache_cover;
    services.notify_changed = notify_library_changed;
    return services;
}

}
