/*
 * Copies a cover into the covers folder, naming it by what its content is. copy_cover reads up to
 * PICTURE_SIGNATURE_SIZE bytes to choose the extension. It then opens the file again by
 * descriptor, copies only a regular file, and streams it into a temporary file in the covers
 * folder, which is put in place under the final name.
 */
#include "app/import/cover_copy.hpp"

#include <base/atomic_file.hpp>
#include <base/descriptor_io.hpp>

#include <fstream>

#include <fcntl.h>
#include <sys/stat.h>

namespace veskaro {

namespace fs = std::filesystem;

namespace {

// A short file is no error: it answers the bytes it has, and picture_extension rejects it by
// length. Only a failed open or a bad read answers none.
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
    // AVIF marks its box type at offset 4 and its brand at offset 8; both the still brand and the
    // sequence brand count.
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

    // The mode given to the copy comes from this same descriptor, after it is checked to be a
    // regular file.
    Descriptor in(::open(picture.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat info {};
    if (!in.valid() || ::fstat(in.get(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    // The temporary file is made through the folder's descriptor, so it is put in place within the
    // same folder.
    Descriptor folder(::open(covers_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.valid())
        return std::nullopt;
    auto out = TemporaryFile::create(folder.get());
    // The copy keeps the picture's permissions, as a copy of a file does.
    if (!out || !copy_all(in.get(), out->fd()) || ::fchmod(out->fd(), info.st_mode & 07777) != 0 || !out->finish()
        || !out->put_in_place(target.filename().native()))
        return std::nullopt;
    return target;
}

}
