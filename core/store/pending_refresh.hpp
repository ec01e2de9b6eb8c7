#pragma once

// The games an update check found changed but has not yet refreshed and announced. The mark is
// written in the same transaction as the new versions, so a check that is stopped half-way (a
// quit, a crash) leaves its remaining games marked, and the next check refreshes and announces
// them although their stored version no longer differs. Kept in `meta` under "refresh_pending"
// as a JSON array of thread ids, ascending.

#include "core/store/database.hpp"

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace veskaro {

// The marked ids, ascending; a damaged value reads as none.
[[nodiscard]] DbResult<std::vector<std::int64_t>> pending_refresh(Database& db);

// Adds to `changed` (ascending) every marked id that `include` accepts (a game still in the
// library that the check answered for), marks the whole result and answers it, ascending.
[[nodiscard]] DbResult<std::vector<std::int64_t>> mark_pending_refresh(Database& db, std::vector<std::int64_t> changed,
    std::function<bool(std::int64_t)> const& include);

// Takes the mark off the games once their refresh is done and their notice is due.
[[nodiscard]] DbResult<void> clear_pending_refresh(Database& db, std::span<std::int64_t const> ids);

}
