/*
 * Builds the version checker's queries in batches, reads each JSON answer into a map from thread
 * id to version, and asks for every batch in turn. `fetch_latest_versions` splits the ids with
 * `version_batch_queries` and sends each query through the client. It reads each answer with
 * `read_version_answer` and merges the batches into one map. The first batch that fails, in
 * transport or in reading, ends the whole call with that error.
 */
#include "core/f95/version_checker.hpp"

#include "core/f95/parse_json.hpp"
#include "core/text/unicode.hpp"

#include <algorithm>
#include <limits>
#include <optional>

namespace veskaro {

namespace {

F95Error unreadable(std::string const& why)
{
    return F95Error::unreadable("version answer: " + why);
}

// A thread id key: digits only after at most one "+", fitting in 64 bits unsigned.
std::optional<std::uint64_t> parse_thread_key(std::string_view key)
{
    // Only one leading "+" is dropped: "++5" fails on the second "+", and "+" alone leaves an
    // empty key, which the next check rejects.
    if (key.starts_with('+'))
        key.remove_prefix(1);
    if (key.empty())
        return std::nullopt;
    std::uint64_t value = 0;
    constexpr auto max = std::numeric_limits<std::uint64_t>::max();
    for (char const c : key) {
        if (c < '0' || c > '9')
            return std::nullopt;
        auto const digit = static_cast<std::uint64_t>(c - '0');
        // Rejects before `value * 10 + digit` could pass the maximum. With value
        // 1844674407370955161, (max - 5) / 10 equals value, so digit 5 is accepted and gives
        // exactly the maximum. Digit 6 gives (max - 6) / 10 = 1844674407370955160, which is below
        // value, so it is rejected.
        if (value > (max - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

}

std::vector<std::string> version_batch_queries(std::span<std::int64_t const> ids)
{
    std::vector<std::string> queries;
    // Each batch takes up to VERSION_BATCH_SIZE ids and the last takes the rest: 250 ids give
    // batches of 100, 100 and 50. No ids give no queries, so the fetch sends nothing and answers
    // an empty map.
    for (std::size_t start = 0; start < ids.size(); start += VERSION_BATCH_SIZE) {
        std::string query = "threads=";
        auto const batch = ids.subspan(start, std::min(VERSION_BATCH_SIZE, ids.size() - start));
        for (std::size_t i = 0; i < batch.size(); ++i) {
            if (i > 0)
                query += ',';
            query += std::to_string(batch[i]);
        }
        queries.push_back(std::move(query));
    }
    return queries;
}

std::expected<LatestVersions, F95Error> read_version_answer(std::string_view text)
{
    auto answer = parse_json(text);
    if (!answer)
        return std::unexpected(unreadable(answer.error()));
    // `member` hands back this null value when the answer is no object or lacks the key, so a
    // missing member and a wrong-typed one fail the checks below alike.
    nlohmann::json const none;
    auto member = [&](char const* key) -> nlohmann::json const& {
        if (!answer->is_object())
            return none;
        auto const found = answer->find(key);
        return found == answer->end() ? none : *found;
    };
    auto const& status = member("status");
    auto const& msg = member("msg");

    // Any status other than the text "ok" is a refusal, and `msg` then carries its reason instead
    // of the versions.
    if (!status.is_string() || status.get_ref<std::string const&>() != "ok") {
        auto const reason = msg.is_string() ? msg.get<std::string>() : std::string("no message");
        // These two refusals mean there is nothing to report, so they answer an empty map rather
        // than an error.
        if (reason == "Thread not found" || reason == "Missing threads data")
            return LatestVersions {};
        return std::unexpected(F95Error::unexpected("F95zone refused the version check: " + reason));
    }
    if (!msg.is_object())
        return std::unexpected(unreadable("msg is not an object"));

    LatestVersions versions;
    for (auto const& [key, value] : msg.items()) {
        auto const id = parse_thread_key(key);
        // One unreadable key fails the whole answer, while an unusable value only drops its own
        // thread.
        if (!id)
            return std::unexpected(unreadable("thread id " + key + " is not a number"));
        if (!value.is_string())
            continue;
        auto const& version = value.get_ref<std::string const&>();
        if (version == "Unknown" || text::trim_white_space(version).empty())
            continue;
        // The library keeps ids signed; the same 64 bits either way.
        versions[static_cast<std::int64_t>(*id)] = version;
    }
    return versions;
}

asio::awaitable<std::expected<LatestVersions, F95Error>> fetch_latest_versions(F95Client& client, std::vector<std::int64_t> ids)
{
    auto const queries = version_batch_queries(ids);
    LatestVersions versions;
    for (auto const& query : queries) {
        auto text = co_await client.fetch_text(client.base() + "/sam/checker.php?" + query, client.request_gap());
        if (!text)
            co_return std::unexpected(std::move(text.error()));
        auto batch = read_version_answer(*text);
        if (!batch) {
            // Only a reading failure is logged here; a failure from `fetch_text` is passed on as
            // it came.
            log_unreadable_answer(batch.error());
            co_return std::unexpected(std::move(batch.error()));
        }
        // If an id comes back in two batches, the later batch's version wins.
        for (auto& [id, version] : *batch)
            versions[id] = std::move(version);
    }
    co_return versions;
}

}
