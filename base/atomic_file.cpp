#include "base/atomic_file.hpp"

#include "base/descriptor_io.hpp"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace veskaro {

namespace {

std::error_code last_error()
{
    return std::error_code(errno, std::generic_category());
}

std::atomic<unsigned> counter { 0 };

// Gives the temporary file its final name without replacing anything that is there: a file
// system that cannot rename so gets a hard link, which refuses an existing name too.
int rename_no_replace(int folder, std::string const& temporary, std::string const& name)
{
    int rc = ::renameat2(folder, temporary.c_str(), folder, name.c_str(), RENAME_NOREPLACE);
    if (rc != 0 && (errno == EINVAL || errno == ENOSYS)) {
        rc = ::linkat(folder, temporary.c_str(), folder, name.c_str(), 0);
        if (rc == 0)
            ::unlinkat(folder, temporary.c_str(), 0);
    }
    return rc;
}

}

std::string temporary_name()
{
    return std::string(temporary_name_prefix) + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1));
}

TemporaryFile::TemporaryFile(int folder, std::string name, Descriptor file)
    : m_folder(folder)
    , m_name(std::move(name))
    , m_file(std::move(file))
{
}

TemporaryFile::TemporaryFile(TemporaryFile&& other) noexcept
    : m_folder(other.m_folder)
    , m_name(std::move(other.m_name))
    , m_file(std::move(other.m_file))
    , m_placed(std::exchange(other.m_placed, true))
{
}

TemporaryFile::~TemporaryFile()
{
    m_file = Descriptor();
    if (!m_placed)
        ::unlinkat(m_folder, m_name.c_str(), 0);
}

std::expected<TemporaryFile, std::error_code> TemporaryFile::create(int folder, Options options)
{
    auto name = options.name ? std::move(*options.name) : temporary_name();
    if (options.name)
        ::unlinkat(folder, name.c_str(), 0);
    Descriptor file(::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, options.mode));
    if (!file.valid())
        return std::unexpected(last_error());
    return TemporaryFile(folder, std::move(name), std::move(file));
}

std::expected<void, std::error_code> TemporaryFile::finish()
{
    if (::fsync(m_file.get()) != 0) {
        auto const error = last_error();
        m_file = Descriptor();
        return std::unexpected(error);
    }
    if (!m_file.close())
        return std::unexpected(last_error());
    return {};
}

std::expected<void, std::error_code> TemporaryFile::put_in_place(std::string const& name, Existing existing)
{
    int const rc = existing == Existing::Replace ? ::renameat(m_folder, m_name.c_str(), m_folder, name.c_str())
                                                 : rename_no_replace(m_folder, m_name, name);
    if (rc != 0)
        return std::unexpected(last_error());
    m_placed = true;
    // The new name lives in the folder: flush it too, or a power cut may bring the old file back.
    // The file itself is complete either way, so a folder that can't be flushed is no failure.
    ::fsync(m_folder);
    return {};
}

std::expected<void, std::error_code> write_file_atomically(std::filesystem::path const& file, std::string_view bytes, mode_t mode)
{
    auto const folder_path = file.parent_path();
    Descriptor folder(::open(folder_path.empty() ? "." : folder_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.valid())
        return std::unexpected(last_error());
    auto temporary = TemporaryFile::create(folder.get(), { .mode = mode });
    if (!temporary)
        return std::unexpected(temporary.error());
    if (auto written = write_all(temporary->fd(), bytes); !written)
        return written;
    if (auto finished = temporary->finish(); !finished)
        return finished;
    return temporary->put_in_place(file.filename().native());
}

}
