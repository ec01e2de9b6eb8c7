#pragma once

// A folder tree built by a test in a fresh temporary folder and removed afterwards.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

namespace veskaro::testing {

class TempTree {
public:
    TempTree()
    {
        auto pattern = (std::filesystem::temp_directory_path() / "veskaro-test-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        m_root = pattern;
    }
    ~TempTree()
    {
        std::error_code ec;
        std::filesystem::permissions(m_root, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(m_root, ec);
    }
    TempTree(TempTree const&) = delete;
    TempTree& operator=(TempTree const&) = delete;

    [[nodiscard]] std::filesystem::path const& root() const { return m_root; }
    [[nodiscard]] std::filesystem::path operator/(std::string_view relative) const { return m_root / relative; }

    // A file of `size` bytes, its folders created; a relative path ending in "/" is a folder.
    std::filesystem::path add(std::string_view relative, std::size_t size = 0) const
    {
        auto const path = m_root / relative;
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
        auto const path = m_root / relative;
        std::filesystem::create_directories(path.parent_path());
        std::filesystem::create_symlink(target, path);
        return path;
    }

private:
    std::filesystem::path m_root;
};

}
