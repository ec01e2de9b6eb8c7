/*
 * Checks that gzip_fast output inflates back to its exact input as one whole gzip member, for
 * empty, tiny, repetitive and random input, and that repetitive text shrinks below a quarter of
 * its size.
 */
#include "platform/gzip.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <optional>
#include <random>
#include <string>

namespace veskaro::platform {
namespace {

// Inflates one gzip member as the page's DecompressionStream("gzip") does; none when it is not
// exactly one whole member.
std::optional<std::string> gunzip(std::string const& data)
{
    z_stream stream {};
    // A window of 15 bits plus 16 makes zlib accept only a gzip header and trailer, not raw zlib
    // data.
    if (inflateInit2(&stream, 15 + 16) != Z_OK)
        return std::nullopt;
    std::string out;
    char buffer[1 << 14];
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    int status = Z_OK;
    // inflate answers Z_OK while it can go on; each pass appends whatever it wrote into the
    // buffer.
    while (status == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        status = inflate(&stream, Z_NO_FLUSH);
        out.append(buffer, sizeof buffer - stream.avail_out);
    }
    // A member that stops short, or bytes left after its end, both give none.
    bool const whole = status == Z_STREAM_END && stream.avail_in == 0;
    inflateEnd(&stream);
    return whole ? std::optional(out) : std::nullopt;
}

std::string random_bytes(std::size_t size)
{
    // A fixed seed gives the same bytes on every run, so a failure repeats.
    std::mt19937 engine(7);
    std::string text(size, '\0');
    for (auto& c : text)
        c = static_cast<char>(engine());
    return text;
}

TEST(Gzip, InflatesBackToTheSameBytes)
{
    std::string cards;
    for (int id = 1; id <= 20000; ++id)
        cards += R"({"id":)" + std::to_string(id) + R"(,"title":"Caf\u00e9 — ゲーム )" + std::to_string(id * 7919 % 10007) + R"("},)";
    struct Case {
        char const* what;
        std::string text;
    };
    for (auto const& [what, text] : { Case { "empty", "" }, Case { "short", "[]" }, Case { "cards", cards },
             Case { "incompressible", random_bytes(300000) } }) {
        auto packed = gzip_fast(text);
        ASSERT_TRUE(packed) << what << ": " << packed.error();
        EXPECT_EQ(gunzip(*packed), text) << what;
    }
    EXPECT_LT(gzip_fast(cards)->size(), cards.size() / 4) << "the cards are repetitive and should shrink";
}

}
}
