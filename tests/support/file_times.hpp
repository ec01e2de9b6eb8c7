#pragma once

// A file's access and modification times to the nanosecond, read and set, for tests of copies that
// must keep them.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fcntl.h>
#include <ostream>
#include <stdexcept>
#include <sys/stat.h>

namespace veskaro::testing {

// Nanoseconds since 1970.
struct FileTimes {
    std::int64_t accessed = 0;
    std::int64_t modified = 0;
    bool operator==(FileTimes const&) const = default;
    friend std::ostream& operator<<(std::ostream& out, FileTimes const& times)
    {
        return out << "{accessed " << times.accessed << ", modified " << times.modified << "}";
    }
};

// The times as the file system keeps them; zeros when the file can't be read.
inline FileTimes file_times(std::filesystem::path const& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return {};
    auto const nanoseconds = [](timespec const& time) { return std::int64_t { time.tv_sec } * 1'000'000'000 + time.tv_nsec; };
    return { nanoseconds(info.st_atim), nanoseconds(info.st_mtim) };
}

// Sets both times, then answers them as the file system kept them, which may be coarser.
inline FileTimes set_file_times(std::filesystem::path const& path, FileTimes const& times)
{
    auto const spec = [](std::int64_t nanoseconds) { return timespec { nanoseconds / 1'000'000'000, nanoseconds % 1'000'000'000 }; };
    timespec const both[2] = { spec(times.accessed), spec(times.modified) };
    if (::utimensat(AT_FDCWD, path.c_str(), both, 0) != 0)
        throw std::runtime_error("couldn't set the times of " + path.string());
    return file_times(path);
}

// A save written `age` ago and last read an hour later, with a fraction of a second that a copy
// dropping it would lose.
inline FileTimes saved_ago(std::chrono::hours age)
{
    auto const now = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch());
    auto const modified = std::chrono::nanoseconds(now - age) + std::chrono::nanoseconds(123'456'789 + age.count());
    return { (modified + std::chrono::hours(1)).count(), modified.count() };
}

}
