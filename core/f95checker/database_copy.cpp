#include "core/f95checker/database_copy.hpp"

#include <cerrno>
#include <charconv>
#include <csignal>
#include <optional>
#include <string_view>
#include <sys/stat.h>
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

constexpr std::string_view folder_prefix = "veskaro-f95checker-";

// The process a copy folder was made by, from its name "veskaro-f95checker-{pid}-XXXXXX".
std::optional<pid_t> maker_of(std::string_view name)
{
    if (!name.starts_with(folder_prefix))
        return std::nullopt;
    name.remove_prefix(folder_prefix.size());
    pid_t pid = 0;
    auto const [end, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
    auto const rest = name.substr(static_cast<std::size_t>(end - name.data()));
    if (error != std::errc() || pid <= 0 || rest.size() != 7 || rest[0] != '-')
        return std::nullopt;
    return pid;
}

bool is_running(pid_t pid)
{
    // EPERM: a process runs under that id, another user's; a reused id counts as running too.
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

}

void DatabaseCopy::remove_stale(fs::path const& temp_root)
{
    std::error_code error;
    fs::directory_iterator entries(temp_root, error);
    if (error)
        return;
    for (auto const& entry : entries) {
        auto const maker = maker_of(entry.path().filename().native());
        if (!maker || *maker == ::getpid() || is_running(*maker))
            continue;
        struct stat status {};
        if (::lstat(entry.path().c_str(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != ::getuid())
            continue;
        fs::remove_all(entry.path(), error);
    }
}

std::expected<DatabaseCopy, std::string> DatabaseCopy::create(fs::path const& source, fs::path const& temp_root, std::uint64_t number)
{
    // A fresh folder made by mkdtemp (mode 0700) keeps other users from placing links or files
    // under the names the copy and SQLite's journals will take.
    remove_stale(temp_root);
    auto pattern = (temp_root / (std::string(folder_prefix) + std::to_string(::getpid()) + "-XXXXXX")).native();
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
