#pragma once

// A game as F95zone's search lists it. Search hits carry it to the page, and the page hands it
// back unchanged when the user adds a found game, so the reader is strict and the writer always
// writes every key.

#include "core/text/strict_json.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

namespace veskaro {

struct FeedEntry {
    std::uint64_t thread_id = 0;        // "threadId", also read as "thread_id"
    std::string title;                  // required
    std::string creator;                // the developer's name
    std::string version;
    std::string cover;                  // on the forum's image-preview host
    std::int64_t ts = 0;                // unix seconds of the thread's last update
    std::vector<std::uint32_t> prefixes; // prefix tag ids, in the forum's order

    bool operator==(FeedEntry const&) const = default;
};

// Reads one entry: an object (or an array read by position), with the thread id and title
// required, a duplicate field or a value of the wrong kind refused, other keys ignored (repeated
// or not). The error is the reader's description of the fault. A field's key written twice is
// refused, but only a JsonNode still shows one: a parsed nlohmann value has kept the last of them.
[[nodiscard]] std::expected<FeedEntry, std::string> deserialize_feed_entry(nlohmann::json const& value);
[[nodiscard]] std::expected<FeedEntry, std::string> deserialize_feed_entry(nlohmann::ordered_json const& value);
[[nodiscard]] std::expected<FeedEntry, std::string> deserialize_feed_entry(JsonNode const& value);

// Reads an array of entries; the first entry that fails fails the whole list.
[[nodiscard]] std::expected<std::vector<FeedEntry>, std::string> deserialize_feed_entries(nlohmann::json const& value);
[[nodiscard]] std::expected<std::vector<FeedEntry>, std::string> deserialize_feed_entries(nlohmann::ordered_json const& value);
[[nodiscard]] std::expected<std::vector<FeedEntry>, std::string> deserialize_feed_entries(JsonNode const& value);

// The entry with all seven keys: "threadId", "title", "creator", "version", "cover", "ts", "prefixes".
[[nodiscard]] nlohmann::ordered_json feed_entry_to_json(FeedEntry const& entry);

}
