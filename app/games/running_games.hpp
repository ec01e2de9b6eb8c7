#pragma once

// The set of games whose play session is being tracked. Each operation holds the set's lock for
// its own duration only, and never while the library lock is held. `is_game_running` lives with
// the shared state.

#include "app/state.hpp"

#include <cstdint>

namespace veskaro {

// Adds the id; false when it was already there. Testing and adding under one hold of the lock
// means two starts of one game cannot both succeed.
[[nodiscard]] bool mark_game_running(AppState& state, std::int64_t id);

void mark_game_stopped(AppState& state, std::int64_t id);

}
