/*
 * Gives a test its own empty folder under the system temporary folder while the object lives.
 * Copying is deleted, so only one object ever removes it.
 */
#pragma once

#include <filesystem>
#include <random>
#include <string>

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempFolder {
public:
    TempFolder()
    {
        std::random_device random;
        m_path = std::filesystem::temp_directory_path() / ("veskaro-platform-" + std::to_string(random()) + std::to_string(random()));
        std::filesystem::create_directories(m_path);
        // The path is stored canonical, with any links in the temporary folder's path resolved.
        m_path = std::filesystem::canonical(m_path);
    }
    ~TempFolder()
    {
        std::error_code error;
        // The error_code form keeps a failed removal from throwing out of the destructor.
        std::filesystem::remove_all(m_path, error);
    }
    TempFolder(TempFolder const&) = delete;
    TempFolder& operator=(TempFolder const&) = delete;
    std::filesystem::path const& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};
