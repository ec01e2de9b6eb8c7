#pragma once

// A folder tree built by a test in a fresh temporary folder and removed afterwards.

#include "support/temp_folder.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

namespace veskaro::testing {

class TempTree : public TempFolder {
public:
    [[nodiscard]] std::filesystem::path const& root() const { return path(); }

    // A file of `size` bytes, its folders created; a relative path ending in "/" is a folder.
    std::filesystem::path add(std::string_view relative, std::size_t size = 0) const
    {
        auto const path = root() / relative;
        if (relative.ends_with('/')) {
            std::filesystem::create_directories(path);
            return path;
        }
        std::filesystem::create_directories(path.parent_path());
        std::ofstream out(path, std::ios::binary);
        out << std::string(size, 'x');
        return path;
    }

    std::filesystem::path link(std::string_view relative, std::filesystem::path const& target) const
    {
        auto const path = root() / relative;
        std::filesystem::create_directories(path.parent_path());
        std::filesystem::create_symlink(target, path);
        return path;
    }
};

}
