#pragma once

// Adding games from F95zone: by a thread link (or a bare thread id), or by picking a hit of a
// name search. The browser link adds threads through `add_by_link` too, and the folder scan
// writes its hits with `build_search_hit` and reads cards back with `read_card_or_missing`.

#include "app/app.hpp"
#include "app/games/add_result.hpp"

#include <core/f95/feed_entry.hpp>
#include <core/store/card.hpp>

#include <platform/platform.hpp>

#include <asio/awaitable.hpp>

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

namespace veskaro {

// {"card", "added"}.
[[nodiscard]] nlohmann::ordered_json add_result_json(AddResult const& result);

// A result, or the message for the user.
template<typename T>
using AddAnswer = std::expected<T, std::string>;

// The thread id of a pasted text: a decimal number (after "#" marks), or the number of a thread
// link; none when it is neither or the number is 0.
[[nodiscard]] std::optional<std::int64_t> thread_id_of_input(std::string const& input);

// The title part of a thread link, "-" and "_" read as spaces; none when there is none or it is
// only white space.
[[nodiscard]] std::optional<std::string> thread_title_of_input(std::string const& input);

// Adds the thread of a link or id; a game in the library already is answered with "added" false
// without a forum request.
[[nodiscard]] asio::awaitable<AddAnswer<AddResult>> add_by_link(App& app, std::string input);

// Adds a game that is not in the library from its search entry, and fetches its cover.
[[nodiscard]] asio::awaitable<AddAnswer<AddResult>> add_feed_entry(App& app, FeedEntry entry);

// Adds a picked search hit unless it is in the library already.
[[nodiscard]] asio::awaitable<AddAnswer<AddResult>> add_found(App& app, FeedEntry entry);

// The forum's hits for a name, each marked when its thread is in the library.
[[nodiscard]] asio::awaitable<AddAnswer<nlohmann::ordered_json>> search_games(App& app, std::string query);

// The game's card with its running flag; none when it is not in the library.
[[nodiscard]] AddAnswer<std::optional<GameCard>> read_card(App& app, std::int64_t id);
[[nodiscard]] asio::awaitable<AddAnswer<std::optional<GameCard>>> read_card_in_task(App& app, std::int64_t id);

// The card, or "That game isn't in your library." for none.
[[nodiscard]] AddAnswer<GameCard> read_card_or_missing(App& app, std::int64_t id);

// {"entry", "engine", "devStatus", "inLibrary"}.
[[nodiscard]] nlohmann::ordered_json build_search_hit(FeedEntry const& entry, bool in_library);

// The commands, run as tasks: `add_game` ("input"), `add_found` ("entry"), `search_games` ("query").
[[nodiscard]] asio::awaitable<platform::CommandResult> add_game_command(App& app, std::string input);
[[nodiscard]] asio::awaitable<platform::CommandResult> add_found_command(App& app, nlohmann::ordered_json entry);
[[nodiscard]] asio::awaitable<platform::CommandResult> search_games_command(App& app, std::string query);

}
