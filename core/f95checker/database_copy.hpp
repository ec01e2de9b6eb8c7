#pragma once

// A private copy of an SQLite database file for reading, so that the owner's files are never
// opened by this program for anything but copying.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>

namespace veskaro::checker {

class DatabaseCopy {
public:
    // Copies `source`, with its "-wal" and "-journal" files when they are there, into a new folder
    // "veskaro-f95checker-{process id}-XXXXXX" below `temp_root` that only this user can enter,
    // after removing the stale copies there. The copy is named
    // "veskaro-f95checker-{process id}-{number}.sqlite3". A failure is the system's text.
    [[nodiscard]] static std::expected<DatabaseCopy, std::string> create(std::filesystem::path const& source,
        std::filesystem::path const& temp_root, std::uint64_t number);

    // Removes the copy folders below `temp_root` that a process of this user left when it was
    // killed: those named for a process that no longer runs. Never another user's folder, one
    // of a running process, or anything reached through a symlink. Failures are passed over.
    static void remove_stale(std::filesystem::path const& temp_root);

    DatabaseCopy(DatabaseCopy&& other) noexcept;
    DatabaseCopy& operator=(DatabaseCopy&&) = delete;
    DatabaseCopy(DatabaseCopy const&) = delete;
    DatabaseCopy& operator=(DatabaseCopy const&) = delete;
    // Removes the folder with the copy and every file SQLite made beside it; failures are ignored.
    ~DatabaseCopy();

    [[nodiscard]] std::filesystem::path const& file() const { return m_file; }

    // Whether a rollback journal came with the copy: SQLite rolls back the transaction it records
    // when the copy is opened for writing, so reads see the last committed state.
    [[nodiscard]] bool has_rollback_journal() const { return m_rollback_journal; }

private:
    DatabaseCopy(std::filesystem::path folder, std::filesystem::path file)
        : m_folder(std::move(folder))
        , m_file(std::move(file))
    {
    }

    std::filesystem::path m_folder; // empty once moved from
    std::filesystem::path m_file;
    bool m_rollback_journal = false;
};

}
