/*
 * Provides the patterns that pull a thread id or a title part out of a thread link. It also finds
 * a thread's search entry from its title by trying queries of fewer and fewer words and matching
 * on the thread id.
 */
#include "core/f95/thread_link.hpp"

#include "core/f95/search.hpp"

#include <algorithm>
#include <array>
#include <vector>

namespace veskaro {

RE2 const& thread_id_regex()
{
    // It is compiled once on first use; static local initialisation is thread-safe. For example,
    // "threads/my-game.12345/" captures "12345", and "threads/12345" does too.
    static RE2 const regex(R"((?i)threads/(?:[^/?#]*\.)?(\d+))");
    return regex;
}

RE2 const& thread_slug_regex()
{
    // For example, "threads/my-game.12345" captures "my-game".
    static RE2 const regex(R"((?i)threads/([^/?#]+)\.\d+)");
    return regex;
}

asio::awaitable<std::expected<std::optional<FeedEntry>, F95Error>> find_thread_by_title(
    F95Client& client, std::string title, std::int64_t thread_id)
{
    std::vector<std::string> words;
    {
        // search_text joins words with single spaces, so this split never yields an empty word.
        auto const text = search_text(title);
        std::size_t start = 0;
        while (start < text.size()) {
            auto end = text.find(' ', start);
            if (end == std::string::npos)
                end = text.size();
            words.emplace_back(text.substr(start, end - start));
            start = end + 1;
        }
    }
    // The forum lists ids unsigned; the library keeps them signed. Compare the 64-bit values.
    auto const wanted = static_cast<std::uint64_t>(thread_id);

    std::vector<std::string> searched;
    // std::min clamps the fixed counts to the word total. A three-word title gives queries of 3,
    // 3, 3, 2 and 1 words; the repeats are skipped, so three searches are made.
    for (std::size_t const count : std::array<std::size_t, 5> { words.size(), 4, 3, 2, 1 }) {
        auto const k = std::min(count, words.size());
        std::string query;
        for (std::size_t i = 0; i < k; ++i) {
            if (i > 0)
                query += ' ';
            query += words[i];
        }
        if (query.empty() || std::ranges::find(searched, query) != searched.end())
            continue;
        auto entries = co_await search_forum(client, query);
        if (!entries)
            co_return std::unexpected(std::move(entries.error()));
        auto const found = std::ranges::find_if(*entries, [&](FeedEntry const& entry) { return entry.thread_id == wanted; });
        if (found != entries->end())
            co_return std::optional<FeedEntry>(std::move(*found));
        searched.push_back(std::move(query));
    }
    co_return std::optional<FeedEntry> {};
}

}
