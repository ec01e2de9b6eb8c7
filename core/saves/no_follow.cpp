#include "core/saves/no_follow.hpp"

#include "core/saves/temporary_names.hpp"
#include "core/saves/vault_files.hpp"

#include <cerrno>
#include <cstdio>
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
        return std::unexpected(last_error());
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

// Copies the regular file `from` into the open folder under a new temporary name and answers
// that name; nothing of a failed copy stays.
std::expected<std::string, std::error_code> copy_to_temporary(fs::path const& from, int folder)
{
    auto const opened = open_regular_for_reading(from);
    if (!opened)
        return std::unexpected(opened.error());
    Descriptor in(*opened);
    auto temporary = temporary_name();
    Descriptor out(::openat(folder, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (out.get() < 0)
        return std::unexpected(last_error());
    auto copied = copy_descriptor_contents(in.get(), out.get());
    if (copied && !out.close())
        copied = std::unexpected(last_error());
    if (!copied) {
        ::unlinkat(folder, temporary.c_str(), 0);
        return std::unexpected(copied.error());
    }
    return temporary;
}

// Gives the temporary file its final name without replacing anything that is there: a file
// system that cannot rename so gets a hard link, which refuses an existing name too.
std::expected<void, std::error_code> rename_no_replace(int folder, std::string const& temporary, std::string const& name)
{
    int rc = ::renameat2(folder, temporary.c_str(), folder, name.c_str(), RENAME_NOREPLACE);
    if (rc != 0 && (errno == EINVAL || errno == ENOSYS)) {
        rc = ::linkat(folder, temporary.c_str(), folder, name.c_str(), 0);
        if (rc == 0)
            ::unlinkat(folder, temporary.c_str(), 0);
    }
    if (rc != 0)
        return std::unexpected(last_error());
    return {};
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

    auto const temporary = copy_to_temporary(from, folder);
    if (!temporary)
        return std::unexpected(temporary.error());
    if (::renameat(folder, temporary->c_str(), folder, name.c_str()) != 0) {
        auto const error = last_error();
        ::unlinkat(folder, temporary->c_str(), 0);
        return std::unexpected(error);
    }
    return {};
}

std::expected<void, std::error_code> copy_new_into_folder(fs::path const& from, int folder, std::string const& name)
{
    auto const temporary = copy_to_temporary(from, folder);
    if (!temporary)
        return std::unexpected(temporary.error());
    auto renamed = rename_no_replace(folder, *temporary, name);
    if (!renamed)
        ::unlinkat(folder, temporary->c_str(), 0);
    return renamed;
}

}
