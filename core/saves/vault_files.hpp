#pragma once

// File reading and copying for the save vault: save files copied as they are, times included, and
// the metadata a backup reads of each save file.

#include "core/saves/backup_plan.hpp"

#include <expected>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <string_view>
#include <system_error>
#include <vector>

namespace veskaro {

// Opens a regular file for reading, links followed. It is opened without blocking, so that a
// named pipe put in its place cannot stall the caller; anything but a regular file is refused.
[[nodiscard]] std::expected<int, std::error_code> open_regular_for_reading(std::filesystem::path const& path);

// Asked between the chunks of a copy; true stops it.
using CopyStop = std::function<bool()>;

// How much a stoppable copy moves between two looks at its stop: a fifth of a second on a disk
// that reads 20 MiB a second.
inline constexpr std::size_t STOPPABLE_COPY_CHUNK = std::size_t(4) << 20;

// Copies everything from the open file `in` to the open file `out`, then gives `out` the access
// and modification times `in` had before it was read, to the nanosecond. A save's time is part of
// the save: the saves view and the games' own load screens date each slot by it. A file system
// that cannot take the times still gets the copy. A copy that `stopped` stops fails with
// `operation_canceled`, its start left in `out`.
[[nodiscard]] std::expected<void, std::error_code> copy_save_contents(int in, int out, CopyStop const& stopped = {});

// Copies a file's contents and times (links followed) to a new file at `to`, replacing one that
// is there.
[[nodiscard]] std::expected<void, std::error_code> copy_file_contents(std::filesystem::path const& from,
    std::filesystem::path const& to, CopyStop const& stopped = {});

// The size and last-write time of a file, links followed; zeros when they cannot be read.
[[nodiscard]] FileStamp read_file_stamp(std::filesystem::path const& path);

// The stamps of many files in order. Each folder is opened once and its files are looked up by
// name inside it, which spares the system resolving every full path: files listed in path order
// share their folders.
[[nodiscard]] std::vector<FileStamp> read_file_stamps(std::vector<std::filesystem::path> const& files);

}
