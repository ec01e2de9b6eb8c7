#include "core/local/folder_size.hpp"

#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

namespace veskaro {

namespace {

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

bool is_dot_entry(char const* name)
{
    return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
}

}

std::uint64_t folder_size(std::filesystem::path const& folder, std::uint64_t entry_limit)
{
    std::uint64_t bytes = 0;
    std::uint64_t entries = 0;
    std::vector<std::string> pending { folder.native() };
    while (!pending.empty()) {
        auto const current = std::move(pending.back());
        pending.pop_back();
        // O_NOFOLLOW: the folders pushed are real folders, and one swapped for a link meanwhile
        // is not followed.
        int const fd = ::open(current.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (current == folder.native() ? 0 : O_NOFOLLOW));
        if (fd < 0)
            continue;
        std::unique_ptr<DIR, DirCloser> dir(::fdopendir(fd));
        if (!dir) {
            ::close(fd);
            continue;
        }
        while (auto const* entry = ::readdir(dir.get())) {
            if (is_dot_entry(entry->d_name))
                continue;
            // The listing says what most entries are; only files (for their size) and entries
            // of unknown type need a look of their own, and that look never follows a link.
            unsigned char type = entry->d_type;
            off_t size = 0;
            if (type == DT_REG || type == DT_UNKNOWN) {
                struct stat status {};
                if (::fstatat(::dirfd(dir.get()), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0)
                    continue;
                type = S_ISDIR(status.st_mode) ? DT_DIR : S_ISLNK(status.st_mode) ? DT_LNK : DT_REG;
                size = status.st_size;
            }
            if (++entries > entry_limit)
                return bytes;
            if (type == DT_DIR)
                pending.push_back(current + "/" + entry->d_name);
            else if (type != DT_LNK && size > 0)
                bytes += static_cast<std::uint64_t>(size);
        }
    }
    return bytes;
}

}
