#include "core/saves/no_follow.hpp"

#include "core/saves/vault_files.hpp"
#include "core/util/try.hpp"

#include <base/atomic_file.hpp>

#include <cerrno>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace veskaro {

namespace fs = std::filesystem;

namespace {

std::error_code last_error()
{
    return std::error_code(errno, std::generic_category());
}

constexpr int folder_flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Why the folder `name` inside `parent` couldn't be opened. The system calls a link there "not a
// directory", which hides the cause; it is told as a link.
std::error_code not_opened(int parent, char const* name)
{
    auto const error = last_error();
    struct stat info {};
    if (::fstatat(parent, name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode))
        return std::make_error_code(std::errc::too_many_symbolic_link_levels);
    return error;
}

// Opens the folder `name` inside `parent`, making it when it is missing; a link is refused.
std::expected<Descriptor, std::error_code> open_or_make(int parent, char const* name)
{
    int fd = ::openat(parent, name, folder_flags);
    if (fd < 0 && errno == ENOENT) {
        if (::mkdirat(parent, name, 0755) != 0 && errno != EEXIST)
            return std::unexpected(last_error());
        fd = ::openat(parent, name, folder_flags);
    }
    if (fd < 0)
        return std::unexpected(not_opened(parent, name));
    return Descriptor(fd);
}

}

std::expected<Descriptor, std::error_code> open_folder_below(fs::path const& anchor, fs::path const& below)
{
    std::error_code error;
    fs::create_directories(anchor, error);
    if (error)
        return std::unexpected(error);
    Descriptor folder(::open(anchor.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0)
        return std::unexpected(last_error());
    for (auto const& component : below) {
        auto const& name = component.native();
        if (name.empty() || name == ".")
            continue;
        if (name == ".." || name == "/")
            return std::unexpected(std::make_error_code(std::errc::permission_denied));
        auto next = open_or_make(folder.get(), name.c_str());
        if (!next)
            return std::unexpected(next.error());
        folder = std::move(*next);
    }
    return folder;
}

namespace {

// Copies the regular file `from` into the open folder under a temporary name and renames it to
// `name`; nothing of a failed copy stays.
std::expected<void, std::error_code> copy_through_temporary(fs::path const& from, int folder, std::string const& name,
    Existing existing)
{
    auto const opened = open_regular_for_reading(from);
    if (!opened)
        return std::unexpected(opened.error());
    Descriptor in(*opened);
    auto out = TRY(TemporaryFile::create(folder));
    TRY_VOID(copy_save_contents(in.get(), out.fd()));
    TRY_VOID(out.finish());
    return out.put_in_place(name, existing);
}

}

std::expected<void, std::error_code> copy_into_folder(fs::path const& from, int folder, std::string const& name)
{
    struct stat info {};
    if (::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISLNK(info.st_mode))
            return std::unexpected(std::make_error_code(std::errc::too_many_symbolic_link_levels));
        if (!S_ISREG(info.st_mode))
            return std::unexpected(std::make_error_code(std::errc::is_a_directory));
    } else if (errno != ENOENT) {
        return std::unexpected(last_error());
    }

    return copy_through_temporary(from, folder, name, Existing::Replace);
}

std::expected<void, std::error_code> copy_new_into_folder(fs::path const& from, int folder, std::string const& name)
{
    return copy_through_temporary(from, folder, name, Existing::Keep);
}

}
