// The update check's schedule and its starts, and the rules a check follows: which last check is
// recent, which games want a cover, which cover ids to add to the work, the notice and "check:done".

#include "app/check/check.hpp"

#include "app/check/cover_cache.hpp"
#include "app/games/library_commands.hpp"
#include "app/update/self_update.hpp"

#include <algorithm>

namespace veskaro {

bool is_recent_check(std::optional<std::int64_t> last, std::int64_t now)
{
    // now − last ≤ limit, written so that no value of `last` can overflow it.
    return last && *last >= now - RECENT_CHECK_LIMIT;
}

std::vector<std::int64_t> games_needing_cover(std::span<Game const> games, AppState& state)
{
    std::vector<std::int64_t> ids;
    for (auto const& game : games) {
        if (!game.cover_url || is_unusable_cover_url(state, *game.cover_url))
            continue;
        if (game.cover_file && is_cached_cover(*game.cover_file))
            continue;
        ids.push_back(game.id);
    }
    return ids;
}

void append_cover_only_ids(std::vector<std::int64_t>& work, std::span<std::int64_t const> changed, std::span<std::int64_t const> cover_ids)
{
    for (auto const id : cover_ids) {
        if (!std::ranges::binary_search(changed, id))
            work.push_back(id);
    }
}

std::optional<UpdatesNotice> updates_notice(std::span<std::string const> updates)
{
    auto const count = updates.size();
    if (count == 0)
        return std::nullopt;
    if (count == 1)
        return UpdatesNotice { updates.front() + " is out", "Open Veskaro to get the update." };
    std::string body;
    for (std::size_t i = 0; i < std::min<std::size_t>(count, 3); ++i) {
        if (i > 0)
            body += ", ";
        body += updates[i];
    }
    if (count > 3)
        body += ", and " + std::to_string(count - 3) + " more";
    return UpdatesNotice { std::to_string(count) + " games updated", std::move(body) };
}

nlohmann::ordered_json check_done_json(std::span<std::string const> updates, std::optional<std::string> const& error, std::int64_t checked_at)
{
    nlohmann::ordered_json done;
    done["updates"] = nlohmann::ordered_json::array();
    for (auto const& update : updates)
        done["updates"].push_back(update);
    done["error"] = error ? nlohmann::ordered_json(*error) : nlohmann::ordered_json(nullptr);
    done["checkedAt"] = checked_at;
    return done;
}

asio::awaitable<void> run_check_loop(App& app, CheckSchedule schedule)
{
    // Each co_await stands in a statement of its own: GCC 12 miscompiles one inside a condition.
    bool const started = co_await app.runtime.sleep(schedule.first_delay);
    if (!started)
        co_return;
    auto const last = co_await last_check_time_in_task(app);
    if (is_recent_check(last, schedule.now()))
        co_await look_for_app_update(app);
    else
        co_await run_check(app);
    // Each wait starts when the check before it ended.
    for (;;) {
        bool const waited = co_await app.runtime.sleep(schedule.interval);
        if (!waited)
            co_return;
        co_await run_check(app);
    }
}

void start_check(App& app)
{
    app.runtime.spawn_task(run_check(app));
}

platform::CommandResult check_now(App& app)
{
    start_check(app);
    return nlohmann::ordered_json(nullptr);
}

}
