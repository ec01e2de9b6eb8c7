/*
 * Holds a game's place in the running games for as long as the guard lives. claim marks the game
 * running, and release or the destructor marks it stopped.
 */
#include "app/games/busy_game.hpp"

#include "app/games/running_games.hpp"

namespace veskaro {

std::optional<BusyGame> BusyGame::claim(AppState& state, std::int64_t id)
{
    if (!mark_game_running(state, id))
        return std::nullopt;
    return BusyGame(state, id);
}

BusyGame::BusyGame(AppState& state, std::int64_t id)
    : m_state(&state)
    , m_id(id)
{
}

BusyGame::BusyGame(BusyGame&& other) noexcept
    : m_state(std::exchange(other.m_state, nullptr))
    , m_id(other.m_id)
{
}

BusyGame::~BusyGame()
{
    release();
}

void BusyGame::release()
{
    // Exchanging the pointer for null stops a second release, or the destructor after an early
    // release, or a moved-from guard from marking the game stopped again.
    if (auto* state = std::exchange(m_state, nullptr))
        mark_game_stopped(*state, m_id);
}

}
