/*
 * Compresses a whole text into one gzip member with a single deflate call at the fastest level.
 * The output buffer is sized up front by deflateBound, and zlib's message is turned into the
 * error.
 */
#include "platform/gzip.hpp"

#include <limits>

#include <zlib.h>

namespace veskaro::platform {

namespace {

// zlib's window bits for a gzip header and trailer instead of zlib's own.
constexpr int gzip_window_bits = 15 + 16;
constexpr int default_memory_level = 8;

}

std::expected<std::string, std::string> gzip_fast(std::string_view text)
{
    // avail_in is a uInt, so the whole text has to fit in one call.
    if (text.size() > std::numeric_limits<uInt>::max())
        return std::unexpected(std::string("the text is too large to compress at once"));
    z_stream stream {};
    if (deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, gzip_window_bits, default_memory_level, Z_DEFAULT_STRATEGY) != Z_OK)
        return std::unexpected(std::string(stream.msg != nullptr ? stream.msg : "zlib could not start"));
    // deflateBound is the most deflate can produce for this length, so one Z_FINISH call can
    // finish; the buffer is then cut to total_out.
    std::string out(deflateBound(&stream, static_cast<uLong>(text.size())), '\0');
    // zlib's interface is not const-correct; it only reads the input.
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    int const status = deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    // The message is read before deflateEnd releases the stream.
    std::string const message = stream.msg != nullptr ? stream.msg : "zlib could not finish";
    deflateEnd(&stream);
    if (status != Z_STREAM_END)
        return std::unexpected(message);
    return out;
}

}
