#pragma once

// Downloading a game's cover image, with the file extension its content type calls for.

#include "core/f95/client.hpp"

#include <asio/awaitable.hpp>

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace veskaro {

struct Cover {
    std::string bytes;     // the answer's body, byte for byte
    std::string extension; // "avif", "webp", "png", "gif" or "jpg"
};

// The extension for a content-type text: the first of "avif", "webp", "png", "gif", "jpeg" and
// "jpg" found anywhere in it (letter case counts) decides; none when no row matches.
[[nodiscard]] std::optional<std::string_view> cover_extension(std::string_view content_type);

// The first Content-Type field of the answer when every byte of it is visible ASCII or a tab;
// the empty text otherwise or when there is none.
[[nodiscard]] std::string_view content_type_text(Fetched const& answer);

// Whether the client may download a cover from the address: any https address, and plain http
// only below the forum's own loopback address when the client allows http (a test forum).
[[nodiscard]] bool is_fetchable_cover_url(F95Config const& config, std::string_view url);

// One throttled download of the cover, at most the configured cover size. An address the client
// may not fetch, an answer too large and one that is not an image fail with `Unexpected`
// ("not an image ({})" with the content-type text for the last).
[[nodiscard]] asio::awaitable<std::expected<Cover, F95Error>> fetch_cover(F95Client& client, std::string url);

}
