#pragma once

// Reading one browser-link request from the bytes of a connection: finding the end of the head,
// parsing it, the checks that keep every caller but Veskaro's browser extension out, and the
// body up to its declared length. Pure and free of sockets, so tests and the fuzzer drive it
// with any split of any bytes; the server only feeds it what each read brought.
//
// Kept to the standard library and the text helpers so it builds with any C++ compiler the
// fuzzer needs.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace veskaro {

inline constexpr std::uint16_t LINK_PORT = 47295;
// The most that one read takes from the connection.
inline constexpr std::size_t LINK_READ_CHUNK = 2048;
// A head still without its end past this many bytes is refused.
inline constexpr std::size_t LINK_HEAD_LIMIT = 8192;
// The largest content length accepted.
inline constexpr std::size_t LINK_BODY_LIMIT = 8192;

inline constexpr char const* ALLOWED_ORIGIN_PREFIXES[] = { "chrome-extension://", "moz-extension://", "safari-web-extension://" };

struct LinkRequest {
    std::string method; // first blank-separated word of the request line, "" when missing
    std::string path;   // second word, compared unchanged (query and trailing slash included)
    // Names lower-cased (A to Z only) and trimmed, values trimmed; a later line replaces an earlier one.
    std::map<std::string, std::string> headers;
    std::string body; // at most the content length
};

// Why a request is answered without reaching a route.
struct LinkRefusal {
    std::uint16_t status;
    std::string_view text;

    bool operator==(LinkRefusal const&) const = default;
};

// The head as the request line and its header lines. The bytes are decoded lossily first.
[[nodiscard]] LinkRequest parse_link_head(std::string_view head);

// The value of "content-length", if present.
[[nodiscard]] std::optional<std::string> content_length_header(std::map<std::string, std::string> const& headers);

// The declared length: an optional "+" and decimal digits that fit 64 bits; anything else,
// a missing header included, counts as 0.
[[nodiscard]] std::uint64_t parse_content_length(std::optional<std::string> const& value);

// The checks of Host, Origin, method, content type and length, in that order; the first that
// fails answers. None when the request may go on to its route.
[[nodiscard]] std::optional<LinkRefusal> check_link_request(LinkRequest const& request, std::uint16_t port);

// One request, fed read by read.
class LinkRequestReader {
public:
    enum class Progress : std::uint8_t {
        NeedMore, // read again and feed what came
        Refused,  // answer `refusal()`
        Complete, // route `request()`
        Dropped,  // close the connection without an answer
    };

    explicit LinkRequestReader(std::uint16_t port = LINK_PORT)
        : m_port(port)
    {
    }

    // The bytes of one read (never empty).
    Progress take(std::string_view bytes);
    // The peer closed its sending side: a request without its whole head is dropped, a body
    // shorter than declared goes on as it is.
    Progress peer_closed();

    [[nodiscard]] Progress progress() const { return m_progress; }
    [[nodiscard]] LinkRequest const& request() const { return m_request; }
    [[nodiscard]] LinkRefusal const& refusal() const { return m_refusal; }
    // The declared content length, once the head passed its checks.
    [[nodiscard]] std::uint64_t content_length() const { return m_content_length; }

private:
    Progress take_head(std::string_view bytes);
    Progress take_body(std::string_view bytes);
    Progress finish_body();
    Progress refuse(LinkRefusal refusal);

    std::uint16_t m_port;
    Progress m_progress = Progress::NeedMore;
    bool m_head_done = false;
    std::string m_head_buffer;
    std::uint64_t m_content_length = 0;
    LinkRequest m_request;
    LinkRefusal m_refusal { 0, {} };
};

}
