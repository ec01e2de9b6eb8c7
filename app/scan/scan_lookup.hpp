#pragma once

// Looking one found game folder up on the forum: the queries tried for its search names, a
// per-scan cache of answers, and the choice of the hit (an exact key match anywhere in the
// answers beats the first prefix match).

#include <core/f95/error.hpp>
#include <core/f95/feed_entry.hpp>

#include <asio/awaitable.hpp>

#include <cstddef>
#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace veskaro {

// At most this many queries are tried for one game folder.
inline constexpr std::size_t MAX_QUERIES_PER_FOLDER = 3;

struct ScanQueries {
    // The full search texts first, then the shorter ones, each text once.
    std::vector<std::string> queries;
    // How many of `queries` are full search texts.
    std::size_t full_count = 0;
};

// The queries for a folder's search names, in order.
[[nodiscard]] ScanQueries scan_queries(std::vector<std::string> const& names);

struct ScanMatch {
    FeedEntry entry;
    bool sure = false; // the title's key equals a search name's key
};

// A look-up that ended early: the forum's error, or a stop that came while the forum was asked.
struct LookUpStopped {
    bool operator==(LookUpStopped const&) const = default;
};
using LookUpFailure = std::variant<F95Error, LookUpStopped>;

using ForumSearch = std::function<asio::awaitable<std::expected<std::vector<FeedEntry>, LookUpFailure>>(std::string query)>;

// The forum's answers of one scan, by exact query text; only successful answers are kept, so
// several folders of one game cost one request per distinct query.
class SearchCache {
public:
    explicit SearchCache(ForumSearch search)
        : m_search(std::move(search))
    {
    }

    [[nodiscard]] asio::awaitable<std::expected<std::vector<FeedEntry> const*, LookUpFailure>> results(std::string query);

private:
    ForumSearch m_search;
    std::map<std::string, std::vector<FeedEntry>> m_answers;
};

// The chosen result for one of a forum answer's search names, or none: the first exact key match
// wins at once; otherwise the first prefix match is a candidate.
[[nodiscard]] std::optional<ScanMatch> match_results(std::vector<std::string> const& names, std::vector<FeedEntry> const& results);

// Looks a folder up under its search names; none when nothing matched; the forum's failure or a
// stop ends the look-up.
[[nodiscard]] asio::awaitable<std::expected<std::optional<ScanMatch>, LookUpFailure>> look_up_folder(std::vector<std::string> names,
    SearchCache& cache);

}
