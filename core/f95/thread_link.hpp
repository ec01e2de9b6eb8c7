#pragma once

// Thread links, and finding a thread's search entry by its title.

#include "core/f95/client.hpp"
#include "core/f95/feed_entry.hpp"

#include <re2/re2.h>

#include <asio/awaitable.hpp>

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

namespace veskaro {

// "(?i)threads/(?:[^/?#]*\.)?(\d+)": the first capture is the thread id of a thread link.
[[nodiscard]] RE2 const& thread_id_regex();
// "(?i)threads/([^/?#]+)\.\d+": the first capture is the link's title part.
[[nodiscard]] RE2 const& thread_slug_regex();

// Searches the title's search words, then its first 4, 3, 2 and 1 words (never one query twice),
// until an answer lists the wanted thread; none when no search did. The first failed search ends
// the lookup with its error.
[[nodiscard]] asio::awaitable<std::expected<std::optional<FeedEntry>, F95Error>> find_thread_by_title(
    F95Client& client, std::string title, std::int64_t thread_id);

}
