/*
 * Builds the bytes of one browser-link answer: link_body_text writes the body as compact JSON, and
 * link_response_head puts the status line and fixed headers, with the body's byte length, in front
 * of it.
 */
#include "app/link/response.hpp"


namespace veskaro {

LinkResponse link_error_response(std::uint16_t status, std::string_view text)
{
    return { status, SortedJson { { "error", text } } };
}

std::string_view link_reason_phrase(std::uint16_t status)
{
    switch (status) {
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 413:
        return "Payload Too Large";
    case 431:
        return "Request Header Fields Too Large";
    default:
        // Any other status keeps its number and gets this phrase.
        return "Internal Server Error";
    }
}

std::string link_body_text(LinkResponse const& response)
{
    return response.body.dump(-1, ' ', false, SortedJson::error_handler_t::replace);
}

std::string link_response_head(std::uint16_t status, std::size_t body_length)
{
    return "HTTP/1.1 " + std::to_string(status) + " " + std::string(link_reason_phrase(status)) + "\r\nContent-Type: application/json\r\nContent-Length: "
        + std::to_string(body_length) + "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n";
}

}
