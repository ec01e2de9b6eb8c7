/*
 * Classifies and converts single code points, taking a quick ASCII path below 0x80 and asking ICU
 * for the rest; decodes UTF-8 into code points; and rewrites `\d` and `\s` in patterns into
 * Unicode-wide forms for RE2.
 */
#include "core/local/char_class.hpp"

#include <base/ascii.hpp>

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

namespace veskaro::local {

bool is_alphanumeric(char32_t code_point)
{
    if (code_point < 0x80)
        return (code_point >= 'a' && code_point <= 'z') || (code_point >= 'A' && code_point <= 'Z')
            || (code_point >= '0' && code_point <= '9');
    auto const c = static_cast<UChar32>(code_point);
    // Digits are not Alphabetic, so the number categories are checked on their own.
    if (u_hasBinaryProperty(c, UCHAR_ALPHABETIC))
        return true;
    auto const type = u_charType(c);
    return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

bool is_upper_case(char32_t code_point)
{
    if (code_point < 0x80)
        return code_point >= 'A' && code_point <= 'Z';
    return u_hasBinaryProperty(static_cast<UChar32>(code_point), UCHAR_UPPERCASE);
}

bool is_lower_case(char32_t code_point)
{
    if (code_point < 0x80)
        return code_point >= 'a' && code_point <= 'z';
    return u_hasBinaryProperty(static_cast<UChar32>(code_point), UCHAR_LOWERCASE);
}

void append_utf8(std::string& out, char32_t code_point)
{
    char buffer[U8_MAX_LENGTH];
    int32_t length = 0;
    UBool error = false;
    U8_APPEND(reinterpret_cast<uint8_t*>(buffer), length, U8_MAX_LENGTH, static_cast<UChar32>(code_point), error);
    // U8_APPEND flags values that are not encodable code points, such as surrogates or values
    // above 0x10FFFF; those are written as U+FFFD's three bytes.
    if (error)
        out += "\xEF\xBF\xBD";
    else
        out.append(buffer, static_cast<size_t>(length));
}

void append_lower_case(std::string& out, char32_t code_point)
{
    if (code_point < 0x80) {
        out += ascii_lower(static_cast<char>(code_point));
        return;
    }
    icu::UnicodeString one(static_cast<UChar32>(code_point));
    // The root locale applies no language-specific rules, so the result does not depend on the
    // user's locale.
    one.toLower(icu::Locale::getRoot());
    one.toUTF8String(out);
}

std::vector<char32_t> code_points(std::string_view utf8)
{
    std::vector<char32_t> out;
    // Each code point takes at least one byte, so the count never exceeds the byte count.
    out.reserve(utf8.size());
    auto const* data = reinterpret_cast<uint8_t const*>(utf8.data());
    auto const length = static_cast<int32_t>(utf8.size());
    int32_t offset = 0;
    while (offset < length) {
        UChar32 code_point = 0;
        // U8_NEXT moves `offset` past the sequence and gives a negative value for ill-formed
        // bytes.
        U8_NEXT(data, offset, length, code_point);
        out.push_back(code_point < 0 ? U'\uFFFD' : static_cast<char32_t>(code_point));
    }
    return out;
}

namespace {

// The characters of the Unicode White_Space property, as members of a bracket class.
constexpr std::string_view white_space_members
    = R"(\t\n\x0B\f\r \x{85}\x{A0}\x{1680}\x{2000}-\x{200A}\x{2028}\x{2029}\x{202F}\x{205F}\x{3000})";

}

std::string unicode_classes(std::string_view pattern)
{
    std::string out;
    bool in_class = false;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        char const c = pattern[i];
        // A lone backslash at the very end fails this bound and is copied as an ordinary
        // character.
        if (c == '\\' && i + 1 < pattern.size()) {
            char const next = pattern[++i];
            if (next == 'd') {
                out += R"(\p{Nd})";
            } else if (next == 's') {
                // Inside a class the members are spliced in, so "[\s,]" becomes "[<members>,]";
                // outside, they need brackets of their own, so "a\sb" becomes "a[<members>]b".
                if (in_class)
                    out += white_space_members;
                else
                    out.append("[").append(white_space_members).append("]");
            } else {
                // Other escapes, `\]` and `\\` among them, are copied as a pair, so their second
                // character is never read as class syntax.
                out += c;
                out += next;
            }
            continue;
        }
        if (c == '[' && !in_class) {
            in_class = true;
            out += c;
            // A "]" right after the opening (or after "^") is a member, not the end.
            if (i + 1 < pattern.size() && pattern[i + 1] == '^')
                out += pattern[++i];
            if (i + 1 < pattern.size() && pattern[i + 1] == ']')
                out += pattern[++i];
            continue;
        }
        // A "[" inside a class is copied as a member, and only the first unescaped "]" closes it.
        if (c == ']' && in_class)
            in_class = false;
        out += c;
    }
    return out;
}

}
