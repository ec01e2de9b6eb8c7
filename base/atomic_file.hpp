#pragma once

// Files that other code reads later are written whole or not at all: the bytes go to a new file
// under a temporary name in the same folder, are flushed to the disk and renamed into place, and
// the folder is flushed too. A reader, or the next start after a crash or a power cut, finds the
// old file or the new one, never half of one.

#include "base/descriptor.hpp"

#include <sys/types.h>

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace veskaro {

// How the temporary names of `temporary_name` begin.
inline constexpr std::string_view temporary_name_prefix = ".veskaro-";

// A new name, unique in this process: ".veskaro-<pid>-<counter>".
[[nodiscard]] std::string temporary_name();

// What putting a file in place does with a file already of its name.
enum class Existing { Replace, Keep };

// A new file being written under a temporary name in an open folder. It is removed again unless
// it is put in place.
class TemporaryFile {
public:
    struct Options {
        // The new file's permission bits, before the process's umask.
        mode_t mode = 0644;
        // The temporary name; none picks a new one with `temporary_name`. A file that a killed
        // writer left at a fixed name is replaced, never written through.
        std::optional<std::string> name;
    };

    // Creates the file in `folder`, which must stay open as long as this lives. A link at the
    // temporary name is never followed.
    [[nodiscard]] static std::expected<TemporaryFile, std::error_code> create(int folder, Options options);
    [[nodiscard]] static std::expected<TemporaryFile, std::error_code> create(int folder) { return create(folder, {}); }

    TemporaryFile(TemporaryFile&& other) noexcept;
    TemporaryFile& operator=(TemporaryFile&&) = delete;
    ~TemporaryFile();

    [[nodiscard]] int fd() const { return m_file.get(); }
    [[nodiscard]] std::string const& name() const { return m_name; }

    // Flushes the contents to the disk and closes the file.
    [[nodiscard]] std::expected<void, std::error_code> finish();

    // Renames the finished file to `name` in its folder, then flushes the folder. With
    // `Existing::Keep`, a file of that name (a link included) stays and this fails with
    // `file_exists`.
    [[nodiscard]] std::expected<void, std::error_code> put_in_place(std::string const& name, Existing existing = Existing::Replace);

private:
    TemporaryFile(int folder, std::string name, Descriptor file);

    int m_folder;
    std::string m_name;
    Descriptor m_file;
    bool m_placed = false;
};

// Creates or replaces `file` with exactly these bytes, through a temporary file as above. The
// folder must exist.
[[nodiscard]] std::expected<void, std::error_code> write_file_atomically(std::filesystem::path const& file,
    std::string_view bytes, mode_t mode = 0644);

}
