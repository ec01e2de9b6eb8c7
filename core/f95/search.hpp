#pragma once

// Searching F95zone's game list by name.

#include "core/f95/client.hpp"
#include "core/f95/feed_entry.hpp"

#include <asio/awaitable.hpp>

#include <array>
#include <cstdint>
#include <memory>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace veskaro {

// English words that only add noise to a search, compared with whole lower-case words.
inline constexpr std::array<std::string_view, 33> STOP_WORDS {
    "a", "an", "and", "are", "as", "at", "be", "but", "by", "for", "if", "in", "into", "is", "it", "no", "not",
    "of", "on", "or", "such", "that", "the", "their", "then", "there", "these", "they", "this", "to", "was",
    "will", "with",
};

// The search words of a name: lower-cased runs of letters and numbers, stop words and repeated
// words dropped, joined by single spaces (possibly empty).
[[nodiscard]] std::string search_text(std::string_view name);

// How one byte of the search words is written in the query of a search address.
[[nodiscard]] std::string percent_encode_query_byte(std::uint8_t byte);

// The forum's search address for some search words, already cleaned by `search_text`.
[[nodiscard]] std::string search_url(std::string_view base, std::string_view words);

// The forum's first page of at most 30 games matching the name, most liked first. A name without
// search words answers an empty list without a request. A caller that stops waiting for the
// answer cancels the request through `cancel`.
[[nodiscard]] asio::awaitable<std::expected<std::vector<FeedEntry>, F95Error>> search_forum(
    F95Client& client, std::string query, std::shared_ptr<RequestCancel> cancel = nullptr);

// Reads a search answer's text into its entries.
[[nodiscard]] std::expected<std::vector<FeedEntry>, F95Error> read_search_answer(std::string_view text);

}
