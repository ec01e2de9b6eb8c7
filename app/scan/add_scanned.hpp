#pragma once

// Adding the picks of a folder scan: each pick's thread is added to the library unless it is
// there already, then the pick's folder becomes the game's folder; the page hears of the change
// once, and the covers of the added games are fetched in the background.

#include "app/app.hpp"

#include <core/f95/feed_entry.hpp>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace veskaro {

using platform::CommandResult;

struct ScanPick {
    std::filesystem::path folder;
    FeedEntry entry;
};

// The picks of the command's argument; the reader's message for a malformed one.
[[nodiscard]] std::expected<std::vector<ScanPick>, std::string> read_scan_picks(nlohmann::ordered_json const& picks);

enum class PickGame : std::uint8_t {
    Existed,  // the thread was in the library already
    Inserted, // this pick added it
};

struct PickGameFailure {
    std::string text;
    // A failure that makes the library unusable for the next picks too (the lock, the
    // existence test) ends the command; a failed insert only fails its pick.
    bool ends_command = false;
};

// What adding picks needs of the rest of the program, so it can be tested alone.
struct AddScannedServices {
    // Puts the entry's game into the library unless its thread is there; the test and the insert
    // happen under one hold of the library lock, so a game added meanwhile by another path
    // counts as existing.
    std::function<std::expected<PickGame, PickGameFailure>(App&, FeedEntry const&)> ensure_game;
    // Makes the folder the game's folder, as a manual locate without the update flag does.
    std::function<std::expected<void, std::string>(App&, std::int64_t id, std::filesystem::path const& folder)> assign_folder;
    // Downloads one game's cover; the outcome is not looked at.
    std::function<asio::awaitable<void>(App&, std::int64_t id)> cache_cover;
    // Tells the page (and the tray) that the library changed.
    std::function<void(App&)> notify_changed;
};

// The services of this build, writing to the app's library.
[[nodiscard]] AddScannedServices default_add_scanned_services();

// Adds the entry's game from its forum listing unless the thread is in the library.
[[nodiscard]] std::expected<PickGame, PickGameFailure> ensure_scanned_game(App& app, FeedEntry const& entry);

struct AddScannedResult {
    std::uint64_t added = 0;
    std::uint64_t placed = 0;
    std::vector<std::string> failed; // "{title}: {reason}", in pick order
};

[[nodiscard]] nlohmann::ordered_json add_scanned_result_to_json(AddScannedResult const& result);

// Handles the picks in order and, when it got through them, tells the page and starts the cover
// task. A failure that ends it early still tells the page when something was written.
[[nodiscard]] std::expected<AddScannedResult, std::string> add_scanned(App& app, std::vector<ScanPick> const& picks,
    AddScannedServices const& services);

// Fetches the added games' covers one after another, telling the page after every fifth and
// after the last; gives up when the program begins to end.
[[nodiscard]] asio::awaitable<void> fetch_covers_after_scan(App& app, std::vector<std::int64_t> ids, AddScannedServices services);

// The command `add_scanned` {picks}, run as a task: the library's writes on the blocking pool.
[[nodiscard]] asio::awaitable<CommandResult> add_scanned_command(App& app, nlohmann::ordered_json picks);

}
