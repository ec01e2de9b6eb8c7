#include "app/import/cover_copy.hpp"

#include <fstream>
#include <system_error>
#include <unistd.h>

namespace veskaro {

namespace fs = std::filesystem;

namespace {

std::optional<std::string> first_bytes(fs::path const& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string bytes(PICTURE_SIGNATURE_SIZE, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (in.bad())
        return std::nullopt;
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

// Removes the temporary file unless it was renamed into place.
class TemporaryFile {
public:
    explicit TemporaryFile(fs::path path)
        : m_path(std::move(path))
    {
    }
    ~TemporaryFile()
    {
        if (m_path.empty())
            return;
        std::error_code error;
        fs::remove(m_path, error);
    }
    TemporaryFile(TemporaryFile const&) = delete;
    TemporaryFile& operator=(TemporaryFile const&) = delete;

    fs::path const& path() const { return m_path; }
    void release() { m_path.clear(); }

private:
    fs::path m_path;
};

}

std::optional<std::string_view> picture_extension(std::string_view bytes)
{
    auto const at = [&](std::size_t offset, std::string_view expected) { return bytes.substr(offset, expected.size()) == expected; };
    if (bytes.size() >= 4 && at(0, "GIF8"))
        return "gif";
    if (bytes.size() >= 4 && at(0, "\x89PNG"))
        return "png";
    if (bytes.size() >= 3 && at(0, "\xFF\xD8\xFF"))
        return "jpg";
    if (bytes.size() >= 12 && at(0, "RIFF") && at(8, "WEBP"))
        return "webp";
    if (bytes.size() >= 12 && at(4, "ftyp") && (at(8, "avif") || at(8, "avis")))
        return "avif";
    return std::nullopt;
}

std::optional<fs::path> copy_cover(fs::path const& picture, fs::path const& covers_dir, std::int64_t id)
{
    auto const bytes = first_bytes(picture);
    if (!bytes)
        return std::nullopt;
    auto const extension = picture_extension(*bytes);
    if (!extension)
        return std::nullopt;
    auto const target = covers_dir / (std::to_string(id) + "." + std::string(*extension));

    auto pattern = (covers_dir / ".import-XXXXXX").native();
    int const fd = ::mkstemp(pattern.data());
    if (fd < 0)
        return std::nullopt;
    ::close(fd);
    TemporaryFile temporary { fs::path(pattern) };
    std::error_code error;
    if (!fs::copy_file(picture, temporary.path(), fs::copy_options::overwrite_existing, error) || error)
        return std::nullopt;
    fs::rename(temporary.path(), target, error);
    if (error)
        return std::nullopt;
    temporary.release();
    return target;
}

}
