/*
 * Maps each BackupReason to the text stored for it and back, both directions reading the one
 * table, so a reason written is read back as the same reason.
 */
#include "core/saves/backup.hpp"

#include <array>
#include <utility>

namespace veskaro {

namespace {

constexpr std::array<std::pair<BackupReason, std::string_view>, 4> reason_texts { {
    { BackupReason::AfterPlaying, "afterPlaying" },
    { BackupReason::Manual, "manual" },
    { BackupReason::BeforeRestore, "beforeRestore" },
    { BackupReason::BeforeUpdate, "beforeUpdate" },
} };

}

std::string_view to_text(BackupReason reason)
{
    for (auto const& [value, text] : reason_texts) {
        if (value == reason)
            return text;
    }
    // Reached only by a value outside the enumerators; it is written as "manual".
    return "manual";
}

std::optional<BackupReason> backup_reason_from_text(std::string_view text)
{
    for (auto const& [value, name] : reason_texts) {
        if (name == text)
            return value;
    }
    return std::nullopt;
}

}
