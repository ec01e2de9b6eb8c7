#include "core/f95checker/database_copy.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace veskaro::checker {

namespace fs = std::filesystem;

namespace {

// The copy is ours to write (SQLite may roll a journal back into it), whatever the
// permissions of the original were.
constexpr auto copy_permissions = fs::perms::owner_read | fs::perms::owner_write;

// Copies a journal file that lies beside the database; answers whether it was copied. A journal
// that cannot be copied is left out and the read goes on without it.
bool copy_journal(fs::path const& source, fs::path const& copy, std::string_view suffix)
{
    auto const from = fs::path(source.native() + std::string(suffix));
    auto const to = fs::path(copy.native() + std::string(suffix));
    std::error_code error;
    if (!fs::is_regular_file(from, error))
        return false;
    if (!fs::copy_file(from, to, error) || error)
        return false;
    fs::permissions(to, copy_permissions, error);
    return true;
}

}

std::expected<DatabaseCopy, std::string> DatabaseCopy::create(fs::path const& source, fs::path const& temp_root, std::uint64_t number)
{
    // A fresh folder made by mkdtemp (mode 0700) keeps other users from placing links or files
    // under the names the copy and SQLite's journals will take.
    auto pattern = (temp_root / "veskaro-f95checker-XXXXXX").native();
    if (!::mkdtemp(pattern.data()))
        return std::unexpected(std::string(std::strerror(errno)));
    auto name = "veskaro-f95checker-" + std::to_string(::getpid()) + "-" + std::to_string(number) + ".sqlite3";
    fs::path const folder(pattern);
    DatabaseCopy copy(folder, folder / name);

    std::error_code error;
    if (!fs::copy_file(source, copy.m_file, error) || error)
        return std::unexpected(error ? error.message() : std::string("the file was not copied"));
    fs::permissions(copy.m_file, copy_permissions, error);
    copy_journal(source, copy.m_file, "-wal");
    copy.m_rollback_journal = copy_journal(source, copy.m_file, "-journal");
    return copy;
}

DatabaseCopy::DatabaseCopy(DatabaseCopy&& other) noexcept
    : m_folder(std::exchange(other.m_folder, {}))
    , m_file(std::exchange(other.m_file, {}))
    , m_rollback_journal(other.m_rollback_journal)
{
}

DatabaseCopy::~DatabaseCopy()
{
    if (m_folder.empty())
        return;
    std::error_code error;
    fs::remove_all(m_folder, error);
}

}
