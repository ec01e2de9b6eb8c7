#include "platform/file_write.hpp"

#include <cerrno>
#include <cstring>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace veskaro::platform {

namespace fs = std::filesystem;

namespace {

// Closes a descriptor when it goes out of scope.
class Descriptor {
public:
    explicit Descriptor(int fd)
        : m_fd(fd)
    {
    }
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(Descriptor const&) = delete;
    Descriptor& operator=(Descriptor const&) = delete;
    int get() const { return m_fd; }
    // Closes now and tells whether the kernel reported a failure of the last writes.
    bool close()
    {
        int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0;
    }

private:
    int m_fd;
};

bool write_all(int fd, std::string_view data)
{
    while (!data.empty()) {
        auto written = ::write(fd, data.data(), data.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

std::string failure(std::string_view what, fs::path const& path, int error)
{
    return std::string(what) + " " + path.string() + ": " + std::strerror(error);
}

}

fs::path unfinished_write_path(fs::path const& file)
{
    auto temporary = file;
    temporary += ".tmp";
    return temporary;
}

std::expected<void, std::string> write_file_durably(fs::path const& file, std::string_view text)
{
    std::error_code error;
    auto folder = file.parent_path();
    fs::create_directories(folder, error);
    if (error)
        return std::unexpected("can't create " + folder.string() + ": " + error.message());

    auto temporary = unfinished_write_path(file);
    {
        Descriptor out(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
        if (out.get() < 0)
            return std::unexpected(failure("can't write", temporary, errno));
        if (!write_all(out.get(), text) || ::fsync(out.get()) != 0 || !out.close()) {
            auto message = failure("can't write", temporary, errno);
            fs::remove(temporary, error);
            return std::unexpected(message);
        }
    }
    if (::rename(temporary.c_str(), file.c_str()) != 0) {
        auto message = failure("can't write", file, errno);
        fs::remove(temporary, error);
        return std::unexpected(message);
    }
    // The new name lives in the folder: flush it too, or a power cut may bring the old file back.
    // The file itself is complete either way, so a folder that can't be flushed is no failure.
    Descriptor directory(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.get() >= 0)
        ::fsync(directory.get());
    return {};
}

void remove_unfinished_write(fs::path const& file)
{
    std::error_code error;
    fs::remove(unfinished_write_path(file), error);
}

std::optional<std::string> read_small_file(fs::path const& file, std::size_t limit)
{
    Descriptor in(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    struct stat status {};
    if (in.get() < 0 || ::fstat(in.get(), &status) != 0 || !S_ISREG(status.st_mode) || static_cast<std::size_t>(status.st_size) > limit)
        return std::nullopt;
    std::string text;
    char buffer[8192];
    for (;;) {
        auto got = ::read(in.get(), buffer, sizeof(buffer));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 || text.size() + static_cast<std::size_t>(got) > limit)
            return std::nullopt;
        if (got == 0)
            return text;
        text.append(buffer, static_cast<std::size_t>(got));
    }
}

}
