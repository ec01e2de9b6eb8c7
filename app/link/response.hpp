#pragma once

// One browser-link answer and its bytes on the wire. Every answer is one JSON object written
// compactly with the keys of each object, nested ones included, in ascending byte order; so the
// body is a SortedJson, not the ordered `Json` the page's answers use.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <string_view>

namespace veskaro {

// JSON whose objects keep their keys sorted by byte, whatever order they were set in.
using SortedJson = nlohmann::json;

struct LinkResponse {
    std::uint16_t status = 200;
    SortedJson body = SortedJson::object();
};

// The status with the body {"error": text}.
[[nodiscard]] LinkResponse link_error_response(std::uint16_t status, std::string_view text);

// The reason phrase of one of the server's status codes.
[[nodiscard]] std::string_view link_reason_phrase(std::uint16_t status);

// The body as compact JSON text; text that is not valid UTF-8 is replaced, never thrown on.
[[nodiscard]] std::string link_body_text(LinkResponse const& response);

// The status line and header lines, ending with the blank line, for a body of that length.
[[nodiscard]] std::string link_response_head(std::uint16_t status, std::size_t body_length);

}
