/*
 * Scans one folder for game folders and proposes a forum match for each, writing nothing to the
 * library. `scan_folder` first resolves the path, either given or picked, and checks it. It then
 * walks the folder on the blocking pool and reads the library's owners once. Folders any owner
 * already has are dropped off the pool. `RowBuilder` then builds one row per remaining folder in
 * order. It shares a `SearchCache` across all rows, remembers the first forum error or stop, and
 * maps each match back to its library owner. Progress events go out at the start, before each row,
 * and at the end. `scan_stop` only raises the flag that the rows and searches check.
 */
#include "app/scan/scan_folder.hpp"

#include "app/events.hpp"
#include "app/games/adding.hpp"
#include "app/games/blocking_call.hpp"
#include "app/games/folder_assign.hpp"
#include "app/games/folder_commands.hpp"
#include "app/messages.hpp"
#include "app/scan/scan_lookup.hpp"

#include <core/f95/search.hpp>
#include <core/local/folder_entries.hpp>
#include <core/local/folder_paths.hpp>
#include <core/scan/folder_scan.hpp>
#include <core/scan/search_names.hpp>
#include <core/store/store.hpp>
#include <core/text/unicode.hpp>
#include <core/util/try.hpp>

#include <algorithm>
#include <system_error>
#include <unordered_map>

namespace veskaro {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

namespace {

// The owners are built from every game in the library, including games that have no folder.
std::expected<std::vector<FolderOwner>, std::string> read_owners(Database& db)
{
    auto games = list_games(db);
    if (!games)
        return std::unexpected(db_error_text(games.error().message));
    return library_folder_owners(std::move(*games));
}

// The path checks; a failure is the message for the user.
std::expected<void, std::string> check_scan_path(fs::path const& path, std::string const& as_given)
{
    // The `error_code` overload of `status` never throws. Something that exists but is not a
    // directory gets the archive hint; a status error or a missing path gets "isn't a folder".
    std::error_code error;
    auto const status = fs::status(path, error);
    if (!error && fs::exists(status) && !fs::is_directory(status)) {
        return std::unexpected(folder_name_string(path)
            + " is a file, not a folder. If it's a game's archive, unpack it first, then add the folder.");
    }
    if (error || !fs::is_directory(status))
        return std::unexpected(as_given + " isn't a folder.");
    return {};
}

// One forum search that a Stop ends at once. The request it leaves is cancelled: the forum may sit
// on it until the client's time-out, and it holds the client's turn until it ends, so a search
// made by hand after the Stop would wait for it.
asio::awaitable<std::expected<std::vector<FeedEntry>, LookUpFailure>> search_unless_stopped(App& app, std::string query)
{
    // The handle is shared, so the search and this frame each hold it, and a stop can still cancel
    // the request after this frame stops waiting.
    auto cancel = std::make_shared<RequestCancel>();
    // An empty outer answer means the stop came first; the inner one is the forum's own result.
    auto answer = co_await app.state.scan_stop.unless_stopped(app.runtime, search_forum(*app.state.f95, std::move(query), cancel));
    if (!answer) {
        cancel->cancel();
        co_return std::unexpected(LookUpStopped {});
    }
    if (!*answer)
        co_return std::unexpected(std::move(answer->error()));
    co_return std::move(**answer);
}

class RowBuilder {
public:
    // `m_owners` is a reference, so the owners must outlive the builder. `try_emplace` keeps the
    // first index when an id repeats.
    RowBuilder(App& app, std::vector<FolderOwner> const& owners)
        : m_app(app)
        , m_owners(owners)
        , m_cache([&app](std::string query) { return search_unless_stopped(app, std::move(query)); })
    {
        for (std::size_t i = 0; i < owners.size(); ++i)
            m_owner_by_id.try_emplace(owners[i].id, i);
    }

    // Every folder gets a row. After an error or a stop, the row's hit, owner and sure fields are
    // null or false.
    asio::awaitable<Json> row(FoundPair const& entry, std::uint64_t done, std::uint64_t total)
    {
        auto const& [inspected, game] = entry;
        auto name = folder_name_string(inspected);
        auto const names = search_names_for(entry);
        auto guess = names.empty() ? name : names.front();
        // `done` is this folder's index, so the page sees the folder count before its look-up.
        emit_scan_progress(m_app, done, total, name);

        std::optional<ScanMatch> match;
        // A forum error ends all later look-ups. A raised stop stays raised until the next scan
        // clears it, so each later row records the stop without asking the forum.
        if (!m_error) {
            if (m_app.state.scan_stop.raised())
                m_stopped = true;
            else
                match = co_await look_up(names);
        }

        Json row;
        row["folder"] = text::path_to_text(game.folder);
        row["name"] = std::move(name);
        row["engine"] = to_text(game.engine);
        row["version"] = game.version ? Json(*game.version) : Json(nullptr);
        row["guess"] = std::move(guess);
        // An owner is present only when the matched thread is already a library game, whose folder
        // lies elsewhere or is unknown.
        FolderOwner const* owner = match ? owner_of(match->entry) : nullptr;
        row["hit"] = match ? build_search_hit(match->entry, owner != nullptr) : Json(nullptr);
        row["sure"] = match && match->sure;
        row["owner"] = owner ? folder_owner_to_json(*owner) : Json(nullptr);
        co_return row;
    }

    [[nodiscard]] std::optional<std::string> const& error() const { return m_error; }
    [[nodiscard]] bool stopped() const { return m_stopped; }

private:
    asio::awaitable<std::optional<ScanMatch>> look_up(std::vector<std::string> const& names)
    {
        // A forum error becomes the scan's error text; a stop only marks the scan as stopped.
        auto found = co_await look_up_folder(names, m_cache);
        if (!found) {
            if (auto const* error = std::get_if<F95Error>(&found.error()))
                m_error = "Stopped looking games up: " + describe_f95_error(*error) + ".";
            else
                m_stopped = true;
            co_return std::nullopt;
        }
        co_return std::move(*found);
    }

    FolderOwner const* owner_of(FeedEntry const& entry) const
    {
        auto const found = m_owner_by_id.find(static_cast<std::int64_t>(entry.thread_id));
        return found == m_owner_by_id.end() ? nullptr : &m_owners[found->second];
    }

    App& m_app;
    std::vector<FolderOwner> const& m_owners;
    std::unordered_map<std::int64_t, std::size_t> m_owner_by_id; // the first owner of each id
    SearchCache m_cache;
    std::optional<std::string> m_error;
    bool m_stopped = false;
};

}

// Moves the title and folder out of each game, which is why the games are taken by value.
std::vector<FolderOwner> library_folder_owners(std::vector<Game> games)
{
    std::vector<FolderOwner> owners;
    owners.reserve(games.size());
    for (auto& game : games)
        owners.push_back({ std::move(game.title), game.id, std::move(game.game_dir) });
    return owners;
}

std::vector<FoundPair> drop_known_folders(std::vector<FoundPair> found, std::vector<FolderOwner> const& owners)
{
    // Each folder is resolved once, not once per comparison: a scan may meet hundreds of each.
    std::vector<ResolvedFolder> known;
    for (auto const& owner : owners) {
        if (owner.folder)
            known.emplace_back(fs::path(*owner.folder));
    }
    std::vector<FoundPair> kept;
    kept.reserve(found.size());
    for (auto& entry : found) {
        // Each found folder is resolved here once and compared against every known folder.
        ResolvedFolder const folder(entry.second.folder);
        if (std::ranges::none_of(known, [&](ResolvedFolder const& other) { return folder.same_as(other); }))
            kept.push_back(std::move(entry));
    }
    return kept;
}

Json folder_owner_to_json(FolderOwner const& owner)
{
    Json json;
    json["id"] = owner.id;
    json["title"] = owner.title;
    json["folder"] = owner.folder ? Json(text::lossy_utf8(*owner.folder)) : Json(nullptr);
    return json;
}

void emit_scan_progress(App& app, std::uint64_t done, std::uint64_t total, std::string const& name)
{
    Json payload;
    payload["done"] = done;
    payload["total"] = total;
    payload["name"] = name;
    app.desktop.events.emit(SCAN_PROGRESS_EVENT, payload);
}

asio::awaitable<std::expected<Json, std::string>> scan_folder(App& app, std::optional<std::string> path)
{
    fs::path folder;
    if (path) {
        folder = fs::path(*path);
    } else {
        auto picked = co_await pick_folder(app, SCAN_PICK_TITLE, std::nullopt);
        if (!picked)
            co_return Json(nullptr);
        folder = std::move(*picked);
    }
    // A path that is not valid UTF-8 is refused before any file-system check.
    if (!text::is_valid_utf8(folder.native()))
        co_return std::unexpected(unusable_folder_text(folder));
    // The path as the user gave it, unchanged but for bytes that are no text.
    auto dir = path ? text::lossy_utf8(*path) : text::path_to_text(folder);
    if (auto checked = check_scan_path(folder, dir); !checked)
        co_return std::unexpected(checked.error());

    // Clearing here keeps a Stop from an earlier scan from ending this one.
    app.state.scan_stop.clear();
    // 0 of 0 with no name tells the page the walk has begun.
    emit_scan_progress(app, 0, 0, "");
    auto walk = co_await run_blocking(app, [&folder] { return scan_one_folder(folder); });
    if (!walk)
        co_return std::unexpected(walk.error());
    auto& walked = *walk;
    // For example, 401 game folders gives "... holds 401 folders with programs in them." and no
    // rows at all.
    if (walked.found.size() > MAX_SCANNED_FOLDERS) {
        co_return std::unexpected(dir + " holds " + std::to_string(walked.found.size())
            + " folders with programs in them. Choose the folder your games are in.");
    }

    // The owners are read once per scan, and the library lock is not held during the look-ups.
    auto const read = co_await with_library(app.state.library, read_owners);
    if (!read)
        co_return std::unexpected(read.error());
    auto const& owners = *read;
    // The count is taken before `walked.found` is moved away; `walked.skipped` is still used
    // below.
    auto const walked_count = walked.found.size();
    // Resolving the folders asks the file system for each: blocking work.
    auto const entries = co_await app.runtime.blocking([&walked, &owners] { return drop_known_folders(std::move(walked.found), owners); });
    auto const total = entries.size();

    RowBuilder builder(app, owners);
    Json found = Json::array();
    found.get_ref<Json::array_t&>().reserve(total);
    for (std::size_t i = 0; i < total; ++i) {
        // Folders are looked up one at a time, so repeated queries are answered from the shared
        // cache.
        auto row = co_await builder.row(entries[i], i, total);
        found.push_back(std::move(row));
    }
    emit_scan_progress(app, total, total, "");

    Json result;
    result["dir"] = std::move(dir);
    result["found"] = std::move(found);
    // For example, 12 folders walked and 9 kept gives 3 known.
    result["known"] = walked_count - total;
    result["skipped"] = std::move(walked.skipped);
    result["error"] = builder.error() ? Json(*builder.error()) : Json(nullptr);
    result["stopped"] = builder.stopped();
    co_return result;
}

asio::awaitable<CommandResult> scan_folder_command(App& app, std::optional<std::string> path)
{
    auto scanned = co_await scan_folder(app, std::move(path));
    if (!scanned)
        co_return std::unexpected(std::move(scanned).error());
    co_return std::move(*scanned);
}

CommandResult scan_stop(App& app)
{
    // The scan sees the flag at its next row, and a search in flight sees it through
    // `unless_stopped`.
    app.state.scan_stop.raise();
    return Json(nullptr);
}

}
