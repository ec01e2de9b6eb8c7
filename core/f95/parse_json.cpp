#include "core/f95/parse_json.hpp"

namespace veskaro {

std::expected<nlohmann::json, std::string> parse_json(std::string_view text)
{
    // JSON never holds a zero byte unescaped, and nlohmann would take one for the end of its input,
    // reading "{...}" followed by a zero byte and anything at all as good JSON.
    if (text.find('\0') != std::string_view::npos)
        return std::unexpected(std::string("zero byte"));
    try {
        return nlohmann::json::parse(text);
    } catch (nlohmann::json::exception const& error) {
        // Drop the "[json.exception.parse_error.101] " tag; the rest reads as a sentence.
        std::string_view message = error.what();
        if (message.starts_with('[')) {
            if (auto const end = message.find("] "); end != std::string_view::npos)
                message.remove_prefix(end + 2);
        }
        return std::unexpected(std::string(message));
    }
}

}
