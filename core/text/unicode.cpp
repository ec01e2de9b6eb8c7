/*
 * Decodes UTF-8 one sequence at a time with ICU's U8_NEXT, and builds validation and lossy repair
 * on that single step, with repair putting U+FFFD in place of each ill-formed part. The path,
 * lower-casing and trimming helpers first repair their input, so ICU only ever sees well-formed
 * text.
 */
#include "core/text/unicode.hpp"

#include <algorithm>

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

namespace veskaro::text {

Utf8Step next_utf8(std::string_view bytes)
{
    auto const* data = reinterpret_cast<uint8_t const*>(bytes.data());
    // No UTF-8 sequence is longer than four bytes, so the cap loses nothing and keeps the length
    // within the int32_t that U8_NEXT takes.
    auto const length = static_cast<int32_t>(std::min<std::size_t>(bytes.size(), 4));
    int32_t offset = 0;
    UChar32 code_point = 0;
    U8_NEXT(data, offset, length, code_point);
    // U8_NEXT sets a negative code point for an ill-formed part and still advances the offset by
    // at least one byte, so callers looping on the length always make progress.
    return { static_cast<std::size_t>(offset), code_point >= 0 };
}

bool is_valid_utf8(std::string_view bytes)
{
    std::size_t at = 0;
    while (at < bytes.size()) {
        // Bytes below 0x80 are whole characters on their own, so only lead bytes of 0x80 and up go
        // through the decoder.
        if (static_cast<unsigned char>(bytes[at]) < 0x80) {
            ++at;
            continue;
        }
        auto const step = next_utf8(bytes.substr(at));
        if (!step.valid)
            return false;
        at += step.length;
    }
    return true;
}

std::string lossy_utf8(std::string_view bytes)
{
    // Valid input comes back as an exact copy, which is the promise is_valid_utf8 checks.
    if (is_valid_utf8(bytes))
        return std::string(bytes);
    std::string out;
    out.reserve(bytes.size() + 8);
    std::size_t at = 0;
    while (at < bytes.size()) {
        auto const step = next_utf8(bytes.substr(at));
        // An ill-formed part becomes the three-byte encoding of U+FFFD; e.g. a lone byte 0xFF
        // gives a step of length 1 and is replaced by those three bytes.
        if (step.valid)
            out.append(bytes.substr(at, step.length));
        else
            out += "\xEF\xBF\xBD";
        at += step.length;
    }
    return out;
}

std::string path_to_text(std::filesystem::path const& path)
{
    return lossy_utf8(path.native());
}

std::string to_lower(std::string_view utf8)
{
    auto const valid = lossy_utf8(utf8);
    auto unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(valid.data(), static_cast<int32_t>(valid.size())));
    unicode.toLower(icu::Locale::getRoot());
    std::string out;
    unicode.toUTF8String(out);
    return out;
}

bool is_white_space(char32_t code_point)
{
    return u_hasBinaryProperty(static_cast<UChar32>(code_point), UCHAR_WHITE_SPACE);
}

std::string trim_white_space(std::string_view utf8)
{
    auto const valid = lossy_utf8(utf8);
    auto const* data = reinterpret_cast<uint8_t const*>(valid.data());
    auto const length = static_cast<int32_t>(valid.size());

    int32_t begin = 0;
    while (begin < length) {
        int32_t next = begin;
        UChar32 code_point = 0;
        U8_NEXT(data, next, length, code_point);
        if (!is_white_space(static_cast<char32_t>(code_point)))
            break;
        begin = next;
    }
    int32_t end = length;
    while (end > begin) {
        int32_t previous = end;
        UChar32 code_point = 0;
        // U8_PREV moves previous back over one whole code point, so a multi-byte space such as
        // U+3000 is dropped as a unit.
        U8_PREV(data, 0, previous, code_point);
        if (!is_white_space(static_cast<char32_t>(code_point)))
            break;
        end = previous;
    }
    return valid.substr(static_cast<size_t>(begin), static_cast<size_t>(end - begin));
}

}
