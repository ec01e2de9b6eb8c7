/*
 * Writes a small file by creating a temporary file beside it, writing all the text, finishing it
 * and renaming it over the target, all relative to an open descriptor of the folder. The temporary
 * name is the file's name plus ".tmp", shared by remove_unfinished_write, which clears a leftover
 * one. Errors name the path and the system's message.
 */
#include "platform/file_write.hpp"

#include <base/atomic_file.hpp>
#include <base/descriptor_io.hpp>

#include <cerrno>
#include <cstring>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace veskaro::platform {

namespace fs = std::filesystem;

namespace {

std::string failure(std::string_view what, fs::path const& path, int error)
{
    return std::string(what) + " " + path.string() + ": " + std::strerror(error);
}

}

// For example, "window.json" becomes "window.json.tmp".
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
    // A bare file name has an empty parent, so the working folder is opened instead.
    Descriptor directory(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!directory.valid())
        return std::unexpected(failure("can't write", temporary, errno));
    auto out = TemporaryFile::create(directory.get(), { .mode = 0666, .name = temporary.filename().native() });
    if (!out)
        return std::unexpected(failure("can't write", temporary, out.error().value()));
    auto written = write_all(out->fd(), text);
    // finish runs only after the whole text was written, and its error is reported under the
    // temporary name.
    if (written)
        written = out->finish();
    if (!written)
        return std::unexpected(failure("can't write", temporary, written.error().value()));
    if (auto placed = out->put_in_place(file.filename().native()); !placed)
        return std::unexpected(failure("can't write", file, placed.error().value()));
    return {};
}

void remove_unfinished_write(fs::path const& file)
{
    std::error_code error;
    // The error is ignored, since a missing temporary file is the usual case.
    fs::remove(unfinished_write_path(file), error);
}

}
