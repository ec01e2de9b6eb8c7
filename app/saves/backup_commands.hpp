#pragma once

// The page's command that backs up a game's saves on request.

#include "app/app.hpp"

#include <platform/platform.hpp>

#include <cstdint>

namespace veskaro {

// A manual backup, never skipped for unchanged saves; answers the backup, or null when there was
// nothing to back up. "saves:changed" follows either way.
[[nodiscard]] platform::CommandResult back_up_now(App& app, std::int64_t id);

}
