/*
 * Checks command arguments and found forum entries against length limits per key, and returns the
 * sentence for the user when a text is too long. Each table gives a key its maximum, whether that
 * counts bytes or UTF-8 code points, and its refusal. too_long finds the key in the given table
 * and measures the text. A key that is in no table has no limit.
 */
#include "app/text_limits.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <utility>

namespace veskaro {

namespace {

enum class Unit : bool { Bytes, Characters };

struct TextLimit {
    std::string_view key;
    // Inclusive: a text of exactly `most` units passes.
    std::size_t most;
    Unit unit;
    std::string_view refusal;
};

// Forum thread titles hold at most 150 characters, and a game's title, developer and version are
// parts of one; paths follow Linux's PATH_MAX and a backup's name its NAME_MAX.
constexpr std::size_t FORUM_TITLE_CHARACTERS = 150;
constexpr std::size_t ADDRESS_CHARACTERS = 2048;

// find takes the first entry with a key, so each key appears once per table. "version" sits in
// both tables with the same limit.
constexpr std::array argument_limits {
    TextLimit { "notes", MAX_NOTES_BYTES, Unit::Bytes, "Notes can be at most 1 MB." },
    TextLimit { "version", FORUM_TITLE_CHARACTERS, Unit::Characters, "Versions can be at most 150 characters." },
    TextLimit { "query", FORUM_TITLE_CHARACTERS, Unit::Characters, "Searches can be at most 150 characters." },
    TextLimit { "input", ADDRESS_CHARACTERS, Unit::Characters, "A thread address can be at most 2048 characters." },
    TextLimit { "path", 4096, Unit::Bytes, "Paths can be at most 4096 bytes." },
    TextLimit { "folder", 4096, Unit::Bytes, "Paths can be at most 4096 bytes." },
    TextLimit { "backupId", 255, Unit::Bytes, "Backup names can be at most 255 bytes." },
};

constexpr std::array entry_limits {
    TextLimit { "title", FORUM_TITLE_CHARACTERS, Unit::Characters, "Titles can be at most 150 characters." },
    TextLimit { "creator", FORUM_TITLE_CHARACTERS, Unit::Characters, "Developer names can be at most 150 characters." },
    TextLimit { "version", FORUM_TITLE_CHARACTERS, Unit::Characters, "Versions can be at most 150 characters." },
    TextLimit { "cover", ADDRESS_CHARACTERS, Unit::Characters, "Cover addresses can be at most 2048 characters." },
};

// Code points of UTF-8 text: every byte but the continuation bytes.
std::size_t characters(std::string_view text)
{
    // For "é" (bytes C3 A9), A9 masked with C0 gives 80, a continuation byte, so the count is 1.
    // The text is not checked for valid UTF-8.
    return static_cast<std::size_t>(std::ranges::count_if(text, [](char byte) { return (static_cast<unsigned char>(byte) & 0xC0) != 0x80; }));
}

template<std::size_t N>
std::optional<std::string> too_long(std::array<TextLimit, N> const& limits, std::string_view key, std::string_view text)
{
    auto const limit = std::ranges::find(limits, key, &TextLimit::key);
    // A 160-byte title of 80 two-byte characters passes this step since 160 > 150, and then passes
    // the character count of 80.
    if (limit == limits.end() || text.size() <= limit->most)
        return std::nullopt;
    // Bytes are never fewer than characters, so only a long text is counted.
    if (limit->unit == Unit::Characters && characters(text) <= limit->most)
        return std::nullopt;
    return std::string(limit->refusal);
}

}

std::optional<std::string> text_argument_too_long(std::string_view key, std::string_view text)
{
    return too_long(argument_limits, key, text);
}

std::optional<std::string> feed_entry_too_long(FeedEntry const& entry)
{
    // The order is title, creator, version, cover, and the first refusal wins, so a long title is
    // reported even when the cover is too long as well.
    std::array<std::pair<std::string_view, std::string_view>, 4> const texts { {
        { "title", entry.title },
        { "creator", entry.creator },
        { "version", entry.version },
        { "cover", entry.cover },
    } };
    for (auto const& [key, text] : texts) {
        if (auto refusal = too_long(entry_limits, key, text))
            return refusal;
    }
    return std::nullopt;
}

}
