/*
 * Turns values from F95Checker's database into this program's terms. It maps type ids to engines
 * and status ids to development statuses, and clamps playtime to whole seconds. It reads the JSON
 * texts of label ids, of the executable folder setting and of executable lists into names and
 * existing paths. It also indexes an images folder by the id before each file name's first dot.
 * JSON is read strictly, so text that is not exactly one JSON value counts as absent.
 */
#include "core/f95checker/checker_values.hpp"

#include "core/text/strict_json.hpp"
#include "core/text/unicode.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <system_error>

namespace veskaro::checker {

namespace fs = std::filesystem;

namespace {

// `type_engines[0]` holds type id 2; `type_engine` subtracts this to index the table.
constexpr std::int64_t first_type_id = 2;

// F95Checker's type ids from 2 up; none marks a type that is not a game (tools, assets, comics,
// animations and the like).
constexpr std::array<std::optional<Engine>, 31> type_engines {
    Engine::Other,    // 2
    std::nullopt,     // 3
    Engine::Flash,    // 4
    Engine::Html,     // 5
    Engine::Java,     // 6
    std::nullopt,     // 7
    std::nullopt,     // 8
    Engine::Other,    // 9
    Engine::Qsp,      // 10
    Engine::Other,    // 11
    std::nullopt,     // 12
    Engine::RpgMaker, // 13
    Engine::RenPy,    // 14
    std::nullopt,     // 15
    Engine::Other,    // 16
    std::nullopt,     // 17
    std::nullopt,     // 18
    Engine::Unity,    // 19
    Engine::Unreal,   // 20
    Engine::Other,    // 21
    Engine::WolfRpg,  // 22
    Engine::Other,    // 23
    std::nullopt,     // 24
    std::nullopt,     // 25
    std::nullopt,     // 26
    std::nullopt,     // 27
    std::nullopt,     // 28
    std::nullopt,     // 29
    std::nullopt,     // 30
    Engine::Godot,    // 31
    Engine::Other,    // 32
};

bool is_valid_utf8(std::string_view text)
{
    return text::lossy_utf8(text) == text;
}

// The JSON text read strictly, or none when it is not exactly one JSON value.
std::optional<JsonNode> parse_json(std::string_view text)
{
    auto parsed = parse_strict_json(text);
    if (!parsed)
        return std::nullopt;
    return std::move(*parsed);
}

// The member's text when the member exists and is not empty.
std::optional<std::string> non_empty_member(JsonNode const& object, std::string_view key)
{
    auto const* member = last_member(object, key);
    if (!member || member->text.empty())
        return std::nullopt;
    return member->text;
}

}

std::optional<Engine> type_engine(std::int64_t type_id)
{
    // Ids outside 2 to 32 are not games: 1 and 33 give none, while 31 maps to index 29, Godot.
    if (type_id < first_type_id || type_id >= first_type_id + static_cast<std::int64_t>(type_engines.size()))
        return std::nullopt;
    return type_engines[static_cast<std::size_t>(type_id - first_type_id)];
}

DevStatus status_from_id(std::int64_t status_id)
{
    // Every id not listed here, 1, 0 and negatives included, reads as ongoing.
    switch (status_id) {
    case 2:
        return DevStatus::Completed;
    case 3:
        return DevStatus::OnHold;
    case 4:
        return DevStatus::Abandoned;
    default:
        return DevStatus::Ongoing;
    }
}

std::int64_t playtime_from_seconds(double seconds)
{
    // 2^63 is exactly representable as a double; every double below it converts safely.
    constexpr double limit = 9223372036854775808.0;
    // NaN and non-positive times give 0; other values are truncated, so 90.7 seconds gives 90.
    if (std::isnan(seconds) || seconds <= 0.0)
        return 0;
    // A value at or above 2^63 saturates to the largest int64 instead of overflowing the
    // conversion.
    if (seconds >= limit)
        return std::numeric_limits<std::int64_t>::max();
    return static_cast<std::int64_t>(seconds);
}

std::optional<std::string> non_blank(std::string text)
{
    // Tested trimmed but returned untrimmed, so the caller keeps the text as stored.
    if (text::trim_white_space(text).empty())
        return std::nullopt;
    return text;
}

std::optional<std::string> http_url_only(std::optional<std::string> text)
{
    if (!text || !text->starts_with("http"))
        return std::nullopt;
    return text;
}

std::vector<std::int64_t> label_ids(std::string_view json)
{
    auto const parsed = parse_json(json);
    if (!parsed || !parsed->is_array())
        return {};
    std::vector<std::int64_t> ids;
    // Any item that is not an integer drops the whole list, so [1, "2"] gives no ids.
    for (auto const& item : parsed->items) {
        if (item.kind == JsonNode::Kind::Signed)
            ids.push_back(item.signed_value);
        else if (item.kind == JsonNode::Kind::Unsigned) {
            // An id beyond the signed range names no label; it is dropped like any unknown id.
            if (item.unsigned_value <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
                ids.push_back(static_cast<std::int64_t>(item.unsigned_value));
        } else
            return {};
    }
    return ids;
}

std::vector<std::string> label_names(std::vector<std::int64_t> const& ids, std::optional<std::int64_t> tab,
    std::map<std::int64_t, std::string> const& labels, std::map<std::int64_t, std::string> const& tabs)
{
    std::vector<std::string> names;
    // Keeps the order of the ids and drops unknown ones; an id listed twice gives its name twice.
    for (auto const id : ids) {
        if (auto found = labels.find(id); found != labels.end())
            names.push_back(found->second);
    }
    if (tab) {
        // The tab's name comes last, and only when no label already has the same name.
        if (auto found = tabs.find(*tab); found != tabs.end() && std::ranges::find(names, found->second) == names.end())
            names.push_back(found->second);
    }
    return names;
}

std::optional<fs::path> default_exe_dir(std::string_view stored)
{
    auto const parsed = parse_json(stored);
    if (!parsed) {
        // Older versions kept one plain path, which is no JSON; text that opens an object or an
        // array is broken JSON, not a path.
        auto const trimmed = text::trim_white_space(stored);
        if (trimmed.empty() || trimmed.starts_with('{') || trimmed.starts_with('['))
            return std::nullopt;
        // The untrimmed text is used as the path; only the emptiness and bracket checks use the
        // trimmed one.
        return fs::path(std::string(stored));
    }
    if (!parsed->is_object())
        return std::nullopt;
    // A single non-text member makes the whole setting unusable rather than only that member.
    for (auto const& [key, value] : parsed->members) {
        if (value.kind != JsonNode::Kind::String)
            return std::nullopt;
    }
    // Member "2" is preferred over "1"; an empty member counts as missing.
    if (auto linux_dir = non_empty_member(*parsed, "2"))
        return fs::path(*linux_dir);
    if (auto windows_dir = non_empty_member(*parsed, "1"))
        return fs::path(*windows_dir);
    return std::nullopt;
}

std::optional<fs::path> find_executable(std::string_view executables, std::optional<fs::path> const& exe_dir)
{
    auto const parsed = parse_json(executables);
    if (!parsed || !parsed->is_array())
        return std::nullopt;
    // The list is rejected as a whole when any entry is not text.
    if (std::ranges::any_of(parsed->items, [](JsonNode const& item) { return item.kind != JsonNode::Kind::String; }))
        return std::nullopt;
    for (auto const& item : parsed->items) {
        // Entries holding "://" are addresses, not files, and are passed over.
        if (item.text.find("://") != std::string::npos)
            continue;
        fs::path candidate(item.text);
        if (candidate.is_relative()) {
            if (!exe_dir)
                continue;
            candidate = *exe_dir / candidate;
        }
        std::error_code error;
        // The first entry that names an existing regular file wins; a failed check counts as not
        // found.
        if (fs::is_regular_file(candidate, error))
            return candidate;
    }
    return std::nullopt;
}

CoverIndex::CoverIndex(std::optional<fs::path> const& images)
{
    if (!images)
        return;
    std::error_code error;
    // A folder that can't be opened leaves the index empty.
    fs::directory_iterator entries(*images, error);
    if (error)
        return;
    for (auto const end = fs::directory_iterator(); entries != end; entries.increment(error)) {
        // A listing that breaks off finds nothing after the break.
        if (error)
            return;
        auto const name = entries->path().filename().string();
        auto const dot = name.find('.');
        // The text before the first dot is the id that "{id}." can name: ids hold no dot.
        if (dot == std::string::npos || m_covers.contains(name.substr(0, dot)))
            continue;
        std::error_code entry_error;
        // Skipped entries don't claim their id, because the emplace below runs only after these
        // checks.
        if (!entries->is_regular_file(entry_error) || !is_valid_utf8(name))
            continue;
        m_covers.emplace(name.substr(0, dot), entries->path());
    }
}

std::optional<fs::path> CoverIndex::find(std::int64_t id) const
{
    // The id is matched as plain decimal text, so "012.jpg" is never found for id 12.
    auto found = m_covers.find(std::to_string(id));
    if (found == m_covers.end())
        return std::nullopt;
    return found->second;
}

std::optional<fs::path> find_cover(std::optional<fs::path> const& images, std::int64_t id)
{
    // Lists the whole folder for a single lookup; reading many ids goes through one `CoverIndex`
    // instead.
    return CoverIndex(images).find(id);
}

}
