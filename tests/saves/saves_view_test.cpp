/*
 * Tests slot labels and the JSON answer of saves_view for one game. The SavesView fixture lays out
 * a Ren'Py game in a temporary folder, with one save location inside the game and one under
 * AppData. renpy_save writes a ZIP save and sets its modification time, because the view reports
 * that time as savedAt, sorts by it and puts it in thumbnail names. The tests check the order of
 * the slots, the name and version read from a save's json entry, screenshots copied once into a
 * per-game thumbnail folder, the choice between copies in two locations, whether each location
 * exists, other engines, and the answer with no context.
 */
#include "core/saves/renpy_save.hpp"
#include "core/saves/save_locations.hpp"
#include "core/saves/saves_view.hpp"

#include "saves_testing.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

using namespace veskaro;
using veskaro::testing::make_folder;
using veskaro::testing::read_file;
using veskaro::testing::TempFolder;
using veskaro::testing::write_file;
using veskaro::testing::write_zip;
namespace fs = std::filesystem;

namespace {

constexpr std::int64_t GAME_ID = 42;
// These screenshot bytes go into the saves, and the thumbnails are compared with them byte for
// byte.
constexpr char const* PNG = "\x89PNG fake picture";

void set_time(fs::path const& path, std::int64_t seconds)
{
    // Both the access time and the modification time are set to the same second.
    struct timespec const times[2] = { { seconds, 0 }, { seconds, 0 } };
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

void renpy_save(fs::path const& path, std::vector<std::pair<std::string, std::string>> const& entries, std::int64_t time)
{
    write_zip(path, entries);
    set_time(path, time);
}

// A Ren'Py game with saves in its own folder and in AppData.
class SavesView : public ::testing::Test {
protected:
    fs::path game() const { return temp.path() / "Game"; }
    fs::path in_game() const { return game() / "game/saves"; }
    fs::path app_data() const { return temp.path() / "AppData/RenPy/Game-123"; }
    fs::path thumbs() const { return temp.path() / "thumbs"; }

    // The order of the locations fixes each slot's "location" index: 0 for the game folder and 1
    // for AppData.
    SaveContext context(LocalEngine engine = LocalEngine::RenPy) const
    {
        return {
            .game_dir = game(),
            .engine = engine,
            .locations = {
                in_game_location("Ren'Py, in the game's folder", "game/saves"),
                system_location("Ren'Py, in AppData", app_data()),
            },
        };
    }

    // EXPECT is used instead of ASSERT, so after a failed view the test goes on with a null JSON.
    nlohmann::ordered_json view(std::vector<Backup> const& backups = {})
    {
        auto answer = saves_view(context(), thumbs(), GAME_ID, backups);
        EXPECT_TRUE(answer.has_value());
        return answer ? *answer : nlohmann::ordered_json();
    }

    TempFolder temp;
};

}

TEST(SlotLabel, NamesTheSlotOfEveryEngine)
{
    // Ren'Py slot words are matched case-sensitively, need the trailing -LT1 part and keep leading
    // zeros. RPG Maker numbers lose their leading zeros. Any name that does not match, including a
    // path with a folder, is shown as the file name itself.
    std::pair<char const*, char const*> const cases[] = {
        { "auto-3-LT1.save", "Auto 3" },
        { "quick-2-LT1.save", "Quick 2" },
        { "1-2-LT1.save", "Page 1, slot 2" },
        { "01-002-LT1.save", "Page 01, slot 002" },
        { "Auto-3-LT1.save", "Auto-3-LT1.save" },
        { "1-2.save", "1-2.save" },
        { "Save01.rvdata2", "Slot 1" },
        { "file1.rpgsave", "Slot 1" },
        { "FILE12.rmmzsave", "Slot 12" },
        { "save000.rxdata", "Slot 0" },
        { "save.rxdata", "save.rxdata" },
        { "profile/settings.dat", "profile/settings.dat" },
    };
    for (auto const& [file, label] : cases)
        EXPECT_EQ(slot_label(file), label) << file;
}

TEST_F(SavesView, RenPySlotsCarryTheirNameVersionAndThumbnailNewestFirst)
{
    renpy_save(in_game() / "1-1-LT1.save", { { "json", R"({"_save_name":"  Beach  ","_version":"0.9 "})" }, { "screenshot.png", PNG } }, 3000);
    renpy_save(in_game() / "auto-1-LT1.save", { { "screenshot.png", PNG } }, 2000);
    renpy_save(in_game() / "quick-2-LT1.save", { { "json", "{not json" }, { "screenshot.png", PNG } }, 4000);
    renpy_save(in_game() / "1-3-LT1.save", { { "json", R"({"_save_name":" ","_version":7})" } }, 1000);
    renpy_save(in_game() / "1-4-LT1.save", { { "json", R"({"_version":"1.0"})" }, { "log", "x" } }, 500);
    write_file(in_game() / "1-5-LT1.save", "not a zip archive");
    set_time(in_game() / "1-5-LT1.save", 100);
    write_file(in_game() / "persistent", "ignored");

    // Newest first: quick-2 at 4000, 1-1 at 3000, auto-1 at 2000, 1-3 at 1000, 1-4 at 500 and the
    // non-archive 1-5 at 100. The persistent file is not a save and adds no seventh slot.
    auto const answer = view();
    EXPECT_EQ(answer["located"], true);
    EXPECT_EQ(answer["supported"], true);
    auto const& slots = answer["saves"];
    ASSERT_EQ(slots.size(), 6u);

    // A thumbnail's name is the save's stem, a dash and its modification time, in a folder named
    // after the game id.
    auto const thumb = thumbs() / "42" / "1-1-LT1-3000.png";
    EXPECT_EQ(slots[0]["file"], "quick-2-LT1.save");
    // A json entry that does not parse loses the name, but the screenshot is still used.
    EXPECT_EQ(slots[0]["name"], nullptr);
    EXPECT_EQ(slots[0]["thumb"], (thumbs() / "42" / "quick-2-LT1-4000.png").string());
    // dump() compares text, so the order of the keys is checked too. The name is trimmed, while
    // the version keeps its trailing space.
    EXPECT_EQ(slots[1].dump(), nlohmann::ordered_json({
        { "file", "1-1-LT1.save" }, { "slot", "Page 1, slot 1" }, { "savedAt", 3000 }, { "bytes", fs::file_size(in_game() / "1-1-LT1.save") },
        { "name", "Beach" }, { "version", "0.9 " }, { "thumb", thumb.string() }, { "location", 0 },
    }).dump());
    EXPECT_EQ(read_file(thumb), PNG);
    EXPECT_EQ(slots[2]["slot"], "Auto 1");
    EXPECT_EQ(slots[2]["version"], nullptr);
    EXPECT_EQ(slots[3]["file"], "1-3-LT1.save");
    // A name made only of spaces and a version given as a number both come out null.
    EXPECT_EQ(slots[3]["name"], nullptr);
    EXPECT_EQ(slots[3]["version"], nullptr);
    EXPECT_EQ(slots[3]["thumb"], nullptr);
    EXPECT_EQ(slots[4]["name"], nullptr);
    EXPECT_EQ(slots[4]["version"], "1.0");
    // A file that is not an archive is still listed, with its 17 bytes, but with no details.
    EXPECT_EQ(slots[5].dump(), nlohmann::ordered_json({
        { "file", "1-5-LT1.save" }, { "slot", "Page 1, slot 5" }, { "savedAt", 100 }, { "bytes", 17 },
        { "name", nullptr }, { "version", nullptr }, { "thumb", nullptr }, { "location", 0 },
    }).dump());
    // Only finished thumbnails are left in the folder.
    std::size_t files = 0;
    for ([[maybe_unused]] auto const& entry : fs::directory_iterator(thumbs() / "42"))
        ++files;
    // There are three thumbnails, for quick-2, 1-1 and auto-1, because 1-3 and 1-4 have no
    // screenshot entry.
    EXPECT_EQ(files, 3u);
}

TEST_F(SavesView, AThumbnailIsWrittenOnceAndFoundByNameAfterwards)
{
    renpy_save(in_game() / "1-1-LT1.save", { { "screenshot.png", PNG } }, 3000);
    auto const first = view()["saves"][0]["thumb"];
    auto const thumb = thumbs() / "42" / "1-1-LT1-3000.png";
    ASSERT_EQ(first, thumb.string());

    // Had the second view read the screenshot again, it would have written it over this.
    write_file(thumb, "kept");
    EXPECT_EQ(view()["saves"][0]["thumb"], first);
    EXPECT_EQ(read_file(thumb), "kept");

    // Saved again: a new time, a new thumbnail, the old one stays.
    set_time(in_game() / "1-1-LT1.save", 5000);
    EXPECT_EQ(view()["saves"][0]["thumb"], (thumbs() / "42" / "1-1-LT1-5000.png").string());
    EXPECT_EQ(read_file(thumb), "kept");
}

TEST_F(SavesView, AScreenshotOverTheLimitIsSkippedNotCut)
{
    // The screenshot one byte over the limit gets no thumbnail at all. The one exactly at the
    // limit is written in full.
    std::string const large(SCREENSHOT_LIMIT + 1, 'p');
    std::string const exact(SCREENSHOT_LIMIT, 'q');
    renpy_save(in_game() / "1-1-LT1.save", { { "screenshot.png", large } }, 3000);
    renpy_save(in_game() / "1-2-LT1.save", { { "screenshot.png", exact } }, 2000);
    auto const slots = view()["saves"];
    EXPECT_EQ(slots[0]["thumb"], nullptr);
    EXPECT_EQ(fs::file_size(slots[1]["thumb"].get<std::string>()), SCREENSHOT_LIMIT);
}

TEST_F(SavesView, TheSameFileInTwoLocationsShowsTheNewerCopy)
{
    struct Case {
        std::int64_t in_game_time;
        std::int64_t app_data_time;
        std::uint64_t location;
    };
    // Each case writes both archives again. The newer modification time wins, and a tie goes to
    // location 0, the one listed first.
    for (auto const& c : { Case { 1000, 2000, 1 }, Case { 2000, 1000, 0 }, Case { 1500, 1500, 0 } }) {
        renpy_save(in_game() / "1-1-LT1.save", { { "log", "in game" } }, c.in_game_time);
        renpy_save(app_data() / "1-1-LT1.save", { { "log", "in AppData" } }, c.app_data_time);
        auto const slots = view()["saves"];
        ASSERT_EQ(slots.size(), 1u);
        EXPECT_EQ(slots[0]["location"], c.location) << c.in_game_time << " " << c.app_data_time;
        EXPECT_EQ(slots[0]["savedAt"], std::max(c.in_game_time, c.app_data_time));
    }
}

TEST_F(SavesView, LocationsTellWhetherTheirFolderExists)
{
    make_folder(in_game());
    auto with_registry = context(LocalEngine::Unity);
    // A registry location has no folder, so it is reported with a null path and exists set to
    // false.
    with_registry.locations.push_back(SaveLocation { place::Registry { "HKCU\\Software\\A\\B" }, "Unity settings, in the registry", std::nullopt });
    auto const answer = saves_view(with_registry, thumbs(), GAME_ID, {});
    ASSERT_TRUE(answer);
    // Only the game folder was created, so the AppData location reports false.
    EXPECT_EQ((*answer)["locations"].dump(), nlohmann::ordered_json({
        { { "label", "Ren'Py, in the game's folder" }, { "path", in_game().string() }, { "exists", true } },
        { { "label", "Ren'Py, in AppData" }, { "path", app_data().string() }, { "exists", false } },
        { { "label", "Unity settings, in the registry" }, { "path", nullptr }, { "exists", false } },
    }).dump());
}

TEST_F(SavesView, OtherEnginesGetLabelsButNoRenPyDetails)
{
    // An archive shaped like a Ren'Py save is not opened under RPG Maker MV: there is no name and
    // no thumbnail, and the thumbs folder is never created.
    write_zip(game() / "www/save/file1.rpgsave", { { "json", R"({"_save_name":"x"})" }, { "screenshot.png", PNG } });
    SaveContext const mv { game(), LocalEngine::RpgMakerMv, { in_game_location("RPG Maker MV, in the game's folder", "www/save") } };
    auto const answer = saves_view(mv, thumbs(), GAME_ID, {});
    ASSERT_TRUE(answer);
    auto const& slot = (*answer)["saves"][0];
    EXPECT_EQ(slot["slot"], "Slot 1");
    EXPECT_EQ(slot["name"], nullptr);
    EXPECT_EQ(slot["thumb"], nullptr);
    EXPECT_FALSE(fs::exists(thumbs()));
}

TEST_F(SavesView, WithoutAContextOnlyTheBackupsAreListed)
{
    Backup const backup { .id = "1000-manual", .created = 1000, .fingerprint = "cbf29ce484222325" };
    // With no context nothing is located or supported, but the backups are still listed, with
    // every Backup field written out.
    auto const answer = saves_view(std::nullopt, thumbs(), GAME_ID, { backup });
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->dump(), R"({"located":false,"supported":false,"locations":[],"saves":[],"backups":[)"
        R"({"id":"1000-manual","created":1000,"reason":"manual","version":null,"files":0,"bytes":0,"skipped":0,"sources":[],"fingerprint":"cbf29ce484222325"}]})");

    // An HTML game has a context, so it counts as located, but its saves are not supported.
    SaveContext const html { game(), LocalEngine::Html, {} };
    auto const unsupported = saves_view(html, thumbs(), GAME_ID, {});
    ASSERT_TRUE(unsupported);
    EXPECT_EQ((*unsupported)["located"], true);
    EXPECT_EQ((*unsupported)["supported"], false);
}
