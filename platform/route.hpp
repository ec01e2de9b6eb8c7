#pragma once

// The pure parts of serving the page from veskaro://app/: addresses, MIME types, the policy.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veskaro::platform {

inline constexpr std::string_view page_origin = "veskaro://app";
inline constexpr std::string_view files_prefix = "/files/";
// Where the bridge script reads the library, as a gzipped response body:
// veskaro://app/answers/library.
inline constexpr std::string_view answers_prefix = "/answers/";
inline constexpr std::string_view fetched_command = "library";

// Decodes %XX escapes; none when an escape is cut short or not hexadecimal, or when it decodes
// to a NUL byte (no file name holds one).
std::optional<std::string> percent_decode(std::string_view text);

// Escapes everything but unreserved characters, as the page's encodeURIComponent does.
std::string percent_encode(std::string_view text);

// The MIME type from the file name's extension (case-insensitive); "application/octet-stream"
// for anything unknown.
std::string_view mime_type(std::string_view path);

// The path part of a veskaro:// address: none unless the host is "app". Query and fragment cut.
std::optional<std::string> page_path(std::string_view uri);

// The content-security policy sent with every page file. Images may also come over HTTPS from
// the given hosts (the forum's image hosts).
std::string content_security_policy(std::vector<std::string> const& image_hosts);

}
