/*
 * Downloads a cover image through the throttled client and picks a file extension for it.
 * `is_fetchable_cover_url` gates the address, `fetch_throttled` downloads within `cover_limit`,
 * `content_type_text` reads the answer's Content-Type, and `cover_extension` maps it through the
 * ordered `EXTENSIONS` table. A matching type yields a `Cover` with the body unchanged.
 */
#include "core/f95/cover.hpp"

#include <algorithm>
#include <array>
#include <utility>

namespace veskaro {

namespace {

struct ExtensionRow {
    std::string_view substring;
    std::string_view extension;
};

// Checked in this order: "image/apng" holds "png" and is kept as a png.
constexpr std::array<ExtensionRow, 6> EXTENSIONS { {
    { "avif", "avif" },
    { "webp", "webp" },
    { "png", "png" },
    { "gif", "gif" },
    { "jpeg", "jpg" },
    { "jpg", "jpg" },
} };

// Only tab and printable ASCII from 0x20 to 0x7E are accepted.
bool is_header_byte(char c)
{
    auto const byte = static_cast<unsigned char>(c);
    return byte == '\t' || (byte >= 0x20 && byte <= 0x7E);
}

}

// The match is a case-sensitive substring search: "image/jpeg; charset=x" gives "jpg", while
// "IMAGE/PNG" gives none.
std::optional<std::string_view> cover_extension(std::string_view content_type)
{
    for (auto const& row : EXTENSIONS) {
        if (content_type.find(row.substring) != std::string_view::npos)
            return row.extension;
    }
    return std::nullopt;
}

std::string_view content_type_text(Fetched const& answer)
{
    auto const field = answer.header("Content-Type");
    // A field with control or non-ASCII bytes is treated as absent, so the error text built from
    // it below holds only printable characters.
    if (!field || !std::ranges::all_of(*field, is_header_byte))
        return {};
    return *field;
}

bool is_fetchable_cover_url(F95Config const& config, std::string_view url)
{
    if (url.starts_with("https://"))
        return true;
    // Only the loopback forum of a test run may serve covers over plain http, from its own origin.
    return config.allow_http && url.starts_with(config.base + "/");
}

asio::awaitable<std::expected<Cover, F95Error>> fetch_cover(F95Client& client, std::string url)
{
    if (!is_fetchable_cover_url(client.config(), url))
        co_return std::unexpected(F95Error::unexpected("not an https address"));
    // Passing `cover_limit` as the body limit makes an oversized image fail as `Unexpected`
    // "answer larger than 16 MiB" under the default settings.
    auto fetched = co_await client.fetch_throttled(std::move(url), client.request_gap(), client.config().cover_limit);
    if (!fetched)
        co_return std::unexpected(std::move(fetched.error()));
    auto const content_type = content_type_text(*fetched);
    auto const extension = cover_extension(content_type);
    if (!extension)
        co_return std::unexpected(F95Error::unexpected("not an image (" + std::string(content_type) + ")"));
    co_return Cover { std::move(fetched->body), std::string(*extension) };
}

}
