/*
 * Adds a game id to the shared running set, or removes it, each under one hold of that set's lock.
 */
#include "app/games/running_games.hpp"

namespace veskaro {

bool mark_game_running(AppState& state, std::int64_t id)
{
    return state.running_games.with([id](RunningGames& running) { return running.insert(id).second; });
}

void mark_game_stopped(AppState& state, std::int64_t id)
{
    state.running_games.with([id](RunningGames& running) { running.erase(id); });
}

}
