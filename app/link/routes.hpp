#pragma once

// The four routes of the browser link, for requests that passed the server's checks:
// "/v1/hello" (who answers), "/v1/library" (every game's standing), "/v1/add" (a thread by its
// link) and "/v1/show" (bring a game into view).

#include "app/app.hpp"
#include "app/link/response.hpp"

#include <core/store/card.hpp>

#include <asio/awaitable.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace veskaro {

// One game as the extension sees it.
struct GameSummary {
    std::int64_t id = 0;
    std::string title;
    std::string latest_version;
    Standing standing;
};

[[nodiscard]] GameSummary game_summary_from_view(GameCard const& card);

// {"id","latestVersion","standing","title"}; the standing as the page gets it.
[[nodiscard]] SortedJson game_summary_to_json(GameSummary const& summary);

// The `url` of {"url": text}, or of [text]; none for anything else.
[[nodiscard]] std::optional<std::string> read_add_body(std::string_view body);

// The `id` of {"id": integer}, or of [integer], in the signed 64-bit range; none for anything else.
[[nodiscard]] std::optional<std::int64_t> read_show_body(std::string_view body);

// Whether `path` names the route that adds a thread. Adding may wait on the forum for long, so
// it runs on a path of its own (`add_link_route`); every other path is answered by
// `route_link_read`, which never waits on the forum.
[[nodiscard]] bool is_add_route(std::string_view path);

// "/v1/add": awaits the add-by-link operation.
[[nodiscard]] asio::awaitable<LinkResponse> add_link_route(App& app, std::string body);

// The answer of the route that `path` names exactly ("/v1/hello", "/v1/library", "/v1/show"), or
// 404 "no such thing". "/v1/library" awaits the library lock, which an import may hold for long.
[[nodiscard]] asio::awaitable<LinkResponse> route_link_read(App& app, std::string path, std::string body);

}
