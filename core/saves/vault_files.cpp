#include "core/saves/vault_files.hpp"

#include <core/util/descriptor.hpp>

#include <atomic>
#include <optional>
#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace veskaro {

namespace fs = std::filesystem;

namespace {

std::error_code last_error()
{
    return std::error_code(errno, std::generic_category());
}

std::expected<void, std::error_code> write_all(int fd, char const* data, std::size_t size)
{
    while (size > 0) {
        ssize_t const written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            return std::unexpected(last_error());
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return {};
}

std::expected<void, std::error_code> copy_by_reading(int in, int out)
{
    std::string buffer(1 << 20, '\0');
    while (true) {
        ssize_t const count = ::read(in, buffer.data(), buffer.size());
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return std::unexpected(last_error());
        if (count == 0)
            return {};
        if (auto written = write_all(out, buffer.data(), static_cast<std::size_t>(count)); !written)
            return written;
    }
}

// The kernel copies without the data passing through this process, which keeps a large backup
// as fast as `cp`; file systems that cannot do so fall back to reading and writing.
std::expected<void, std::error_code> copy_descriptors(int in, int out)
{
    bool first = true;
    while (true) {
        ssize_t const count = ::copy_file_range(in, nullptr, out, nullptr, std::size_t(1) << 30, 0);
        if (count > 0) {
            first = false;
            continue;
        }
        if (count == 0)
            return {};
        if (errno == EINTR)
            continue;
        bool const unsupported = errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP || errno == EPERM;
        if (first && unsupported)
            return copy_by_reading(in, out);
        return std::unexpected(last_error());
    }
}

std::atomic<unsigned> temporary_counter { 0 };

}

std::expected<void, std::error_code> write_file(fs::path const& path, std::string_view bytes)
{
    auto temporary = path;
    temporary += ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(temporary_counter.fetch_add(1));
    Descriptor out(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    if (!out.valid())
        return std::unexpected(last_error());
    auto written = write_all(out.get(), bytes.data(), bytes.size());
    if (written && !out.close())
        written = std::unexpected(last_error());
    if (written && ::rename(temporary.c_str(), path.c_str()) != 0)
        written = std::unexpected(last_error());
    if (!written)
        ::unlink(temporary.c_str());
    return written;
}

std::expected<int, std::error_code> open_regular_for_reading(fs::path const& path)
{
    Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!file.valid())
        return std::unexpected(last_error());
    struct stat info {};
    if (::fstat(file.get(), &info) != 0)
        return std::unexpected(last_error());
    if (!S_ISREG(info.st_mode))
        return std::unexpected(std::make_error_code(std::errc::invalid_argument));
    return file.release();
}

std::expected<void, std::error_code> copy_file_contents(fs::path const& from, fs::path const& to)
{
    auto const opened = open_regular_for_reading(from);
    if (!opened)
        return std::unexpected(opened.error());
    Descriptor in(*opened);
    Descriptor out(::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (!out.valid())
        return std::unexpected(last_error());
    if (auto copied = copy_descriptors(in.get(), out.get()); !copied)
        return copied;
    if (!out.close())
        return std::unexpected(last_error());
    return {};
}

std::expected<void, std::error_code> copy_descriptor_contents(int in, int out)
{
    return copy_descriptors(in, out);
}

namespace {

FileStamp stamp_of(int folder_fd, char const* path)
{
    struct stat info {};
    if (::fstatat(folder_fd, path, &info, 0) != 0)
        return {};
    FileStamp stamp { .size = static_cast<std::uint64_t>(info.st_size) };
    if (info.st_mtim.tv_sec >= 0)
        stamp.modified_ns = static_cast<Uint128>(info.st_mtim.tv_sec) * 1'000'000'000u + static_cast<unsigned>(info.st_mtim.tv_nsec);
    return stamp;
}

}

FileStamp read_file_stamp(fs::path const& path)
{
    return stamp_of(AT_FDCWD, path.c_str());
}

std::vector<FileStamp> read_file_stamps(std::vector<fs::path> const& files)
{
    std::vector<FileStamp> stamps;
    stamps.reserve(files.size());
    std::optional<fs::path> open_folder;
    std::optional<Descriptor> folder;
    for (auto const& file : files) {
        auto parent = file.parent_path();
        if (!file.has_filename() || parent.empty()) {
            stamps.push_back(read_file_stamp(file));
            continue;
        }
        if (open_folder != parent) {
            folder.emplace(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            open_folder = std::move(parent);
        }
        stamps.push_back(folder->valid() ? stamp_of(folder->get(), file.filename().c_str()) : read_file_stamp(file));
    }
    return stamps;
}

}
