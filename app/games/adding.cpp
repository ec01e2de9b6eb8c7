/*
 * Adds games to the library from a pasted thread link or a chosen forum entry, and searches the
 * forum, marking which results are already kept. Both adds first read the game's card; a game
 * already present is answered with added false and nothing is fetched. A new game is inserted
 * under the library lock, announced, given its cover, announced again and read back as a card,
 * which joins the stored row with whether the game is running.
 */
#include "app/games/adding.hpp"

#include "app/check/cover_cache.hpp"
#include "app/events.hpp"
#include "app/messages.hpp"

#include <core/f95/details.hpp>
#include <core/f95/search.hpp>
#include <core/f95/thread_link.hpp>
#include <core/store/store.hpp>
#include <core/text/unicode.hpp>
#include <core/util/try.hpp>

#include <algorithm>

namespace veskaro {

namespace {

using Json = nlohmann::ordered_json;

constexpr char const* NOT_A_LINK_TEXT = "That doesn't look like an F95zone thread link.";
constexpr char const* NO_TITLE_TEXT = "Paste the whole thread link (the one with the game's name in it), or search by name instead.";
constexpr char const* NOT_FOUND_TEXT = "Couldn't find that thread in F95zone's game list. Veskaro tracks games from the Games forum.";
constexpr char const* NOT_READ_BACK_TEXT = "The game was added but couldn't be read back.";

// Zero counts as no id. A number above the int64 maximum keeps its bits and so reads back as
// negative.
std::optional<std::int64_t> nonzero_id(std::optional<std::uint64_t> number)
{
    if (!number || *number == 0)
        return std::nullopt;
    // Ids are kept signed; the same 64 bits either way.
    return static_cast<std::int64_t>(*number);
}

AddAnswer<Json> answer_of(AddAnswer<AddResult> const& result)
{
    if (!result)
        return std::unexpected(result.error());
    return add_result_json(*result);
}

platform::CommandResult command_result(AddAnswer<Json> answer)
{
    if (!answer)
        return std::unexpected(std::move(answer.error()));
    return platform::Answer(*answer);
}

}

Json add_result_json(AddResult const& result)
{
    Json json;
    json["card"] = card_json(result.card);
    json["added"] = result.added;
    return json;
}

// A bare number, with or without leading # signs, is the id itself: " ##123 " gives 123. Otherwise
// the id is captured from the link by thread_id_regex. A bare 0 gives no id and is not tried as a
// link.
std::optional<std::int64_t> thread_id_of_input(std::string const& input)
{
    auto const trimmed = text::trim_white_space(input);
    std::string_view digits = trimmed;
    while (digits.starts_with('#'))
        digits.remove_prefix(1);
    if (auto const number = read_unsigned_decimal(digits))
        return nonzero_id(number);
    std::string capture;
    if (!RE2::PartialMatch(trimmed, thread_id_regex(), &capture))
        return std::nullopt;
    return nonzero_id(read_unsigned_decimal(capture));
}

// The title is the slug captured by thread_slug_regex with hyphens and underscores turned into
// spaces, so a slug my-game_two becomes my game two; a slug of only such signs gives no title.
std::optional<std::string> thread_title_of_input(std::string const& input)
{
    std::string slug;
    if (!RE2::PartialMatch(input, thread_slug_regex(), &slug))
        return std::nullopt;
    std::ranges::replace(slug, '-', ' ');
    std::ranges::replace(slug, '_', ' ');
    if (text::trim_white_space(slug).empty())
        return std::nullopt;
    return slug;
}

namespace {

// A database error becomes its message text; a missing game is no error and gives an empty
// optional.
AddAnswer<std::optional<Game>> read_game_row(Database& db, std::int64_t id)
{
    auto read = get_game(db, id);
    if (!read)
        return std::unexpected(db_error_text(read.error().message));
    return std::move(*read);
}

// Called once the library lock is let go: the running games' lock is never held with it.
AddAnswer<std::optional<GameCard>> card_of(App& app, AddAnswer<std::optional<Game>> game)
{
    if (!game)
        return std::unexpected(std::move(game.error()));
    if (!*game)
        return std::optional<GameCard> {};
    bool const running = is_game_running(app.state, (*game)->id);
    auto card = game_card(std::move(**game));
    card.running = running;
    return std::optional(std::move(card));
}

}

// The lambda holds the library lock only for the row read and lets it go on return, before card_of
// asks whether the game is running; a failed lock comes back through TRY as the error.
AddAnswer<std::optional<GameCard>> read_card(App& app, std::int64_t id)
{
    auto game = [&]() -> AddAnswer<std::optional<Game>> {
        auto library = TRY(lock_library(app.state));
        return read_game_row(library.database(), id);
    }();
    return card_of(app, std::move(game));
}

asio::awaitable<AddAnswer<std::optional<GameCard>>> read_card_in_task(App& app, std::int64_t id)
{
    auto game = co_await with_library(app.state.library, [id](Database& db) { return read_game_row(db, id); });
    co_return card_of(app, std::move(game));
}

// A game not in the library becomes the not_in_library error, so callers get either a card or a
// reason.
AddAnswer<GameCard> read_card_or_missing(App& app, std::int64_t id)
{
    auto card = TRY(read_card(app, id));
    if (!card)
        return std::unexpected(not_in_library());
    return std::move(*card);
}

asio::awaitable<AddAnswer<AddResult>> add_feed_entry(App& app, FeedEntry entry)
{
    auto const id = static_cast<std::int64_t>(entry.thread_id);
    {
        auto library = co_await lock_library_in_task(app.state);
        if (!library)
            co_return std::unexpected(std::move(library.error()));
        auto details = game_details_from_entry(entry, app.state.f95->config().image_hosts);
        if (auto inserted = insert_game(library->database(), id, details); !inserted)
            co_return std::unexpected(db_error_text(inserted.error().message));
    }
    // Once before the cover, so the page lists the game at once, and once after, for the cover.
    notify_library_changed(app);
    co_await cache_cover(app, id);
    notify_library_changed(app);
    // A game inserted but not found again is answered with its own message rather than as absent.
    auto card = co_await read_card_in_task(app, id);
    if (!card)
        co_return std::unexpected(std::move(card.error()));
    if (!*card)
        co_return std::unexpected(std::string(NOT_READ_BACK_TEXT));
    co_return AddResult { std::move(**card), true };
}

asio::awaitable<AddAnswer<AddResult>> add_by_link(App& app, std::string input)
{
    auto const id = thread_id_of_input(input);
    if (!id)
        co_return std::unexpected(std::string(NOT_A_LINK_TEXT));
    // The library is asked before the title is read, so a link to a kept game, or its bare id,
    // returns its card with added false even when the input has no title.
    auto card = co_await read_card_in_task(app, *id);
    if (!card)
        co_return std::unexpected(std::move(card.error()));
    if (*card)
        co_return AddResult { std::move(**card), false };

    auto const title = thread_title_of_input(input);
    if (!title)
        co_return std::unexpected(std::string(NO_TITLE_TEXT));
    // Three outcomes: a request error with its described text, no matching thread, or the entry,
    // which is then added.
    auto entry = co_await find_thread_by_title(*app.state.f95, *title, *id);
    if (!entry)
        co_return std::unexpected(describe_f95_error(entry.error()));
    if (!*entry)
        co_return std::unexpected(std::string(NOT_FOUND_TEXT));
    co_return co_await add_feed_entry(app, std::move(**entry));
}

asio::awaitable<AddAnswer<AddResult>> add_found(App& app, FeedEntry entry)
{
    auto card = co_await read_card_in_task(app, static_cast<std::int64_t>(entry.thread_id));
    if (!card)
        co_return std::unexpected(std::move(card.error()));
    if (*card)
        co_return AddResult { std::move(**card), false };
    co_return co_await add_feed_entry(app, std::move(entry));
}

Json build_search_hit(FeedEntry const& entry, bool in_library)
{
    Json hit;
    hit["entry"] = feed_entry_to_json(entry);
    hit["engine"] = to_text(engine_from_prefixes(entry.prefixes));
    hit["devStatus"] = to_text(dev_status_from_prefixes(entry.prefixes));
    hit["inLibrary"] = in_library;
    return hit;
}

asio::awaitable<AddAnswer<Json>> search_games(App& app, std::string query)
{
    auto entries = co_await search_forum(*app.state.f95, std::move(query));
    if (!entries)
        co_return std::unexpected(describe_f95_error(entries.error()));
    // The lock is taken only after the forum search returns, so the library is not held over the
    // network request.
    auto library = co_await lock_library_in_task(app.state);
    if (!library)
        co_return std::unexpected(std::move(library.error()));
    Json hits = Json::array();
    for (auto const& entry : *entries) {
        // A failing membership test marks the hit as not in the library instead of failing all.
        auto const exists = game_exists(library->database(), static_cast<std::int64_t>(entry.thread_id));
        hits.push_back(build_search_hit(entry, exists && *exists));
    }
    co_return hits;
}

asio::awaitable<platform::CommandResult> add_game_command(App& app, std::string input)
{
    auto added = co_await add_by_link(app, std::move(input));
    co_return command_result(answer_of(std::move(added)));
}

asio::awaitable<platform::CommandResult> add_found_command(App& app, Json entry)
{
    // An entry that cannot be read as a FeedEntry is refused with the deserializer's text before
    // the library is touched.
    auto read = deserialize_feed_entry(entry);
    if (!read)
        co_return std::unexpected(std::move(read.error()));
    auto added = co_await add_found(app, std::move(*read));
    co_return command_result(answer_of(std::move(added)));
}

asio::awaitable<platform::CommandResult> search_games_command(App& app, std::string query)
{
    auto found = co_await search_games(app, std::move(query));
    co_return command_result(std::move(found));
}

}
