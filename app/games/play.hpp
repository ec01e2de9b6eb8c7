#pragma once

// Playing a game: starting it from its folder and counting the session until nothing of it runs
// any more, then an after-playing backup of its saves. HTML games are only opened with the
// system's handler and counted at once.

#include "app/app.hpp"

#include <core/play/game_process.hpp>

#include <platform/platform.hpp>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <string>

namespace veskaro {

// Starts the game and answers as soon as it runs, or answers the user's message: "That game isn't
// in your library.", "library database: {}", "Veskaro doesn't know where {} is yet. Locate its
// folder first.", "{} isn't where it was ({}). Locate its folder again.", "{} is already
// running.", "Couldn't start {}: {}", the library lock's text, or the opener's for an HTML game.
// Nothing is left marked or written when it fails. The `play` command and the tray's Play items
// call it.
[[nodiscard]] std::expected<void, std::string> play_game(App& app, std::int64_t id);

// The `play` command: null, or play_game's message.
[[nodiscard]] platform::CommandResult play(App& app, std::int64_t id);

// "game:running" with {"id","running"}.
void emit_game_running(App& app, std::int64_t id, bool running);

// Waits on the runtime for the game to end, then records the session, tells the page and takes
// the after-playing backup. Nothing from here on reaches the user as a failure.
void track_play_session(App& app, std::unique_ptr<ChildProcess> child, std::filesystem::path game_dir, std::int64_t id,
    std::string title);

}
