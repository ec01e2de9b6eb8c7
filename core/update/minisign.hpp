#pragma once

// Minisign signatures checked with libsodium: the public key, the signature file, the signature of
// the file itself (legacy "Ed" over the bytes, or prehashed "ED" over their BLAKE2b-512 hash), the
// key id, the global signature over the signature and its trusted comment, and the version that
// the trusted comment names.

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace veskaro {

struct MinisignKey {
    std::array<std::uint8_t, 8> key_id {};
    std::array<std::uint8_t, 32> public_key {};
};

// Reads a public key given either as the base64 text of a whole public-key file (comment line and
// key line) or as the key line alone, as `minisign -G` writes it. White space around it is
// ignored. The error says what is wrong with it.
[[nodiscard]] std::expected<MinisignKey, std::string> parse_minisign_key(std::string_view text);

struct SignatureFault {
    enum class Kind : std::uint8_t {
        // Not text, not a signature file, not base64, another key, or a signature that doesn't
        // verify: the bytes can't be trusted.
        Untrusted,
        // A sound signature by the key, but for another version or for none named.
        WrongVersion,
    };
    Kind kind = Kind::Untrusted;
    std::string message;
};

// Checks that `signature_file` (the text of a .minisig file) signs `data` with `key`, and that its
// trusted comment holds the field "version:<version>" (fields are separated by spaces or tabs);
// every version field it holds must name exactly that version.
[[nodiscard]] std::expected<void, SignatureFault> verify_minisign(
    MinisignKey const& key, std::span<std::uint8_t const> data, std::string_view signature_file, std::string_view version);

// The standard base64 alphabet with padding, as minisign writes it; none for anything else.
[[nodiscard]] std::optional<std::string> decode_base64(std::string_view text);

}
