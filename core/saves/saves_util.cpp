#include "core/saves/saves_util.hpp"

#include "core/text/unicode.hpp"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace veskaro::saves {

namespace fs = std::filesystem;

bool path_less(fs::path const& a, fs::path const& b)
{
    // Comparing component by component is comparing the texts byte by byte with the separator
    // counted below every other byte: a component that ends first is the smaller. This way no
    // component is copied out, which matters when a save folder of thousands of files is sorted.
    auto const rank = [](char c) { return c == '/' ? 0 : static_cast<unsigned char>(c) + 1; };
    std::string_view const x = a.native();
    std::string_view const y = b.native();
    auto const [x_at, y_at] = std::ranges::mismatch(x, y);
    if (x_at == x.end() || y_at == y.end())
        return x_at == x.end() && y_at != y.end();
    return rank(*x_at) < rank(*y_at);
}

void sort_paths(std::vector<fs::path>& paths)
{
    std::stable_sort(paths.begin(), paths.end(), path_less);
}

std::optional<std::string> read_whole_file(fs::path const& path)
{
    // Non-blocking so that a named pipe in place of the file cannot stall the caller.
    int const fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    std::string bytes;
    bytes.reserve(static_cast<size_t>(info.st_size));
    char buffer[65536];
    while (true) {
        ssize_t const count = ::read(fd, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (count == 0)
            break;
        bytes.append(buffer, static_cast<size_t>(count));
    }
    ::close(fd);
    return bytes;
}

bool is_valid_utf8(std::string_view bytes)
{
    return text::lossy_utf8(bytes) == bytes;
}

bool is_plain_component(std::string_view name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    if (name.find('/') != std::string_view::npos || name.find('\\') != std::string_view::npos)
        return false;
    return !fs::path(name).has_root_path();
}

std::optional<std::string_view> file_extension(std::string_view file_name)
{
    auto const dot = file_name.rfind('.');
    if (dot == std::string_view::npos || dot == 0)
        return std::nullopt;
    return file_name.substr(dot + 1);
}

std::string_view file_stem(std::string_view file_name)
{
    auto const dot = file_name.rfind('.');
    if (dot == std::string_view::npos || dot == 0)
        return file_name;
    return file_name.substr(0, dot);
}

std::optional<fs::path> relative_below(fs::path const& file, fs::path const& folder)
{
    auto [folder_end, file_at] = std::ranges::mismatch(folder, file);
    if (folder_end != folder.end() || file_at == file.end())
        return std::nullopt;
    fs::path relative;
    for (; file_at != file.end(); ++file_at)
        relative /= *file_at;
    return relative;
}

bool is_folder(fs::path const& path)
{
    std::error_code error;
    return fs::is_directory(path, error);
}

bool is_regular_file(fs::path const& path)
{
    std::error_code error;
    return fs::is_regular_file(path, error);
}

}
