/*
 * Writes text as a quoted JSON string in one pass, copying runs of bytes that need no change in
 * whole pieces and replacing bytes that are not UTF-8 with U+FFFD; the array form calls it once
 * per element.
 */
#include "core/store/json_text.hpp"

#include "core/text/unicode.hpp"

namespace veskaro {

void append_json_string(std::string& out, std::string_view text)
{
    static constexpr char hex[] = "0123456789abcdef";
    out += '"';
    // The start of the run of bytes seen but not yet copied to out.
    std::size_t plain_from = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto const c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x80 && c != '"' && c != '\\')
            continue;
        if (c >= 0x80) {
            // Stored text may hold bytes that are no UTF-8 (an old or hand-edited library); they
            // are decoded here, in the same pass, as lossy_utf8 would.
            auto const step = text::next_utf8(text.substr(i));
            if (!step.valid) {
                out.append(text, plain_from, i - plain_from);
                // U+FFFD, the replacement character, in UTF-8.
                out += "\xEF\xBF\xBD";
                plain_from = i + step.length;
            }
            // Skips the rest of the sequence; with the loop's ++i, a three-byte character at 4
            // moves i to 7.
            i += step.length - 1;
            continue;
        }
        out.append(text, plain_from, i - plain_from);
        plain_from = i + 1;
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 0xF];
        }
    }
    // Copies the run left after the last escape, or all of text when nothing needed escaping.
    out.append(text, plain_from, text.size() - plain_from);
    out += '"';
}

void append_json_strings(std::string& out, std::span<std::string const> texts)
{
    out += '[';
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i > 0)
            out += ',';
        append_json_string(out, texts[i]);
    }
    out += ']';
}

}
