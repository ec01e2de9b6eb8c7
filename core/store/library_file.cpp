#include "core/store/library_file.hpp"

#include "core/text/unicode.hpp"

#include <cerrno>
#include <optional>
#include <string>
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

}

DbResult<void> check_library_file(fs::path const& path)
{
    std::error_code error;
    auto file = path;
    if (fs::is_symlink(fs::symlink_status(path, error))) {
        // Most likely a drive that is not there now: a new library at the far end would hide the
        // real one.
        if (fs::status(path, error).type() == fs::file_type::not_found) {
            return refuse(text::path_to_text(path) + " is a link to " + text::path_to_text(fs::read_symlink(path, error))
                + ", which does not exist. Bring that file back, or remove the link to start a new library");
        }
        if (auto real = fs::canonical(path, error); !error)
            file = std::move(real);
    }
    auto const status = fs::status(file, error);
    if (status.type() == fs::file_type::not_found)
        return check_folder(file);
    if (error)
        return refuse(text::path_to_text(file) + " can't be read: " + error.message());
    if (status.type() != fs::file_type::regular)
        return refuse(text::path_to_text(file) + " is " + kind_of(status.type()) + ", not a library file."
            " It was left unchanged; move it away to start a new library");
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
