#pragma once

// A game held busy while its folder changes or its old folder is moved: its id sits in the running
// games for the whole operation, so a play, a restore or another folder change of the same game
// started meanwhile is refused instead of working on a folder that is about to change.

#include "app/state.hpp"

#include <cstdint>
#include <optional>

namespace veskaro {

class BusyGame {
public:
    // Marks the game busy; none when it runs or is busy already.
    [[nodiscard]] static std::optional<BusyGame> claim(AppState& state, std::int64_t id);

    BusyGame(BusyGame&& other) noexcept;
    BusyGame& operator=(BusyGame&&) = delete;
    ~BusyGame();

    // Ends the hold before the guard ends (ahead of reading the game's card, whose running flag
    // must not show the hold).
    void release();

private:
    BusyGame(AppState& state, std::int64_t id);

    AppState* m_state;
    std::int64_t m_id;
};

}
