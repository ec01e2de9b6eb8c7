/*
 * Plans the parts of a backup that need no file system: folder names from time and reason, the
 * size limits a copy must stay under, a running fingerprint of the saved files, which
 * after-playing backups to prune, and the next sequence number. Files are fed to the fingerprint
 * in a fixed byte layout, so the same saves give the same text on any machine.
 */
#include "core/saves/backup_plan.hpp"

#include "core/saves/saves_util.hpp"

#include <algorithm>
#include <array>
#include <cstdio>

namespace veskaro {

std::string_view backup_folder_word(BackupReason reason)
{
    switch (reason) {
    case BackupReason::AfterPlaying:
        return "played";
    case BackupReason::Manual:
        return "manual";
    case BackupReason::BeforeRestore:
        return "before-restore";
    case BackupReason::BeforeUpdate:
        return "before-update";
    }
    return "manual";
}

std::string backup_folder_name(std::int64_t created, BackupReason reason, unsigned attempt)
{
    auto name = std::to_string(created) + "-" + std::string(backup_folder_word(reason));
    // Attempts 0 and 1 add no suffix: 1700000000 with Manual gives "1700000000-manual", attempt 2
    // gives "1700000000-manual-2".
    if (attempt >= 2)
        name += "-" + std::to_string(attempt);
    return name;
}

SizeVerdict size_verdict(std::uint64_t copied, std::uint64_t size)
{
    // A single file over its own limit is refused before the total is looked at.
    if (size > BACKUP_FILE_LIMIT)
        return SizeVerdict::OverFileLimit;
    // The sum copied + size is never formed, so it cannot overflow; testing copied first keeps the
    // subtraction from wrapping.
    if (copied > BACKUP_TOTAL_LIMIT || size > BACKUP_TOTAL_LIMIT - copied)
        return SizeVerdict::OverTotalLimit;
    return SizeVerdict::Copy;
}

void SaveFingerprint::add_bytes(void const* data, std::size_t size)
{
    auto const* bytes = static_cast<unsigned char const*>(data);
    for (std::size_t i = 0; i < size; ++i) {
        // Each byte is xored into the state, then the state is multiplied by the constant.
        m_state ^= bytes[i];
        m_state *= 0x100000001b3;
    }
}

void SaveFingerprint::add_file(std::uint64_t location, std::string_view path_text, FileStamp const& stamp)
{
    // The stream's integers are little-endian, whatever this machine's order.
    auto const add_little_endian = [this](Uint128 value, std::size_t width) {
        std::array<unsigned char, 16> bytes {};
        for (std::size_t i = 0; i < width; ++i)
            bytes[i] = static_cast<unsigned char>(value >> (8 * i));
        add_bytes(bytes.data(), width);
    };
    add_little_endian(location, 8);
    add_bytes(path_text.data(), path_text.size());
    add_little_endian(stamp.size, 8);
    add_little_endian(stamp.modified_ns, 16);
}

std::string SaveFingerprint::text() const
{
    std::array<char, 17> digits {};
    // Sixteen lower-case hex digits with leading zeros; the extra slot holds snprintf's
    // terminating zero, which the string leaves out.
    std::snprintf(digits.data(), digits.size(), "%016llx", static_cast<unsigned long long>(m_state));
    return std::string(digits.data(), 16);
}

std::vector<std::string> backups_to_prune(std::vector<Backup> const& newest_first, std::string_view just_taken,
    std::string_view spared)
{
    auto const is_just_taken = [&](Backup const& backup) {
        return !just_taken.empty() && backup.id == just_taken && backup.reason == BackupReason::AfterPlaying;
    };
    std::vector<std::string> pruned;
    // The backup just taken holds the newest saves, whatever the clock said when it was dated.
    std::size_t kept = std::ranges::any_of(newest_first, is_just_taken) ? 1 : 0;
    for (auto const& backup : newest_first) {
        // Manual, before-restore and before-update backups are neither counted nor pruned.
        if (backup.reason != BackupReason::AfterPlaying || is_just_taken(backup))
            continue;
        if (kept < KEEP_AFTER_PLAYING) {
            ++kept;
            continue;
        }
        // The spared backup stays past the limit without taking a place.
        if (!spared.empty() && backup.id == spared)
            continue;
        // Pruning joins the id to the game's vault folder: only a plain name stays inside it.
        if (saves::is_plain_component(backup.id))
            pruned.push_back(backup.id);
    }
    return pruned;
}

std::uint64_t next_sequence(std::vector<Backup> const& backups)
{
    std::uint64_t highest = 0;
    for (auto const& backup : backups)
        highest = std::max(highest, backup.sequence.value_or(0));
    return highest + 1;
}

}
