#pragma once

// The folders whose files the page may load, and the check that a requested file lies inside one.

#include <expected>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veskaro::platform {

// True when `path` is `folder` itself or lies below it, compared component by component (so
// "/a/covers2" is not inside "/a/covers"). Both paths must already be absolute and resolved.
bool is_inside(std::filesystem::path const& path, std::filesystem::path const& folder);

class FolderScope {
public:
    // Resolves the folder (symlinks included) and allows it with everything below it.
    std::expected<void, std::string> allow(std::filesystem::path const& folder);

    // The real path of the file a /files/ address names (the part after "/files/", still
    // percent-encoded), or none when it is not an absolute path, does not exist, is not a
    // regular file or does not lie inside an allowed folder once symlinks are resolved.
    std::optional<std::filesystem::path> resolve(std::string_view encoded) const;

private:
    mutable std::mutex m_mutex;
    std::vector<std::filesystem::path> m_folders;
};

}
