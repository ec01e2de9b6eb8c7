#include "core/saves/folder_reader.hpp"

#include <cerrno>
#include <memory>

#include <dirent.h>

namespace veskaro {

namespace fs = std::filesystem;

std::optional<FolderReader> FolderReader::open(fs::path const& folder)
{
    std::shared_ptr<DIR> dir(opendir(folder.c_str()), [](DIR* d) {
        if (d != nullptr)
            closedir(d);
    });
    if (!dir)
        return std::nullopt;
    return FolderReader(folder, [dir]() -> Step {
        errno = 0;
        dirent const* entry = readdir(dir.get());
        if (entry == nullptr) {
            if (errno != 0)
                return std::unexpected(std::error_code(errno, std::generic_category()));
            return std::nullopt;
        }
        return std::string(entry->d_name);
    });
}

FolderReader::FolderReader(fs::path folder, Source source)
    : m_folder(std::move(folder))
    , m_source(std::move(source))
{
}

std::optional<fs::path> FolderReader::next()
{
    std::size_t failures = 0;
    while (m_source) {
        auto step = m_source();
        if (!step) {
            // readdir has passed the entry it could not give (an inode number too large for
            // the caller, a damaged entry on a network or FUSE folder): try the next one.
            if (++failures < max_failures_in_a_row)
                continue;
            break;
        }
        failures = 0;
        if (!*step)
            break;
        auto const& name = **step;
        if (name == "." || name == "..")
            continue;
        return m_folder / name;
    }
    m_source = nullptr;
    return std::nullopt;
}

}
