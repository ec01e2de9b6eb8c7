#include "platform/route.hpp"

#include <base/ascii.hpp>

#include <algorithm>
#include <array>
#include <utility>

namespace veskaro::platform {

namespace {

int hex_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool is_unreserved(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.' || c == '!'
        || c == '~' || c == '*' || c == '\'' || c == '(' || c == ')';
}

constexpr std::array<std::pair<std::string_view, std::string_view>, 20> mime_types { {
    { "html", "text/html; charset=utf-8" },
    { "htm", "text/html; charset=utf-8" },
    { "js", "text/javascript; charset=utf-8" },
    { "mjs", "text/javascript; charset=utf-8" },
    { "css", "text/css; charset=utf-8" },
    { "json", "application/json" },
    { "map", "application/json" },
    { "txt", "text/plain; charset=utf-8" },
    { "svg", "image/svg+xml" },
    { "png", "image/png" },
    { "jpg", "image/jpeg" },
    { "jpeg", "image/jpeg" },
    { "gif", "image/gif" },
    { "webp", "image/webp" },
    { "avif", "image/avif" },
    { "ico", "image/x-icon" },
    { "bmp", "image/bmp" },
    { "woff2", "font/woff2" },
    { "woff", "font/woff" },
    { "ttf", "font/ttf" },
} };

}

std::optional<std::string> percent_decode(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c != '%') {
            out.push_back(c);
            continue;
        }
        // An escape needs two more characters: for "%4" at the end, i + 2 equals the size and the
        // whole text is refused.
        if (i + 2 >= text.size())
            return std::nullopt;
        int high = hex_value(text[i + 1]);
        int low = hex_value(text[i + 2]);
        if (high < 0 || low < 0)
            return std::nullopt;
        // Example: "%2F" gives 2 * 16 + 15 = 47, a slash, and the loop then skips both digits.
        char decoded = static_cast<char>(high * 16 + low);
        if (decoded == '\0')
            return std::nullopt;
        out.push_back(decoded);
        i += 2;
    }
    return out;
}

std::string percent_encode(std::string_view text)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (is_unreserved(c)) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            // The high and low four bits each pick one digit, so a space (32) becomes "%20".
            out.push_back(digits[c >> 4]);
            out.push_back(digits[c & 15]);
        }
    }
    return out;
}

std::string_view mime_type(std::string_view path)
{
    // The extension comes from the last path segment only, so a dot in a folder name such as
    // "/v1.2/readme" never counts; "/Cover.PNG" gives image/png.
    auto slash = path.rfind('/');
    auto name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    auto dot = name.rfind('.');
    if (dot == std::string_view::npos)
        return "application/octet-stream";
    auto const extension = ascii_lowercase(name.substr(dot + 1));
    for (auto const& [known, type] : mime_types)
        if (known == extension)
            return type;
    return "application/octet-stream";
}

std::optional<std::string> page_path(std::string_view uri)
{
    constexpr std::string_view prefix = "veskaro://app";
    if (!uri.starts_with(prefix))
        return std::nullopt;
    auto rest = uri.substr(prefix.size());
    // An address that ends right after the host, or goes on with "?" or "#", is still this host.
    if (!rest.empty() && rest.front() != '/' && rest.front() != '?' && rest.front() != '#')
        return std::nullopt; // another host that starts with "app", such as "apple"
    auto end = rest.find_first_of("?#");
    auto path = std::string(rest.substr(0, end));
    if (path.empty())
        path = "/";
    return path;
}

std::string content_security_policy(std::vector<std::string> const& image_hosts)
{
    // Each host adds an HTTPS source to img-src only; every other kind of load stays on the page's
    // own origin.
    std::string images = "img-src 'self' data:";
    for (auto const& host : image_hosts)
        images += " https://" + host;
    return "default-src 'self'; style-src 'self' 'unsafe-inline'; font-src 'self'; " + images + "; connect-src 'self'";
}

}
