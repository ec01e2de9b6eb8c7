/*
 * Answers requests that passed the checks. body_value pulls one value out of the body through the
 * strict parser, read_add_body and read_show_body narrow it to a string or a signed id, and each
 * route turns its result into a LinkResponse with status 200, or 400 through `failed`. Both the
 * library and add answers describe games through game_summary_from_view and then
 * game_summary_to_json.
 */
#include "app/link/routes.hpp"

#include "app/events.hpp"
#include "app/games/library_commands.hpp"
#include "app/messages.hpp"

#include <core/store/store.hpp>
#include <core/text/strict_json.hpp>

#include <exception>
#include <limits>

namespace veskaro {

namespace {

// Four bytes and U+2026 between the braces: the texts are exact.
constexpr char const* EXPECTED_URL = "expected {\"url\": \xE2\x80\xA6}";
constexpr char const* EXPECTED_ID = "expected {\"id\": \xE2\x80\xA6}";

LinkResponse ok(SortedJson body)
{
    return { 200, std::move(body) };
}

LinkResponse failed(std::string_view text)
{
    return link_error_response(400, text);
}

// The value a body carries under `key`: the member of an object that has it exactly once, or
// the only element of an array. Other members are skipped.
std::optional<JsonNode> body_value(std::string_view body, std::string_view key)
{
    // A body that does not parse gives none, and both readers then answer 400.
    auto root = parse_strict_json(body);
    if (!root)
        return std::nullopt;
    // ["x"] gives "x"; [] and ["a", "b"] give none.
    if (root->is_array()) {
        if (root->items.size() != 1)
            return std::nullopt;
        return std::move(root->items.front());
    }
    if (!root->is_object())
        return std::nullopt;
    std::optional<JsonNode> found;
    // Names are compared exactly. {"id": 1, "x": 2} gives 1, and {"id": 1, "id": 2} gives none.
    for (auto& [name, value] : root->members) {
        if (name != key)
            continue;
        if (found)
            return std::nullopt;
        found = std::move(value);
    }
    return found;
}

LinkResponse hello_route()
{
    return ok(SortedJson { { "app", "veskaro" }, { "version", APP_VERSION } });
}

asio::awaitable<LinkResponse> library_route(App& app)
{
    // The library's error text goes back as a 400 answer.
    auto games = co_await with_library(app.state.library, [](Database& db) { return with_text(list_games(db)); });
    if (!games)
        co_return failed(games.error());
    auto summaries = SortedJson::array();
    for (auto& game : *games)
        summaries.push_back(game_summary_to_json(game_summary_from_view(game_card(std::move(game)))));
    co_return ok(SortedJson { { "games", std::move(summaries) } });
}

LinkResponse show_route(App& app, std::string_view body)
{
    auto id = read_show_body(body);
    if (!id)
        return failed(EXPECTED_ID);
    // The answer is {"ok": true} whenever the body holds an id in range; the id is passed on
    // unchanged.
    show_main_window(app);
    emit_game_id(app, SHOW_GAME_EVENT, *id);
    return ok(SortedJson { { "ok", true } });
}

}

GameSummary game_summary_from_view(GameCard const& card)
{
    return { card.id, card.title, card.latest_version, card.standing };
}

SortedJson game_summary_to_json(GameSummary const& summary)
{
    // The object sorts its keys, so they come out as id, latestVersion, standing, title, whatever
    // order they are listed in here.
    return SortedJson {
        { "id", summary.id },
        { "title", summary.title },
        { "latestVersion", summary.latest_version },
        { "standing", SortedJson(standing_json(summary.standing)) },
    };
}

std::optional<std::string> read_add_body(std::string_view body)
{
    auto value = body_value(body, "url");
    if (!value || value->kind != JsonNode::Kind::String)
        return std::nullopt;
    return std::move(value->text);
}

std::optional<std::int64_t> read_show_body(std::string_view body)
{
    auto value = body_value(body, "id");
    if (!value)
        return std::nullopt;
    if (value->kind == JsonNode::Kind::Signed)
        return value->signed_value;
    // 9223372036854775807 is accepted and 9223372036854775808 gives none. Strings and other kinds
    // also give none.
    if (value->kind == JsonNode::Kind::Unsigned && value->unsigned_value <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        return static_cast<std::int64_t>(value->unsigned_value);
    return std::nullopt;
}

bool is_add_route(std::string_view path)
{
    // "/v1/add/" and "/v1/add?x" do not match, so they go to route_link_read, which answers 404.
    return path == "/v1/add";
}

asio::awaitable<LinkResponse> add_link_route(App& app, std::string body)
{
    auto url = read_add_body(body);
    if (!url)
        co_return failed(EXPECTED_URL);
    // A failing add must still be answered, and must not take the connection's task down.
    std::expected<AddResult, std::string> result = std::unexpected(std::string("internal error"));
    try {
        result = co_await app.link.options.add_by_link(app, *url);
    } catch (std::exception const& error) {
        co_return failed("internal error: " + std::string(error.what()));
    } catch (...) {
        co_return failed("internal error");
    }
    // The add's own error text is returned as a 400 answer.
    if (!result)
        co_return failed(result.error());
    co_return ok(SortedJson { { "added", result->added }, { "game", game_summary_to_json(game_summary_from_view(result->card)) } });
}

asio::awaitable<LinkResponse> route_link_read(App& app, std::string path, std::string body)
{
    // A route that throws must still be answered, and must not take the connection's task down.
    try {
        // Paths are matched exactly. run_route sends "/v1/add" elsewhere, so that path never
        // arrives here.
        if (path == "/v1/show")
            co_return show_route(app, body);
        if (path == "/v1/hello")
            co_return hello_route();
        if (path == "/v1/library")
            co_return co_await library_route(app);
        co_return link_error_response(404, "no such thing");
    } catch (std::exception const& error) {
        co_return failed("internal error: " + std::string(error.what()));
    } catch (...) {
        co_return failed("internal error");
    }
}

}
