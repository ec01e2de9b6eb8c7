// Drives the browser link's request reader with any bytes, cut into reads of any size, and checks
// what it must never break: a refused request has one of the refusal codes, an accepted one passed
// every check and carries at most its declared length, and neither head nor body outgrows its limit.
//   link_request_fuzz [corpus folders...]   (libFuzzer's options apply)

#include "app/link/request_reader.hpp"

#include <cstdint>
#include <cstdlib>
#include <string_view>

using veskaro::LinkRequestReader;
using Progress = LinkRequestReader::Progress;

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

}

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    if (size == 0)
        return 0;
    // The first byte chooses how the rest is cut into reads, as a peer's packets would cut it.
    std::size_t const piece = 1 + (data[0] * 37u) % veskaro::LINK_READ_CHUNK;
    std::string_view const bytes(reinterpret_cast<char const*>(data + 1), size - 1);

    LinkRequestReader reader(veskaro::LINK_PORT);
    std::size_t fed = 0;
    while (fed < bytes.size() && reader.progress() == Progress::NeedMore) {
        auto const part = bytes.substr(fed, piece);
        reader.take(part);
        fed += part.size();
    }
    if (reader.progress() == Progress::NeedMore)
        reader.peer_closed();

    switch (reader.progress()) {
    case Progress::Complete: {
        auto const& request = reader.request();
        require(!veskaro::check_link_request(request, veskaro::LINK_PORT).has_value());
        require(reader.content_length() <= veskaro::LINK_BODY_LIMIT);
        require(request.body.size() <= reader.content_length());
        for (auto const& [name, value] : request.headers) {
            for (char c : name)
                require(c < 'A' || c > 'Z');
        }
        break;
    }
    case Progress::Refused: {
        auto const status = reader.refusal().status;
        require(status == 403 || status == 413 || status == 431);
        require(!reader.refusal().text.empty());
        if (status == 431)
            require(fed <= veskaro::LINK_HEAD_LIMIT + piece);
        break;
    }
    case Progress::Dropped:
        break;
    case Progress::NeedMore:
        require(false);
    }

    // The whole input as one head, too.
    auto const request = veskaro::parse_link_head(bytes);
    (void)veskaro::check_link_request(request, veskaro::LINK_PORT);
    return 0;
}
