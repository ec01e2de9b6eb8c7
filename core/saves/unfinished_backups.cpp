#include "core/saves/unfinished_backups.hpp"

#include "core/saves/backup_list.hpp"
#include "core/saves/folder_reader.hpp"

#include <array>
#include <cerrno>
#include <charconv>
#include <mutex>
#include <set>
#include <string_view>
#include <utility>
#include <sys/stat.h>

namespace veskaro {

namespace fs = std::filesystem;

namespace {

// The folders being written now, in any thread. Creating a folder and marking it happen under
// the lock, and so do checking and removing one, so a removal never takes a folder in between.
std::mutex in_progress_mutex;
std::set<fs::path> in_progress;

constexpr std::array backup_words { std::string_view("played"), std::string_view("manual"), std::string_view("before-restore"),
    std::string_view("before-update") };

bool all_digits(std::string_view text)
{
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

bool is_real_folder(fs::path const& path)
{
    std::error_code error;
    return fs::symlink_status(path, error).type() == fs::file_type::directory && !error;
}

bool has_manifest(fs::path const& folder)
{
    std::error_code error;
    auto const status = fs::symlink_status(folder / "backup.json", error);
    // An entry we cannot look at counts as a manifest: when in doubt, keep the folder.
    return error ? error != std::errc::no_such_file_or_directory : status.type() != fs::file_type::not_found;
}

}

std::optional<BackupInProgress> BackupInProgress::create(fs::path folder, int& error)
{
    std::lock_guard lock(in_progress_mutex);
    if (::mkdir(folder.c_str(), 0755) != 0) {
        error = errno;
        return std::nullopt;
    }
    error = 0;
    in_progress.insert(folder);
    return BackupInProgress(std::move(folder));
}

BackupInProgress::BackupInProgress(fs::path folder)
    : m_folder(std::move(folder))
{
}

BackupInProgress::BackupInProgress(BackupInProgress&& other) noexcept
    : m_folder(std::exchange(other.m_folder, std::nullopt))
{
}

BackupInProgress::~BackupInProgress()
{
    if (!m_folder)
        return;
    std::lock_guard lock(in_progress_mutex);
    in_progress.erase(*m_folder);
}

bool is_backup_folder_name(std::string const& name)
{
    std::string_view rest = name;
    auto const dash = rest.find('-');
    if (dash == std::string_view::npos || !all_digits(rest.substr(0, dash)))
        return false;
    rest.remove_prefix(dash + 1);
    for (auto word : backup_words) {
        if (!rest.starts_with(word))
            continue;
        auto const after = rest.substr(word.size());
        if (after.empty() || (after.starts_with('-') && all_digits(after.substr(1))))
            return true;
    }
    return false;
}

void remove_unfinished_backups(fs::path const& vault, std::int64_t game_id)
{
    auto const game_vault = vault_folder(vault, game_id);
    if (!is_real_folder(game_vault))
        return;
    auto entries = FolderReader::open(game_vault);
    if (!entries)
        return;
    while (auto const entry = entries->next()) {
        if (!is_backup_folder_name(entry->filename().string()) || !is_real_folder(*entry))
            continue;
        std::lock_guard lock(in_progress_mutex);
        if (in_progress.contains(*entry) || has_manifest(*entry))
            continue;
        // remove_all removes a symlink inside as a link, never what it points at.
        std::error_code ignored;
        fs::remove_all(*entry, ignored);
    }
}

void remove_all_unfinished_backups(fs::path const& vault)
{
    auto entries = FolderReader::open(vault);
    if (!entries)
        return;
    while (auto const entry = entries->next()) {
        auto const name = entry->filename().string();
        std::int64_t game_id = 0;
        auto const [end, error] = std::from_chars(name.data(), name.data() + name.size(), game_id);
        // Only a folder named exactly by a thread id, as vault_folder writes it.
        if (error != std::errc() || end != name.data() + name.size() || std::to_string(game_id) != name)
            continue;
        remove_unfinished_backups(vault, game_id);
    }
}

}
