#pragma once

// The two JSON forms of a backup: the indented manifest written as "backup.json", and the
// compact form the page receives. The reader accepts only manifests that follow the format
// exactly; anything else is damage, and a damaged manifest's backup is invisible.

#include "core/saves/backup.hpp"
#include "core/saves/vault_error.hpp"

#include <nlohmann/json.hpp>

#include <expected>
#include <string>
#include <string_view>

namespace veskaro {

// The backup as a JSON value, keys in record order; dump() of it is the compact form.
// Fails only when a place's path is not valid UTF-8.
[[nodiscard]] std::expected<nlohmann::ordered_json, VaultError> backup_to_json(Backup const& backup);

// The compact form: one line, no white space outside strings.
[[nodiscard]] std::expected<std::string, VaultError> serialize_backup(Backup const& backup);

// The bytes of "backup.json": two-space indents, "\n" line breaks, no final line break.
[[nodiscard]] std::expected<std::string, VaultError> manifest_text(Backup const& backup);

// Reads a manifest. Refused: a byte-order mark or any other byte around the one value, a known
// key given twice in one object, a missing required key, a value of the wrong kind, a count
// outside its integer range or written with a fraction or exponent, an unknown reason or kind.
// Unknown keys are ignored whatever their value.
[[nodiscard]] std::expected<Backup, VaultError> deserialize_backup(std::string_view bytes);

}
