#pragma once

// The page's view of a game (`GameCard`) and what the user should do next with it (`Standing`).
// The standing is never stored: it is computed from the versions and status on every build.

#include "core/store/database.hpp"
#include "core/store/game.hpp"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veskaro {

// Texts "notInstalled", "updateAvailable", "newToPlay", "caughtUp", "completed", "abandoned".
enum class StandingKind : std::uint8_t {
    NotInstalled,
    UpdateAvailable,
    NewToPlay,
    CaughtUp,
    Completed,
    Abandoned,
};

// The `kind` text of the standing's JSON.
[[nodiscard]] std::string_view to_text(StandingKind kind);

// A game's standing. Only the fields of its kind are set, as stored (not normalised):
// `installed` and `latest` for UpdateAvailable, `version` for NewToPlay and CaughtUp.
struct Standing {
    StandingKind kind = StandingKind::NotInstalled;
    std::string installed;
    std::string latest;
    std::string version;

    bool operator==(Standing const&) const = default;
};

// The first rule that applies: not installed; installed not the same as latest; never played or
// another version played; completed; abandoned; else caught up.
[[nodiscard]] Standing game_standing(Game const& game);

// What the page shows of one game; fields in the order of the JSON keys.
struct GameCard {
    std::int64_t id = 0; // written unsigned
    std::string title;
    std::string developer;
    Engine engine = Engine::Other;
    std::string latest_version;
    DevStatus dev_status = DevStatus::Ongoing;
    std::optional<std::string> thread_updated;
    std::optional<std::string> cover; // local path of the cached cover
    Standing standing;
    std::optional<std::string> folder;
    std::optional<std::string> launch;
    std::optional<LocalEngine> local_engine;
    std::int64_t playtime_secs = 0;
    std::optional<std::int64_t> last_played;
    bool running = false; // set by callers that know the running games
    std::string notes;
    std::uint8_t rating = 0;
    std::vector<std::string> labels;
    bool muted = false;
};

// The card of a game, its standing computed and `running` false. The rvalue form moves the texts.
[[nodiscard]] GameCard game_card(Game const& game);
[[nodiscard]] GameCard game_card(Game&& game);

// The standing as a JSON object: "kind" first, then its kind's fields.
[[nodiscard]] nlohmann::ordered_json standing_json(Standing const& standing);

// The card as a JSON object with camelCase keys in declared order, null for a missing value.
// Dump it with nlohmann's error_handler_t::replace where a text may not be valid UTF-8.
[[nodiscard]] nlohmann::ordered_json card_json(GameCard const& card);

// Every game of the library as one compact JSON array of cards in list order, written straight
// from the rows of one query that reads only the columns a card shows; `running` tells which
// games are being played: the `library` command's answer. For readable rows, the same text as an
// array of card_json over the cards of list_games; a row that cannot be read fails the whole answer.
[[nodiscard]] DbResult<std::string> library_cards_json(Database& db, std::function<bool(std::int64_t)> const& running);

// How many games have an update out and how many are new to play.
struct StandingCounts {
    std::size_t updates = 0;
    std::size_t new_to_play = 0;
};

// The standings counted over the library, reading only the versions and status of the installed
// games: the tray follows every write, so this must stay cheap in a large library.
[[nodiscard]] DbResult<StandingCounts> standing_counts(Database& db);

}
