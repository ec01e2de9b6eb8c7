/*
 * Opens, copies and stamps files for the vault over POSIX descriptors. `copy_file_contents` opens
 * its source through `open_regular_for_reading` and creates the target. `copy_save_contents` then
 * copies the bytes and sets the source's times, and the target's close is checked. `stamp_of`
 * turns a `stat` result into a `FileStamp`. `read_file_stamp` resolves the path from the working
 * directory, while `read_file_stamps` reuses one folder descriptor as long as consecutive files
 * share a parent. Failing system calls report errno in the generic category.
 */
#include "core/saves/vault_files.hpp"

#include <base/descriptor.hpp>
#include <base/descriptor_io.hpp>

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

}

std::expected<int, std::error_code> open_regular_for_reading(fs::path const& path)
{
    Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!file.valid())
        return std::unexpected(last_error());
    struct stat info {};
    // Checking the open descriptor rather than the path means a file put at the path after the
    // open cannot change the answer.
    if (::fstat(file.get(), &info) != 0)
        return std::unexpected(last_error());
    if (!S_ISREG(info.st_mode))
        return std::unexpected(std::make_error_code(std::errc::invalid_argument));
    // Ownership passes to the caller, who must close the returned descriptor.
    return file.release();
}

std::expected<void, std::error_code> copy_save_contents(int in, int out, CopyStop const& stopped)
{
    // Read before the copy, which may move the access time on.
    struct stat info {};
    if (::fstat(in, &info) != 0)
        return std::unexpected(last_error());
    // With no stop function, copy_all runs in its own chunks; with one, the stop is asked every 4
    // MiB.
    auto const copied = stopped ? copy_all(in, out, STOPPABLE_COPY_CHUNK, stopped) : copy_all(in, out);
    if (!copied)
        return copied;
    // futimens takes the access time first, then the modification time.
    struct timespec const times[2] = { info.st_atim, info.st_mtim };
    (void)::futimens(out, times);
    return {};
}

std::expected<void, std::error_code> copy_file_contents(fs::path const& from, fs::path const& to, CopyStop const& stopped)
{
    auto const opened = open_regular_for_reading(from);
    if (!opened)
        return std::unexpected(opened.error());
    Descriptor in(*opened);
    // O_TRUNC empties a file already at `to`; mode 0644 applies only when the file is created.
    Descriptor out(::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (!out.valid())
        return std::unexpected(last_error());
    if (auto copied = copy_save_contents(in.get(), out.get(), stopped); !copied)
        return copied;
    // A failed close fails the copy, since a write error may first show there.
    if (!out.close())
        return std::unexpected(last_error());
    return {};
}

namespace {

FileStamp stamp_of(int folder_fd, char const* path)
{
    struct stat info {};
    // Flags 0 follow links; a failed stat yields a default stamp.
    if (::fstatat(folder_fd, path, &info, 0) != 0)
        return {};
    FileStamp stamp { .size = static_cast<std::uint64_t>(info.st_size) };
    // A time before 1970 leaves `modified_ns` at its default. Otherwise seconds × 10^9 +
    // nanoseconds is computed in 128 bits, so 1 s and 500 ns give 1000000500.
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
        // A path with no parent or no file name is stamped through its full path.
        if (!file.has_filename() || parent.empty()) {
            stamps.push_back(read_file_stamp(file));
            continue;
        }
        // A new parent replaces the open folder descriptor. If that open failed, the invalid
        // descriptor stays for this parent and each of its files falls back to its full path.
        if (open_folder != parent) {
            folder.emplace(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            open_folder = std::move(parent);
        }
        stamps.push_back(folder->valid() ? stamp_of(folder->get(), file.filename().c_str()) : read_file_stamp(file));
    }
    return stamps;
}

}
