/*
 * Keeps the set of thread ids awaiting a refresh as one JSON array under a single `meta` key, read
 * and written through meta_get, meta_set and meta_delete. pending_refresh reads and normalizes the
 * stored value, mark_pending_refresh merges it with a check's changes and writes the union back,
 * and clear_pending_refresh drops finished ids. An empty set is stored as no row at all.
 */
#include "core/store/pending_refresh.hpp"

#include "core/store/store.hpp"
#include "core/util/try.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace veskaro {

namespace {

constexpr std::string_view pending_key = "refresh_pending";

DbResult<void> write_pending(Database& db, std::vector<std::int64_t> const& ids)
{
    // An empty set removes the row instead of storing "[]", so "nothing pending" has one form.
    if (ids.empty())
        return meta_delete(db, pending_key);
    return meta_set(db, pending_key, nlohmann::json(ids).dump());
}

}

DbResult<std::vector<std::int64_t>> pending_refresh(Database& db)
{
    auto const stored = TRY(meta_get(db, pending_key));
    std::vector<std::int64_t> ids;
    if (!stored)
        return ids;
    // Parsing without exceptions turns malformed text into a discarded value, which fails the
    // array test below and reads as no ids.
    auto const list = nlohmann::json::parse(*stored, nullptr, false);
    if (!list.is_array())
        return ids;
    // Entries that are not integers are skipped one by one, so the rest of a partly damaged array
    // still counts.
    for (auto const& id : list) {
        if (id.is_number_integer())
            ids.push_back(id.get<std::int64_t>());
    }
    // Sorting and removing repeats here means callers get ascending unique ids whatever the stored
    // text holds.
    std::ranges::sort(ids);
    auto const [end, last] = std::ranges::unique(ids);
    ids.erase(end, last);
    return ids;
}

DbResult<std::vector<std::int64_t>> mark_pending_refresh(Database& db, std::vector<std::int64_t> changed,
    std::function<bool(std::int64_t)> const& include)
{
    auto const earlier = TRY(pending_refresh(db));
    // Nothing was pending and nothing changed, so the row is left untouched.
    if (earlier.empty() && changed.empty())
        return changed;
    // Only earlier ids pass through `include`; every id in `changed` is kept. With earlier {3, 7},
    // changed {5, 3} and `include` accepting only 3, the result is {3, 5}, and 7 leaves the mark.
    for (auto id : earlier) {
        if (include(id))
            changed.push_back(id);
    }
    std::ranges::sort(changed);
    auto const [end, last] = std::ranges::unique(changed);
    changed.erase(end, last);
    TRY_VOID(write_pending(db, changed));
    return changed;
}

DbResult<void> clear_pending_refresh(Database& db, std::span<std::int64_t const> ids)
{
    auto pending = TRY(pending_refresh(db));
    auto const before = pending.size();
    std::erase_if(pending, [&](std::int64_t id) { return std::ranges::find(ids, id) != ids.end(); });
    // No listed id was pending, so nothing is written.
    if (pending.size() == before)
        return {};
    return write_pending(db, pending);
}

}
