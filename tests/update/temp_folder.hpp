/*
 * Builds a folder under the system temporary directory, named from the running gtest test's name
 * plus a steady-clock tick count, and creates it when the object is constructed.
 */
#pragma once

// A fresh temporary folder for one test, removed at its end.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

namespace veskaro::testing {

class TempFolder {
public:
    TempFolder()
    {
        auto const* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_path = std::filesystem::temp_directory_path()
            / ("veskaro-update-test-" + std::string(info ? info->name() : "test") + "-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
        std::filesystem::create_directories(m_path);
    }
    ~TempFolder()
    {
        // The error_code overload keeps remove_all from throwing out of the destructor, and a
        // removal that fails is ignored.
        std::error_code error;
        std::filesystem::remove_all(m_path, error);
    }
    // Copying is deleted, so only one object ever removes a given folder.
    TempFolder(TempFolder const&) = delete;
    TempFolder& operator=(TempFolder const&) = delete;

    [[nodiscard]] std::filesystem::path const& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

}
