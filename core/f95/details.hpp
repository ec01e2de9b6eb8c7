#pragma once

// What the library stores about a game, taken from the forum's search entry.

#include "core/f95/config.hpp"
#include "core/f95/feed_entry.hpp"
#include "core/store/game.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace veskaro {

// The first prefix id that names an engine decides; other when none does.
[[nodiscard]] Engine engine_from_prefixes(std::span<std::uint32_t const> prefixes);

// The first of the prefix ids 18, 20 and 22 decides; ongoing when none is there.
[[nodiscard]] DevStatus dev_status_from_prefixes(std::span<std::uint32_t const> prefixes);

// The UTC date "YYYY-MM-DD" (year at least four digits) of unix seconds; none below 1.
[[nodiscard]] std::optional<std::string> ymd_from_unix(std::int64_t seconds);

// The cover address with the first "https://<preview host>/" replaced by
// "https://<attachments host>/"; any other address unchanged.
[[nodiscard]] std::string full_size_cover_url(std::string_view cover, ImageHosts const& hosts = {});

// The details of the entry's game; nothing fails.
[[nodiscard]] GameDetails game_details_from_entry(FeedEntry const& entry, ImageHosts const& hosts = {});

}
