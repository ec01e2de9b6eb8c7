#pragma once

// Fixture helpers for the play tests: a temporary folder with scripts and copied programs.

#include "support/temp_folder.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

namespace veskaro::testing {

// A temporary folder with scripts and copied programs.
class GameFolder : public TempFolder {
public:
    [[nodiscard]] std::filesystem::path const& root() const { return path(); }

    // A file with the bytes, its folders created; executable when asked.
    std::filesystem::path write(std::string_view relative, std::string_view bytes, bool executable = false) const
    {
        auto const path = root() / relative;
        std::filesystem::create_directories(path.parent_path());
        {
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out << bytes;
        }
        if (executable)
            std::filesystem::permissions(path, std::filesystem::perms::owner_all);
        return path;
    }

    // A copy of a system program, so that its process runs from inside this folder.
    std::filesystem::path copy_program(std::filesystem::path const& program, std::string_view relative) const
    {
        auto const path = root() / relative;
        std::filesystem::create_directories(path.parent_path());
        std::filesystem::copy_file(program, path);
        return path;
    }
};

// The whole content of a file, "" when it cannot be read.
inline std::string read_text(std::filesystem::path const& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}
