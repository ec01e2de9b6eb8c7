/*
 * Turns a game name into search words, builds the forum's list address for them, and reads the
 * answer. search_text lower-cases the name, splits it at every code point that is not alphabetic
 * or a number, and drops stop words and repeats. search_url percent-encodes the words into a fixed
 * query. read_search_answer parses strictly, checks the status, and passes msg.data to the feed
 * entry reader. search_forum chains these around one client fetch and skips the request when no
 * words remain.
 */
#include "core/f95/search.hpp"

#include "core/text/strict_json.hpp"
#include "core/text/unicode.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>

namespace veskaro {

namespace {

bool is_alphanumeric(UChar32 code_point)
{
    // Letters, plus any number category, count as word characters; spaces, punctuation and symbols
    // split words.
    return u_hasBinaryProperty(code_point, UCHAR_ALPHABETIC) || (U_GET_GC_MASK(code_point) & U_GC_N_MASK) != 0;
}

bool is_stop_word(std::string_view word)
{
    return std::ranges::find(STOP_WORDS, word) != STOP_WORDS.end();
}

}

std::string search_text(std::string_view name)
{
    // Lower-casing first lets the stop-word and repeat checks treat "The" and "the" alike.
    auto const lower = text::to_lower(name);
    auto const* data = reinterpret_cast<std::uint8_t const*>(lower.data());
    auto const length = static_cast<std::int32_t>(lower.size());

    std::vector<std::string> kept;
    std::string word;
    auto finish_word = [&] {
        // For example, "The Game of the Year: Game 2" becomes "game year 2": "the" and "of" are
        // stop words and the second "game" is a repeat.
        if (!word.empty() && !is_stop_word(word) && std::ranges::find(kept, word) == kept.end())
            kept.push_back(word);
        word.clear();
    };
    std::int32_t offset = 0;
    while (offset < length) {
        std::int32_t const start = offset;
        UChar32 code_point = 0;
        // U8_NEXT moves `offset` past one code point. An ill-formed sequence yields a negative
        // value, which ends the word like a separator. The bytes from `start` to `offset` are
        // appended as they are, so a word keeps its UTF-8.
        U8_NEXT(data, offset, length, code_point);
        if (code_point >= 0 && is_alphanumeric(code_point))
            word.append(lower, static_cast<std::size_t>(start), static_cast<std::size_t>(offset - start));
        else
            finish_word();
    }
    // Flushes the last word when the name ends inside one.
    finish_word();

    std::string joined;
    for (auto const& kept_word : kept) {
        if (!joined.empty())
            joined += ' ';
        joined += kept_word;
    }
    return joined;
}

std::string percent_encode_query_byte(std::uint8_t byte)
{
    // These are the unreserved characters of RFC 3986, which stay as they are.
    bool const plain = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9')
        || byte == '-' || byte == '.' || byte == '_' || byte == '~';
    if (plain)
        return std::string(1, static_cast<char>(byte));
    // A space becomes %20 rather than '+'.
    if (byte == ' ')
        return "%20";
    constexpr char hex[] = "0123456789ABCDEF";
    // Any other byte becomes two upper-case hex digits; for example, 0xC3 becomes "%C3".
    return { '%', hex[byte >> 4], hex[byte & 0x0F] };
}

std::string search_url(std::string_view base, std::string_view words)
{
    std::string url(base);
    url += "/sam/latest_alpha/latest_data.php?cmd=list&cat=games&page=1&search=";
    for (char const c : words)
        url += percent_encode_query_byte(static_cast<std::uint8_t>(c));
    url += "&sort=likes&rows=30";
    return url;
}

std::expected<std::vector<FeedEntry>, F95Error> read_search_answer(std::string_view text)
{
    // Read with every member kept, so that an entry with a key written twice is refused like any
    // other bad entry. A leading byte-order mark is skipped, as it always was here: it belongs to
    // how the answer was sent, not to the answer.
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    auto reply = parse_strict_json(text);
    if (!reply)
        return std::unexpected(F95Error::unreadable("search: " + describe_json_fault(reply.error())));
    // Outside the entries a repeated key keeps its last value, as before.
    auto const* status = last_member(*reply, "status");
    // A missing status, or anything but the string "ok", counts as a refusal rather than an
    // unreadable answer.
    if (!status || status->kind != JsonNode::Kind::String || status->text != "ok")
        return std::unexpected(F95Error::unexpected("search was refused"));
    auto const* msg = last_member(*reply, "msg");
    // A missing or non-object msg, or a missing data member, means no results rather than an
    // error.
    if (!msg || !msg->is_object())
        return std::vector<FeedEntry> {};
    auto const* data = last_member(*msg, "data");
    if (!data)
        return std::vector<FeedEntry> {};
    // A data value of the wrong shape, or any bad entry, makes the whole answer unreadable.
    auto entries = deserialize_feed_entries(*data);
    if (!entries)
        return std::unexpected(F95Error::unreadable("search results: " + entries.error()));
    return std::move(*entries);
}

asio::awaitable<std::expected<std::vector<FeedEntry>, F95Error>> search_forum(
    F95Client& client, std::string query, std::shared_ptr<RequestCancel> cancel)
{
    auto const words = search_text(query);
    if (words.empty())
        co_return std::vector<FeedEntry> {};
    auto text = co_await client.fetch_text(search_url(client.base(), words), client.request_gap(), std::move(cancel));
    if (!text)
        co_return std::unexpected(std::move(text.error()));
    auto entries = read_search_answer(*text);
    // Errors about the answer itself are logged here and still returned. Fetch failures return
    // above without being logged here.
    if (!entries)
        log_unreadable_answer(entries.error());
    co_return entries;
}

}
