#pragma once

// A folder's entries read one at a time, going on past an entry the system fails to give.
// std::filesystem::directory_iterator ends for good at the first such failure, which would hide
// every entry after it.

#include <cstddef>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <system_error>

namespace veskaro {

class FolderReader {
public:
    // One step of the listing underneath: the next name, none at its end, or the error of an
    // entry that could not be read.
    using Step = std::expected<std::optional<std::string>, std::error_code>;
    using Source = std::function<Step()>;

    // Failures in a row after which the listing is taken as broken rather than one bad entry.
    static constexpr std::size_t max_failures_in_a_row = 16;

    // The folder's entries through readdir; none when the folder cannot be opened.
    [[nodiscard]] static std::optional<FolderReader> open(std::filesystem::path const& folder);

    // Names come from `source`, joined to `folder`. Tests hand in failures this way.
    FolderReader(std::filesystem::path folder, Source source);

    // The next entry's path, or none at the end. "." and ".." are never given.
    [[nodiscard]] std::optional<std::filesystem::path> next();

private:
    std::filesystem::path m_folder;
    Source m_source;
};

}
