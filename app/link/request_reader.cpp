/*
 * Turns the bytes of one connection into a LinkRequest in two stages: take_head collects bytes
 * until the blank line that ends the head, parse_link_head and check_link_request then decide
 * whether the request may go on, and take_body collects the body up to the declared length. Once
 * progress leaves NeedMore it stays there, and later calls to take or peer_closed return it
 * unchanged. Between calls the reader keeps only the head buffer, the parsed request, the declared
 * length and the refusal.
 */
#include "app/link/request_reader.hpp"

#include <base/ascii.hpp>

#include <core/text/unicode.hpp>

#include <algorithm>
#include <charconv>
#include <utility>

namespace veskaro {

namespace {

constexpr std::string_view HEAD_END = "\r\n\r\n";
constexpr std::string_view LINE_END = "\r\n";

// The texts are string literals, so the string_view in each LinkRefusal stays valid for as long as
// the program runs.
constexpr LinkRefusal HEAD_TOO_LARGE { 431, "headers too large" };
constexpr LinkRefusal WRONG_HOST { 403, "wrong host" };
constexpr LinkRefusal WRONG_ORIGIN { 403, "only Veskaro's browser extension can use this" };
constexpr LinkRefusal WRONG_METHOD { 403, "POST only" };
constexpr LinkRefusal WRONG_TYPE { 403, "JSON only" };
constexpr LinkRefusal BODY_TOO_LARGE { 413, "request too large" };

// The value of the header, if present.
std::optional<std::string_view> header(LinkRequest const& request, std::string const& name)
{
    auto found = request.headers.find(name);
    if (found == request.headers.end())
        return std::nullopt;
    return found->second;
}

bool host_is_loopback(std::string_view host, std::uint16_t port)
{
    auto const port_text = ":" + std::to_string(port);
    return host == "127.0.0.1" + port_text || host == "localhost" + port_text;
}

bool origin_is_extension(std::string_view origin)
{
    return std::ranges::any_of(ALLOWED_ORIGIN_PREFIXES, [origin](std::string_view prefix) { return origin.starts_with(prefix); });
}

}

LinkRequest parse_link_head(std::string_view head)
{
    LinkRequest request;
    // `rest` views this owned copy, so every view taken from it is turned into a std::string
    // before the request keeps it.
    auto const text = text::lossy_utf8(head);
    std::string_view rest = text;
    bool first = true;
    while (true) {
        auto const end = rest.find(LINE_END);
        auto const line = rest.substr(0, end);
        if (first) {
            // Split at single blanks: two blanks in a row make an empty word.
            auto const method_end = line.find(' ');
            request.method = std::string(line.substr(0, method_end));
            if (method_end != std::string_view::npos) {
                auto const after = line.substr(method_end + 1);
                request.path = std::string(after.substr(0, after.find(' ')));
            }
            first = false;
        } else if (auto const colon = line.find(':'); colon != std::string_view::npos) {
            auto name = ascii_lowercase(text::trim_white_space(line.substr(0, colon)));
            request.headers.insert_or_assign(std::move(name), text::trim_white_space(line.substr(colon + 1)));
        }
        if (end == std::string_view::npos)
            break;
        rest.remove_prefix(end + LINE_END.size());
    }
    return request;
}

std::optional<std::string> content_length_header(std::map<std::string, std::string> const& headers)
{
    auto found = headers.find("content-length");
    if (found == headers.end())
        return std::nullopt;
    return found->second;
}

// "+12" gives 12. "-1", "1 2", "" and "+" give 0, and so does a number too big for 64 bits,
// because from_chars then reports an error.
std::uint64_t parse_content_length(std::optional<std::string> const& value)
{
    if (!value)
        return 0;
    std::string_view digits = *value;
    if (digits.starts_with('+'))
        digits.remove_prefix(1);
    if (digits.empty() || !std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; }))
        return 0;
    std::uint64_t length = 0;
    auto const [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), length);
    if (error != std::errc() || end != digits.data() + digits.size())
        return 0;
    return length;
}

// A request with no Origin header passes the Origin check; only an Origin that is present and not
// an extension is refused.
std::optional<LinkRefusal> check_link_request(LinkRequest const& request, std::uint16_t port)
{
    auto const host = header(request, "host");
    if (!host || !host_is_loopback(*host, port))
        return WRONG_HOST;
    if (auto const origin = header(request, "origin"); origin && !origin_is_extension(*origin))
        return WRONG_ORIGIN;
    if (request.method != "POST")
        return WRONG_METHOD;
    // Matching the prefix lets "application/json; charset=utf-8" through. The match is
    // case-sensitive.
    if (auto const type = header(request, "content-type"); !type || !type->starts_with("application/json"))
        return WRONG_TYPE;
    if (parse_content_length(content_length_header(request.headers)) > LINK_BODY_LIMIT)
        return BODY_TOO_LARGE;
    return std::nullopt;
}

// Once the head is done, every later read goes straight to the body.
LinkRequestReader::Progress LinkRequestReader::take(std::string_view bytes)
{
    if (m_progress != Progress::NeedMore)
        return m_progress;
    return m_head_done ? take_body(bytes) : take_head(bytes);
}

LinkRequestReader::Progress LinkRequestReader::peer_closed()
{
    if (m_progress != Progress::NeedMore)
        return m_progress;
    if (!m_head_done)
        return m_progress = Progress::Dropped;
    return finish_body();
}

LinkRequestReader::Progress LinkRequestReader::take_head(std::string_view bytes)
{
    // Only the bytes that arrived, and the three before them, can hold a terminator not seen yet.
    auto const searched_from = m_head_buffer.size() < HEAD_END.size() ? 0 : m_head_buffer.size() - (HEAD_END.size() - 1);
    // Example: with 10 bytes already buffered, the search starts at index 7, so a "\r\n" ending
    // one read and a "\r\n" opening the next are still found together.
    m_head_buffer.append(bytes);
    auto const end = m_head_buffer.find(HEAD_END, searched_from);
    if (end == std::string::npos) {
        // A terminator in the read that carries the head past the limit still counts: the check
        // comes after the search.
        if (m_head_buffer.size() > LINK_HEAD_LIMIT)
            return refuse(HEAD_TOO_LARGE);
        return Progress::NeedMore;
    }

    m_request = parse_link_head(std::string_view(m_head_buffer).substr(0, end));
    if (auto refusal = check_link_request(m_request, m_port))
        return refuse(*refusal);
    m_head_done = true;
    m_content_length = parse_content_length(content_length_header(m_request.headers));
    // The exchange empties the member buffer, so the bytes after the terminator must be taken from
    // the local copy. They become the first bytes of the body.
    auto const buffer = std::exchange(m_head_buffer, {});
    return take_body(std::string_view(buffer).substr(end + HEAD_END.size()));
}

LinkRequestReader::Progress LinkRequestReader::take_body(std::string_view bytes)
{
    // The body never grows past the declared length, so this subtraction cannot wrap. Example:
    // with a length of 10 and 4 bytes held, a read of 8 bytes appends 6 and completes the request;
    // the other 2 are dropped. A length of 0 completes at once.
    auto const wanted = m_content_length - m_request.body.size();
    m_request.body.append(bytes.substr(0, static_cast<std::size_t>(std::min<std::uint64_t>(wanted, bytes.size()))));
    if (m_request.body.size() < m_content_length)
        return Progress::NeedMore;
    return finish_body();
}

LinkRequestReader::Progress LinkRequestReader::finish_body()
{
    return m_progress = Progress::Complete;
}

LinkRequestReader::Progress LinkRequestReader::refuse(LinkRefusal refusal)
{
    m_refusal = refusal;
    m_head_buffer = {};
    return m_progress = Progress::Refused;
}

}
