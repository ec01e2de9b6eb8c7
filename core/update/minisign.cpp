/*
 * Parses minisign public keys and verifies minisign signature files with libsodium's Ed25519.
 * verify_minisign checks the file's layout, then the key id, then the signature over the data,
 * which is plain or, in the prehashed "ED" form, over its BLAKE2b hash. It then checks the global
 * signature over the trusted comment, and only after that the version named in the comment.
 */
#include "core/update/minisign.hpp"

#include <core/text/unicode.hpp>

#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace veskaro {

namespace {

// A decoded key line is the two-byte algorithm, the eight-byte key id and the 32-byte Ed25519 key,
// 42 bytes in all.
constexpr std::size_t KEY_LINE_BYTES = 2 + 8 + crypto_sign_PUBLICKEYBYTES;
// A signature line has the same layout with the 64-byte signature, 74 bytes in all.
constexpr std::size_t SIGNATURE_LINE_BYTES = 2 + 8 + crypto_sign_BYTES;
constexpr std::string_view UNTRUSTED_PREFIX = "untrusted comment:";
constexpr std::string_view TRUSTED_PREFIX = "trusted comment: ";

// A function-local static makes sodium_init run only on the first call, also when threads race.
void init_sodium_once()
{
    // Its failure leaves nothing to do differently: the verifications below then fail.
    [[maybe_unused]] static int const ready = sodium_init();
}

// Splits on newlines and drops a trailing carriage return from each line; a final newline adds no
// empty line, e.g. "a\r\nb\n" gives "a" and "b".
std::vector<std::string_view> lines_of(std::string_view text)
{
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        auto const end = text.find('\n');
        auto line = text.substr(0, end);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

std::span<std::uint8_t const> bytes_of(std::string_view text)
{
    return { reinterpret_cast<std::uint8_t const*>(text.data()), text.size() };
}

std::expected<MinisignKey, std::string> key_from_line(std::string_view line)
{
    auto const decoded = decode_base64(text::trim_white_space(line));
    // Base64 that does not decode to exactly 42 bytes is refused, and that is how
    // parse_minisign_key tells a lone key line from a whole encoded file.
    if (!decoded || decoded->size() != KEY_LINE_BYTES)
        return std::unexpected(std::string("the key is not a minisign public key"));
    if (!decoded->starts_with("Ed"))
        return std::unexpected(std::string("the key is not an Ed25519 minisign key"));
    MinisignKey key;
    std::memcpy(key.key_id.data(), decoded->data() + 2, key.key_id.size());
    std::memcpy(key.public_key.data(), decoded->data() + 10, key.public_key.size());
    return key;
}

SignatureFault untrusted(std::string message)
{
    return { SignatureFault::Kind::Untrusted, std::move(message) };
}

std::expected<void, SignatureFault> check_version_field(std::string_view comment, std::string_view version)
{
    constexpr std::string_view FIELD = "version:";
    bool named = false;
    std::size_t start = 0;
    // Splits the comment on spaces and tabs; the loop ends once end reaches the comment's size,
    // and empty fields from repeated separators match nothing.
    while (start <= comment.size()) {
        auto const end = std::min(comment.find_first_of(" \t", start), comment.size());
        auto const field = comment.substr(start, end - start);
        if (field.starts_with(FIELD)) {
            auto const value = field.substr(FIELD.size());
            // Every version: field must match; e.g. "timestamp:1 version:1.2.0" fails for 1.2.3,
            // and a second, different version: field fails even after a matching one.
            if (value != version)
                return std::unexpected(SignatureFault { SignatureFault::Kind::WrongVersion,
                    "the signature is for version " + std::string(value) + ", not " + std::string(version) });
            named = true;
        }
        start = end + 1;
    }
    if (!named)
        return std::unexpected(SignatureFault { SignatureFault::Kind::WrongVersion, "the signature names no version" });
    return {};
}

}

std::optional<std::string> decode_base64(std::string_view text)
{
    init_sodium_once();
    // Every four base64 characters give at most three bytes, and the three extra bytes leave room
    // for a final partial group.
    std::string bytes(text.size() / 4 * 3 + 3, '\0');
    std::size_t length = 0;
    char const* end = nullptr;
    // Text that sodium stopped short of decoding makes the whole input invalid, whitespace
    // included, since no characters are ignored.
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), text.data(), text.size(), nullptr, &length, &end,
            sodium_base64_VARIANT_ORIGINAL)
            != 0
        || end != text.data() + text.size())
        return std::nullopt;
    bytes.resize(length);
    return bytes;
}

std::expected<MinisignKey, std::string> parse_minisign_key(std::string_view text)
{
    auto const trimmed = text::trim_white_space(text);
    // The key line alone decodes straight to the key; the whole file's base64 decodes to text
    // whose key line follows the comment.
    if (auto key = key_from_line(trimmed))
        return key;
    auto const file = decode_base64(trimmed);
    if (!file)
        return std::unexpected(std::string("the key is not valid base64"));
    for (auto const line : lines_of(*file)) {
        // The first line that is neither blank nor an untrusted comment must be the key line, and
        // its parse result is returned as it is, good or bad.
        if (!text::trim_white_space(line).empty() && !line.starts_with(UNTRUSTED_PREFIX))
            return key_from_line(line);
    }
    return std::unexpected(std::string("the key file holds no key"));
}

std::expected<void, SignatureFault> verify_minisign(
    MinisignKey const& key, std::span<std::uint8_t const> data, std::string_view signature_file, std::string_view version)
{
    init_sodium_once();
    // A NUL byte or any ill-formed UTF-8, which lossy_utf8 would change, refuses the file before
    // any parsing.
    if (signature_file.find('\0') != std::string_view::npos || text::lossy_utf8(signature_file) != signature_file)
        return std::unexpected(untrusted("the signature is not text"));

    auto const lines = lines_of(signature_file);
    // The four lines are the untrusted comment, the signature line, the trusted comment and the
    // global signature; lines after the fourth are ignored.
    if (lines.size() < 4 || !lines[0].starts_with(UNTRUSTED_PREFIX) || !lines[2].starts_with(TRUSTED_PREFIX))
        return std::unexpected(untrusted("the signature is not a minisign signature file"));
    auto const signature_line = decode_base64(text::trim_white_space(lines[1]));
    auto const global_signature = decode_base64(text::trim_white_space(lines[3]));
    if (!signature_line || !global_signature)
        return std::unexpected(untrusted("the signature is not valid base64"));
    if (signature_line->size() != SIGNATURE_LINE_BYTES || global_signature->size() != crypto_sign_BYTES)
        return std::unexpected(untrusted("the signature has the wrong length"));

    auto const algorithm = std::string_view(*signature_line).substr(0, 2);
    if (algorithm != "Ed" && algorithm != "ED")
        return std::unexpected(untrusted("the signature uses an unknown algorithm"));
    if (std::memcmp(signature_line->data() + 2, key.key_id.data(), key.key_id.size()) != 0)
        return std::unexpected(untrusted("the signature was made with another key"));

    auto const* signature = reinterpret_cast<unsigned char const*>(signature_line->data() + 10);
    int verified = -1;
    if (algorithm == "ED") {
        // crypto_generichash_BYTES_MAX is 64, so this is the BLAKE2b-512 hash of the whole data.
        std::array<unsigned char, crypto_generichash_BYTES_MAX> hash {};
        crypto_generichash(hash.data(), hash.size(), data.data(), data.size(), nullptr, 0);
        verified = crypto_sign_verify_detached(signature, hash.data(), hash.size(), key.public_key.data());
    } else {
        verified = crypto_sign_verify_detached(signature, data.data(), data.size(), key.public_key.data());
    }
    if (verified != 0)
        return std::unexpected(untrusted("the signature does not match the file"));

    // The global signature covers the file's signature followed by the trusted comment, so the
    // comment (and the version it names) can't be changed without the secret key.
    auto const comment = lines[2].substr(TRUSTED_PREFIX.size());
    // Only the 64 signature bytes are covered, without the algorithm and the key id.
    std::string covered(signature_line->substr(10));
    covered.append(comment);
    auto const covered_bytes = bytes_of(covered);
    if (crypto_sign_verify_detached(reinterpret_cast<unsigned char const*>(global_signature->data()), covered_bytes.data(), covered_bytes.size(),
            key.public_key.data())
        != 0)
        return std::unexpected(untrusted("the trusted comment does not match its signature"));

    // The version is read only from the comment whose signature was just verified.
    return check_version_field(comment, version);
}

}
