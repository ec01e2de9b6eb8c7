#include "core/store/library_file.hpp"

#include "core/text/unicode.hpp"
#include "core/util/try.hpp"

#include <cerrno>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <unistd.h>

namespace veskaro {

namespace fs = std::filesystem;

namespace {

std::unexpected<DbError> refuse(std::string sentence)
{
    return std::unexpected(DbError { std::move(sentence) });
}

// Why this user may not read or write the path, in words; none when it may. Root may write what
// is read-only for others, so the kernel is asked rather than the permission bits read.
std::optional<std::string> denied(fs::path const& path, int mode)
{
    if (::access(path.c_str(), mode) == 0)
        return std::nullopt;
    switch (errno) {
    case EROFS:
        return "it is on a read-only disk";
    case EACCES:
    case EPERM:
        return (mode & W_OK) != 0 ? "it is read-only" : "reading it is not allowed";
    default:
        return std::error_code(errno, std::generic_category()).message();
    }
}

char const* kind_of(fs::file_type type)
{
    switch (type) {
    case fs::file_type::directory:
        return "a folder";
    case fs::file_type::fifo:
        return "a named pipe";
    case fs::file_type::socket:
        return "a socket";
    default:
        return "a device";
    }
}

// The folder a new file, log or index is made in; it must let this user make and remove files.
DbResult<void> check_folder(fs::path const& file)
{
    std::error_code error;
    auto folder = fs::absolute(file, error).parent_path();
    if (error)
        folder = file.parent_path();
    auto const status = fs::status(folder, error);
    if (status.type() == fs::file_type::not_found)
        return refuse("the folder " + text::path_to_text(folder) + " does not exist");
    if (!error && !fs::is_directory(status))
        return refuse(text::path_to_text(folder) + " is not a folder");
    if (auto const why = denied(folder, W_OK | X_OK))
        return refuse("the folder " + text::path_to_text(folder) + " can't be written: " + *why);
    return {};
}

// The last path a chain of links from `path` names: the file the chain ends at, or the first of
// its links that leads nowhere. A relative target is taken from the folder of the link holding it.
fs::path chain_end(fs::path const& path)
{
    // As many links as the kernel follows before it gives up on a path.
    constexpr int most_links = 40;
    auto at = path;
    std::error_code error;
    for (int followed = 0; followed < most_links && fs::is_symlink(fs::symlink_status(at, error)); ++followed) {
        auto const target = fs::read_symlink(at, error);
        if (error)
            break;
        at = (target.is_absolute() ? target : at.parent_path() / target).lexically_normal();
    }
    return at;
}

// The file at `path` when it is a plain file or nothing, else the sentence refusing it, ending in
// what the user can do to go on.
DbResult<void> check_kind(fs::path const& path, std::string_view go_on)
{
    std::error_code error;
    if (fs::is_symlink(fs::symlink_status(path, error)) && fs::status(path, error).type() == fs::file_type::not_found) {
        // Most likely a drive that is not there now: a new file at the far end would hide the
        // real one.
        return refuse(text::path_to_text(path) + " is a link to " + text::path_to_text(chain_end(path))
            + ", which does not exist. Bring that file back, or remove the link to " + std::string(go_on));
    }
    auto const status = fs::status(path, error);
    if (status.type() == fs::file_type::not_found)
        return {};
    if (error)
        return refuse(text::path_to_text(path) + " can't be read: " + error.message());
    if (status.type() != fs::file_type::regular)
        return refuse(text::path_to_text(path) + " is " + kind_of(status.type()) + ", not a library file."
            " It was left unchanged; move it away to " + std::string(go_on));
    return {};
}

}

DbResult<void> check_library_file(fs::path const& path)
{
    TRY_VOID(check_kind(path, "start a new library"));
    // The database keeps its log, index and journal beside the file a link leads to.
    std::error_code error;
    auto file = path;
    if (auto real = fs::canonical(path, error); !error)
        file = std::move(real);
    if (!fs::exists(file, error))
        return check_folder(file);
    for (auto const* suffix : { "-wal", "-shm", "-journal" }) {
        // The database would open a pipe or a folder here as its own, and may delete it.
        TRY_VOID(check_kind(fs::path(file) += suffix, "open the library"));
    }
    for (auto const* suffix : { "", "-wal", "-shm" }) {
        auto const beside = fs::path(file) += suffix;
        if (!fs::exists(beside, error))
            continue;
        if (auto const why = denied(beside, R_OK))
            return refuse(text::path_to_text(beside) + " can't be read: " + *why);
        if (auto const why = denied(beside, W_OK))
            return refuse(text::path_to_text(beside) + " can't be written: " + *why);
    }
    return check_folder(file);
}

}
