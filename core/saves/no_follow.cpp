#include "core/saves/no_follow.hpp"

#include "core/saves/vault_files.hpp"

#include <atomic>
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

std::atomic<unsigned> temporary_counter { 0 };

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

std::expected<void, std::error_code> copy_into_folder(fs::path const& from, int folder, std::string const& name)
{
    auto const opened = open_regular_for_reading(from);
    if (!opened)
        return std::unexpected(opened.error());
    Descriptor in(*opened);

    struct stat info {};
    if (::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISLNK(info.st_mode))
            return std::unexpected(std::make_error_code(std::errc::too_many_symbolic_link_levels));
        if (!S_ISREG(info.st_mode))
            return std::unexpected(std::make_error_code(std::errc::is_a_directory));
    } else if (errno != ENOENT) {
        return std::unexpected(last_error());
    }

    auto const temporary = name + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(temporary_counter.fetch_add(1));
    Descriptor out(::openat(folder, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (out.get() < 0)
        return std::unexpected(last_error());
    auto copied = copy_descriptor_contents(in.get(), out.get());
    if (copied && !out.close())
        copied = std::unexpected(last_error());
    if (copied && ::renameat(folder, temporary.c_str(), folder, name.c_str()) != 0)
        copied = std::unexpected(last_error());
    if (!copied)
        ::unlinkat(folder, temporary.c_str(), 0);
    return copied;
}

}
