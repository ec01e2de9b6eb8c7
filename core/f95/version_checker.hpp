#pragma once

// F95zone's version checker: the latest version of many threads, asked in batches.

#include "core/f95/client.hpp"

#include <asio/awaitable.hpp>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace veskaro {

inline constexpr std::size_t VERSION_BATCH_SIZE = 100;

// Thread id → version text as the checker gave it (untrimmed), ascending by id.
using LatestVersions = std::map<std::int64_t, std::string>;

// The query of each batch, "threads=" and its ids joined by ",", in the order given.
[[nodiscard]] std::vector<std::string> version_batch_queries(std::span<std::int64_t const> ids);

// The versions one checker answer gives. "Unknown", blank and non-text versions are left out;
// the refusals "Thread not found" and "Missing threads data" give no versions and no error.
[[nodiscard]] std::expected<LatestVersions, F95Error> read_version_answer(std::string_view text);

// Asks the checker for every id, one batch after the other. Any failed batch fails the whole
// operation and nothing of the earlier batches is answered. This reads and writes nothing else:
// the caller stores what it answers.
[[nodiscard]] asio::awaitable<std::expected<LatestVersions, F95Error>> fetch_latest_versions(
    F95Client& client, std::vector<std::int64_t> ids);

}
