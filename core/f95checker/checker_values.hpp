#pragma once

// The small readings of F95Checker's values, apart from the database so that each can be checked
// on its own: type and status ids, playtime, labels, the executables' folder and the files beside
// the database. Private to the reader.

#include "core/store/game.hpp"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace veskaro::checker {

// The engine of F95Checker's type id, or none when the type is not a game.
[[nodiscard]] std::optional<Engine> type_engine(std::int64_t type_id);

// F95Checker's status id; anything unknown is ongoing.
[[nodiscard]] DevStatus status_from_id(std::int64_t status_id);

// Seconds as a count: NaN and negative values are 0, values from 2^63 up the largest count; the
// fraction is cut off. Clamped before the conversion, so no value is out of the integer's range.
[[nodiscard]] std::int64_t playtime_from_seconds(double seconds);

// None when the text is empty or only white space; else the text unchanged.
[[nodiscard]] std::optional<std::string> non_blank(std::string text);

// The text when it begins with exactly "http".
[[nodiscard]] std::optional<std::string> http_url_only(std::optional<std::string> text);

// The ids of a JSON array of integers; anything else gives none.
[[nodiscard]] std::vector<std::int64_t> label_ids(std::string_view json);

// The label names of the ids in order (unknown ids dropped, repeats kept), then the tab's name
// unless an equal name is already among them.
[[nodiscard]] std::vector<std::string> label_names(std::vector<std::int64_t> const& ids, std::optional<std::int64_t> tab,
    std::map<std::int64_t, std::string> const& labels, std::map<std::int64_t, std::string> const& tabs);

// The folder that relative executables are found in, from the settings' `default_exe_dir`: a
// JSON object of texts keyed by operating system, whose "2" (Linux) entry counts, else its "1"
// (Windows) entry; or, from older versions, a plain path. None for anything else.
[[nodiscard]] std::optional<std::filesystem::path> default_exe_dir(std::string_view stored);

// The first of the executables (a JSON array of path texts) that is an existing file: web
// addresses are skipped, relative paths are taken inside `exe_dir` and skipped without it.
[[nodiscard]] std::optional<std::filesystem::path> find_executable(std::string_view executables,
    std::optional<std::filesystem::path> const& exe_dir);

// The pictures of F95Checker's images folder, listed once: for each thread id, the first file in
// listing order whose name is "{id}." and anything.
class CoverIndex {
public:
    CoverIndex() = default;
    // An empty index when there is no folder or it cannot be listed.
    explicit CoverIndex(std::optional<std::filesystem::path> const& images);

    [[nodiscard]] std::optional<std::filesystem::path> find(std::int64_t id) const;

private:
    // Keyed by the file name's text before its first dot.
    std::unordered_map<std::string, std::filesystem::path> m_covers;
};

// The first file in the images folder named "{id}." and anything, in listing order.
[[nodiscard]] std::optional<std::filesystem::path> find_cover(std::optional<std::filesystem::path> const& images, std::int64_t id);

}
