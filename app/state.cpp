/*
 * Thin wrappers that lock the state's library, either blocking or inside a coroutine, and read the
 * running-games set under its own lock.
 */
#include "app/state.hpp"

namespace veskaro {

std::expected<LibraryGuard, std::string> lock_library(AppState& state)
{
    return lock_library(state.library);
}

asio::awaitable<std::expected<LibraryGuard, std::string>> lock_library_in_task(AppState& state)
{
    return lock_library_in_task(state.library);
}

bool is_game_running(AppState& state, std::int64_t id)
{
    return state.running_games.with([id](RunningGames& running) { return running.contains(id); });
}

}
