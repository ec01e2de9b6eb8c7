/*
 * Tests how the places a game may save to are worked out. choose_save_roots turns environment
 * values (a roots folder, the Windows application-data variables, a Wine prefix, home and XDG
 * folders) into SaveRoots. SaveRootsSource looks again for a Wine prefix made later.
 * save_locations lists each engine's locations, read from files in the game's folder and from
 * folders under those roots. find_named_folder matches folder names against the game's names, and
 * is_save_folder_of_game says whether a folder, present or not, belongs to the game. Most tests
 * are case tables run in a fresh TempFolder, with the roots built through choose_save_roots.
 */
#include "core/saves/save_locations.hpp"

#include "saves_testing.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using namespace veskaro;
using veskaro::testing::make_folder;
using veskaro::testing::TempFolder;
using veskaro::testing::write_file;
namespace fs = std::filesystem;

TEST(SaveRoots, ChosenFromTheEnvironmentValues)
{
    fs::path const data = "/data";
    // The fields are the roots folder, APPDATA, LOCALAPPDATA and USERPROFILE; with the last three
    // set, Roaming and Local are taken as given and LocalLow is derived from the profile, with
    // from_environment true.
    RootsEnvironment const all { std::nullopt, "/u/Roaming", "/u/Local", "/home/u" };
    EXPECT_EQ(choose_save_roots(all, data), (SaveRoots { "/u/Roaming", "/u/Local", "/home/u/AppData/LocalLow", true }));

    // A roots folder wins over the variables: all three folders sit below it, and from_environment
    // is false.
    auto with_roots_dir = all;
    with_roots_dir.roots_dir = "/profile";
    EXPECT_EQ(choose_save_roots(with_roots_dir, data),
        (SaveRoots { "/profile/AppData/Roaming", "/profile/AppData/Local", "/profile/AppData/LocalLow", false }));

    // If any one of the three variables is missing, none of them is used and the roots fall back
    // to "no-appdata" below the data folder.
    auto const no_appdata = SaveRoots { "/data/no-appdata/AppData/Roaming", "/data/no-appdata/AppData/Local",
        "/data/no-appdata/AppData/LocalLow", false };
    // Pointers to members let each case clear one field in turn.
    for (auto missing : { &RootsEnvironment::app_data, &RootsEnvironment::local_app_data, &RootsEnvironment::user_profile }) {
        auto partial = all;
        partial.*missing = std::nullopt;
        EXPECT_EQ(choose_save_roots(partial, data), no_appdata);
    }
    EXPECT_EQ(app_data_roots("/p"), (SaveRoots { "/p/AppData/Roaming", "/p/AppData/Local", "/p/AppData/LocalLow", false }));
}

// An empty value counts as set, not as absent.
TEST(SaveRoots, AnEmptyValueIsSetAndTakenAsItIs)
{
    fs::path const data = "/data";
    struct Case {
        std::string name;
        RootsEnvironment environment;
        SaveRoots expected;
    };
    // An empty roots folder gives relative "AppData/..." paths. Empty application-data values are
    // used as they are, and LocalLow becomes "" / "AppData/LocalLow", which is "AppData/LocalLow".
    Case const cases[] = {
        { "empty roots folder", { "", "/u/Roaming", "/u/Local", "/home/u" },
            { "AppData/Roaming", "AppData/Local", "AppData/LocalLow", false } },
        { "empty roots folder alone", { "", std::nullopt, std::nullopt, std::nullopt },
            { "AppData/Roaming", "AppData/Local", "AppData/LocalLow", false } },
        { "empty application-data values", { std::nullopt, "", "", "" }, { "", "", "AppData/LocalLow", true } },
    };
    for (auto const& c : cases)
        EXPECT_EQ(choose_save_roots(c.environment, data), c.expected) << c.name;
}

namespace {

// The game folder and roots of one case, handed to both its setup and its expectation.
struct Fixture {
    fs::path game;
    SaveRoots roots;
};

using Setup = std::function<void(Fixture const&)>;
using Expect = std::function<std::vector<SaveLocation>(Fixture const&)>;

// Expected locations are built from the fixture because their paths depend on the temporary folder
// and on which kind of roots was chosen.
struct Case {
    std::string name;
    LocalEngine engine;
    Setup setup;
    Expect expected;
};

SaveLocation renpy_in_game() { return in_game_location("Ren'Py, in the game's folder", "game/saves"); }
// Ren'Py's AppData saves lie in a named folder under Roaming/RenPy.
SaveLocation renpy_app_data(Fixture const& f, std::string const& folder) { return system_location("Ren'Py, in AppData", f.roots.roaming / "RenPy" / folder); }

SaveLocation rpg_maker_mv(char const* folder) { return in_game_location("RPG Maker MV, in the game's folder", folder); }
SaveLocation rpg_maker_mz(char const* folder) { return in_game_location("RPG Maker MZ, in the game's folder", folder); }

// When both layouts are found, each label names its folder in parentheses to keep the two apart.
SaveLocation mv_of_two(char const* folder) { return in_game_location(std::string("RPG Maker MV, in the game's folder (") + folder + ")", folder); }

// The engine's core file at the top and inside "www", with package.json holding `package` when given.
void both_layouts(Fixture const& f, std::string const& core_file, std::optional<std::string> const& package)
{
    write_file(f.game / "js" / core_file, "");
    write_file(f.game / "www/js" / core_file, "");
    if (package)
        write_file(f.game / "package.json", *package);
}

// options.rpy in the "game" subfolder is where the save directory is declared.
void options(Fixture const& f, std::string const& text) { write_file(f.game / "game" / "options.rpy", text); }
// app.info in a folder ending in "_Data" holds the company and product lines that Unity locations
// are built from.
void app_info(Fixture const& f, std::string const& text) { write_file(f.game / "SunsetDrive_Data" / "app.info", text); }

// LocalLow/company/product is always expected; a registry place, which has no folder filter,
// follows only when the roots came from the environment variables.
std::vector<SaveLocation> unity(Fixture const& f, std::string const& company, std::string const& product)
{
    std::vector<SaveLocation> locations { system_location("Unity, in AppData\\LocalLow", f.roots.local_low / company / product) };
    if (f.roots.from_environment)
        locations.push_back(SaveLocation { place::Registry { "HKCU\\Software\\" + company + "\\" + product }, "Unity settings, in the registry", std::nullopt });
    return locations;
}

std::vector<Case> cases()
{
    // A setup that adds nothing, and an expectation of no locations at all.
    auto const nothing = [](Fixture const&) {};
    auto const none = [](Fixture const&) { return std::vector<SaveLocation> {}; };
    return {
        { "renPy declared in options", LocalEngine::RenPy, [](auto const& f) {
             // The declared name wins over "SunsetDrive", which would match by name; its AppData
             // location is listed although that folder was never made.
             options(f, "define config.save_directory = \"MyGame-1234\"\n");
             make_folder(f.roots.roaming / "RenPy" / "SunsetDrive");
         }, [](auto const& f) { return std::vector { renpy_in_game(), renpy_app_data(f, "MyGame-1234") }; } },
        { "renPy None lets the name decide", LocalEngine::RenPy, [](auto const& f) {
             // Here neither the "None" in options.rpy nor the compiled options.rpyc beside it
             // yields a folder, so "sunset-drive-2" is found by name once its numeric suffix is
             // cut.
             options(f, "define config.save_directory = \"None\"\n");
             write_file(f.game / "game" / "options.rpyc", veskaro::testing::zlib_compress("save_directory \"Compiled\""));
             make_folder(f.roots.roaming / "RenPy" / "sunset-drive-2");
         }, [](auto const& f) { return std::vector { renpy_in_game(), renpy_app_data(f, "sunset-drive-2") }; } },
        { "renPy nothing declared or found", LocalEngine::RenPy, nothing, [](auto const&) { return std::vector { renpy_in_game() }; } },
        { "renPy crafted directory is left out", LocalEngine::RenPy, [](auto const& f) {
             // Written without "define", this declaration is still read. It is dropped because it
             // climbs out of the RenPy folder, and the "SunsetDrive" folder is not used in its
             // place.
             options(f, "config.save_directory = \"../../../Documents\"\n");
             make_folder(f.roots.roaming / "RenPy" / "SunsetDrive");
         }, [](auto const&) { return std::vector { renpy_in_game() }; } },
        { "renPy directory of dots is left out", LocalEngine::RenPy, [](auto const& f) { options(f, "config.save_directory = \"..\"\n"); },
            [](auto const&) { return std::vector { renpy_in_game() }; } },
        { "rpgMakerMv", LocalEngine::RpgMakerMv, nothing, [](auto const&) { return std::vector { rpg_maker_mv("www/save") }; } },
        { "rpgMakerMv inside www", LocalEngine::RpgMakerMv, [](auto const& f) { write_file(f.game / "www/js/rpg_core.js", ""); },
            [](auto const&) { return std::vector { rpg_maker_mv("www/save") }; } },
        { "rpgMakerMv at the top", LocalEngine::RpgMakerMv, [](auto const& f) { write_file(f.game / "js/rpg_core.js", ""); },
            [](auto const&) { return std::vector { rpg_maker_mv("save") }; } },
        { "rpgMakerMv www spelled otherwise", LocalEngine::RpgMakerMv, [](auto const& f) { write_file(f.game / "WWW/JS/RPG_Core.js", ""); },
            [](auto const&) { return std::vector { rpg_maker_mv("WWW/save") }; } },
        { "rpgMakerMv both layouts, no package.json: both, www first as detected", LocalEngine::RpgMakerMv,
            [](auto const& f) { both_layouts(f, "rpg_core.js", std::nullopt); },
            [](auto const&) { return std::vector { mv_of_two("www/save"), mv_of_two("save") }; } },
        { "rpgMakerMv both layouts, main at the top", LocalEngine::RpgMakerMv,
            [](auto const& f) { both_layouts(f, "rpg_core.js", R"({"name":"Game","main":"index.html"})"); },
            [](auto const&) { return std::vector { rpg_maker_mv("save") }; } },
        { "rpgMakerMv both layouts, main inside www", LocalEngine::RpgMakerMv,
            [](auto const& f) { both_layouts(f, "rpg_core.js", R"({"main":"./www/index.html"})"); },
            [](auto const&) { return std::vector { rpg_maker_mv("www/save") }; } },
        { "rpgMakerMv both layouts, package.json damaged", LocalEngine::RpgMakerMv,
            [](auto const& f) { both_layouts(f, "rpg_core.js", R"({"main":"index.html")"); },
            [](auto const&) { return std::vector { mv_of_two("www/save"), mv_of_two("save") }; } },
        { "rpgMakerMv one layout: package.json doesn't matter", LocalEngine::RpgMakerMv, [](auto const& f) {
             write_file(f.game / "www/js/rpg_core.js", "");
             write_file(f.game / "package.json", R"({"main":"index.html"})");
         }, [](auto const&) { return std::vector { rpg_maker_mv("www/save") }; } },
        { "rpgMakerMv beside an MZ marker", LocalEngine::RpgMakerMv, [](auto const& f) {
             write_file(f.game / "www/js/rmmz_core.js", "");
             write_file(f.game / "js/rpg_core.js", "");
         }, [](auto const&) { return std::vector { rpg_maker_mv("save") }; } },
        { "rpgMakerMz", LocalEngine::RpgMakerMz, nothing, [](auto const&) { return std::vector { rpg_maker_mz("save") }; } },
        { "rpgMakerMz at the top", LocalEngine::RpgMakerMz, [](auto const& f) { write_file(f.game / "js/rmmz_core.js", ""); },
            [](auto const&) { return std::vector { rpg_maker_mz("save") }; } },
        { "rpgMakerMz inside www", LocalEngine::RpgMakerMz, [](auto const& f) { write_file(f.game / "www/js/rmmz_core.js", ""); },
            [](auto const&) { return std::vector { rpg_maker_mz("www/save") }; } },
        { "rpgMakerMz both layouts, no main: both, the top first as detected", LocalEngine::RpgMakerMz,
            [](auto const& f) { both_layouts(f, "rmmz_core.js", R"({"name":"Game"})"); },
            [](auto const&) {
                return std::vector { in_game_location("RPG Maker MZ, in the game's folder (save)", "save"),
                    in_game_location("RPG Maker MZ, in the game's folder (www/save)", "www/save") };
            } },
        { "rpgMakerMz both layouts, main inside www", LocalEngine::RpgMakerMz,
            [](auto const& f) { both_layouts(f, "rmmz_core.js", R"({"main":"www/index.html"})"); },
            [](auto const&) { return std::vector { rpg_maker_mz("www/save") }; } },
        { "rpgMakerVxAce", LocalEngine::RpgMakerVxAce, nothing, [](auto const&) {
             return std::vector { SaveLocation { place::InGame {}, "RPG Maker, in the game's folder", SaveFilter { "Save", "rvdata2" } } };
         } },
        { "rpgMakerXp", LocalEngine::RpgMakerXp, nothing, [](auto const&) {
             return std::vector { SaveLocation { place::InGame {}, "RPG Maker, in the game's folder", SaveFilter { "Save", "rxdata" } } };
         } },
        { "wolfRpg", LocalEngine::WolfRpg, nothing, [](auto const&) { return std::vector { in_game_location("Wolf RPG, in the game's folder", "Save") }; } },
        { "unity app.info", LocalEngine::Unity, [](auto const& f) { app_info(f, "Dev Co\r\nSunset Drive\r\n"); },
            [](auto const& f) { return unity(f, "Dev Co", "Sunset Drive"); } },
        { "unity blank lines and white space", LocalEngine::Unity, [](auto const& f) { app_info(f, "\n  \r\n\tDev\xC2\xA0\n\n Game \n3rd"); },
            [](auto const& f) { return unity(f, "Dev", "Game"); } },
        { "unity one line", LocalEngine::Unity, [](auto const& f) { app_info(f, "Dev Co\n\n"); }, none },
        { "unity without app.info", LocalEngine::Unity, [](auto const& f) { make_folder(f.game / "SunsetDrive_Data"); }, none },
        { "unity a file named _Data is no folder", LocalEngine::Unity, [](auto const& f) {
             write_file(f.game / "A_Data", "");
             write_file(f.game / "B_Data" / "app.info", "Co\nGame\n");
         }, [](auto const& f) { return unity(f, "Co", "Game"); } },
        { "unity crafted company", LocalEngine::Unity, [](auto const& f) { app_info(f, "..\nGame\n"); }, none },
        { "unity crafted product", LocalEngine::Unity, [](auto const& f) { app_info(f, "Co\n../../x\n"); }, none },
        { "unity product with a backslash", LocalEngine::Unity, [](auto const& f) { app_info(f, "Co\nA\\B\n"); }, none },
        { "unity absolute product", LocalEngine::Unity, [](auto const& f) { app_info(f, "Co\n/etc\n"); }, none },
        { "unity app.info not UTF-8", LocalEngine::Unity, [](auto const& f) { app_info(f, "Co\xFF\nGame\n"); }, none },
        { "unreal project folder", LocalEngine::Unreal, [](auto const& f) {
             make_folder(f.game / "Engine" / "Binaries");
             make_folder(f.game / "MyGame" / "Binaries");
             make_folder(f.game / "Other");
         }, [](auto const& f) { return std::vector { system_location("Unreal, in AppData\\Local", f.roots.local / "MyGame" / "Saved" / "SaveGames") }; } },
        { "unreal Engine alone", LocalEngine::Unreal, [](auto const& f) { make_folder(f.game / "Engine" / "Binaries"); }, none },
        { "unreal Binaries as a file", LocalEngine::Unreal, [](auto const& f) { write_file(f.game / "MyGame" / "Binaries", ""); }, none },
        { "godot folder by name", LocalEngine::Godot, [](auto const& f) { make_folder(f.roots.roaming / "Godot" / "app_userdata" / "Sunset Drive"); },
            [](auto const& f) { return std::vector { system_location("Godot, in AppData", f.roots.roaming / "Godot" / "app_userdata" / "Sunset Drive") }; } },
        { "godot nothing matches", LocalEngine::Godot, [](auto const& f) { make_folder(f.roots.roaming / "Godot" / "app_userdata" / "Other Game"); }, none },
        { "html", LocalEngine::Html, nothing, none },
        { "unknown", LocalEngine::Unknown, nothing, none },
    };
}

}

TEST(SaveLocations, PerEngineWithBothKindsOfRoots)
{
    // Every case runs twice, once with the application-data variables and once with a roots
    // folder, and the assertion confirms which kind was chosen.
    for (bool from_environment : { true, false }) {
        for (auto const& c : cases()) {
            TempFolder temp;
            RootsEnvironment environment;
            if (from_environment)
                environment = { std::nullopt, (temp.path() / "env" / "Roaming").string(), (temp.path() / "env" / "Local").string(), (temp.path() / "env" / "home").string() };
            else
                environment = { (temp.path() / "profile").string(), std::nullopt, std::nullopt, std::nullopt };
            Fixture const fixture { temp.path() / "Sunset Drive 1.0", choose_save_roots(environment, temp.path() / "data") };
            ASSERT_EQ(fixture.roots.from_environment, from_environment);
            make_folder(fixture.game);
            c.setup(fixture);
            // The game folder, launch file and title differ in spelling, so name matching is
            // exercised against all of them.
            auto const found = save_locations(c.engine, fixture.game, fixture.game / "SunsetDrive.exe", "Sunset Drive", fixture.roots);
            EXPECT_EQ(found, c.expected(fixture)) << c.name << (from_environment ? " (environment)" : " (roots folder)");
        }
    }
}

TEST(FindNamedFolder, ScoresKeysAgainstFolderNames)
{
    struct FolderCase {
        std::string name;
        std::vector<std::string> folders;
        std::vector<std::string> names;
        std::optional<std::string> expected;
    };
    // "sunset-drive-2" loses its numeric suffix and then equals the title's key, beating "sunset",
    // which is only a prefix. A trailing dash alone is cut, other suffixes stay, and a folder key
    // of two characters is never taken. Names of two characters or empty give no key. The launch
    // stem counts as a name too.
    FolderCase const cases[] = {
        { "equal key after the numeric suffix", { "sunset", "sunset-drive-2" }, { "Sunset Drive" }, "sunset-drive-2" },
        { "prefix scores 1", { "sunset" }, { "Sunset Drive" }, "sunset" },
        { "folder key longer than the name key", { "SunsetDriveDeluxe" }, { "Sunset Drive" }, "SunsetDriveDeluxe" },
        { "trailing dash alone is cut", { "sunset-drive-" }, { "Sunset Drive" }, "sunset-drive-" },
        { "non-numeric suffix stays", { "sunset-drive-x" }, { "Sunset Drive" }, "sunset-drive-x" },
        { "two-character folder key is never taken", { "su" }, { "Sunset Drive" }, std::nullopt },
        { "folder key of two after the cut", { "su-12" }, { "Sunset Drive" }, std::nullopt },
        { "launch stem matches too", { "SDGame" }, { "SDGame", "Sunset Drive" }, "SDGame" },
        { "short names give no key", { "ab", "abc" }, { "ab", "" }, std::nullopt },
        { "unrelated folders", { "Other Game", "Different" }, { "Sunset Drive" }, std::nullopt },
        { "files are not folders", {}, { "Sunset Drive" }, std::nullopt },
    };
    for (auto const& c : cases) {
        TempFolder temp;
        for (auto const& folder : c.folders)
            make_folder(temp.path() / folder);
        // A regular file named exactly like the title is never returned, since only folders count.
        write_file(temp.path() / "Sunset Drive", "a file, not a folder");
        EXPECT_EQ(find_named_folder(temp.path(), c.names), c.expected) << c.name;
    }
    // A base folder that doesn't exist gives no match rather than an error.
    EXPECT_EQ(find_named_folder("/nonexistent/base", { "Sunset Drive" }), std::nullopt);
}

// Both folders score the same, so the winner is the first one directory_iterator lists; the test
// reads that order instead of assuming one.
TEST(FindNamedFolder, FirstListedWinsAmongEqualScores)
{
    TempFolder temp;
    make_folder(temp.path() / "sunset");
    make_folder(temp.path() / "sunsetdr");
    std::vector<fs::path> listed;
    for (auto const& entry : fs::directory_iterator(temp.path()))
        listed.push_back(entry.path().filename());
    EXPECT_EQ(find_named_folder(temp.path(), { "Sunset Drive" }), listed.front().string());
}

TEST(FindNamedFolder, AnswersTheNameAsItIsOnDisk)
{
    TempFolder temp;
    // The folder name holds a byte that isn't valid UTF-8; the answer must still join to the base
    // as a real folder.
    make_folder(temp.path() / "Sunset Drive \xFF");
    auto const found = find_named_folder(temp.path(), { "Sunset Drive" });
    ASSERT_TRUE(found.has_value());
    EXPECT_TRUE(fs::is_directory(temp.path() / *found));
}

TEST(SaveLocations, NamesComeFromAUsableStemAndTitle)
{
    TempFolder temp;
    auto const roots = app_data_roots(temp.path() / "profile");
    auto const base = roots.roaming / "Godot" / "app_userdata";
    make_folder(base / "sunset");
    auto const game = temp.path() / "game";
    make_folder(game);
    auto const godot = [&](fs::path const& launch, std::string_view title) {
        return save_locations(LocalEngine::Godot, game, game / launch, title, roots);
    };
    auto const found = std::vector { system_location("Godot, in AppData", base / "sunset") };
    // With an empty title, the launch stem "Sunset" matches the "sunset" folder.
    EXPECT_EQ(godot("Sunset.exe", ""), found);
    // A stem that isn't valid UTF-8 gives no usable name, so with no title nothing is found.
    EXPECT_EQ(godot("Sunset\xFF.exe", ""), std::vector<SaveLocation> {});
    // The title alone still finds the folder, as a prefix match.
    EXPECT_EQ(godot("Sunset\xFF.exe", "Sunset Drive"), found);
}

namespace {

// Takes a variable out of the environment for the holder's lifetime.
class WithoutVariable {
public:
    // The value is copied into a string before unsetenv, since the pointer getenv returns may not
    // outlive the variable.
    explicit WithoutVariable(char const* name)
        : m_name(name)
    {
        if (char const* value = std::getenv(name))
            m_value = value;
        ::unsetenv(name);
    }
    // Only a variable that was set beforehand is put back; one that was absent stays as the test
    // left it.
    ~WithoutVariable()
    {
        if (m_value)
            ::setenv(m_name, m_value->c_str(), 1);
    }

private:
    // Stored as a bare pointer, so the name must outlive the holder, as string literals do.
    char const* m_name;
    std::optional<std::string> m_value;
};

}

TEST(SaveRoots, ReadFromTheProcessEnvironment)
{
    // Clearing these keeps the machine's own home, Wine and XDG settings out of the results.
    WithoutVariable const home("HOME"), wine_prefix("WINEPREFIX"), config("XDG_CONFIG_HOME"), data("XDG_DATA_HOME");
    ::setenv("VESKARO_ROOTS_DIR", "/profile", 1);
    EXPECT_EQ(choose_save_roots(read_roots_environment(), "/data"), app_data_roots("/profile"));
    ::unsetenv("VESKARO_ROOTS_DIR");
    ::setenv("APPDATA", "/r", 1);
    ::setenv("LOCALAPPDATA", "/l", 1);
    ::setenv("USERPROFILE", "/u", 1);
    EXPECT_EQ(choose_save_roots(read_roots_environment(), "/data"), (SaveRoots { "/r", "/l", "/u/AppData/LocalLow", true }));
    ::unsetenv("USERPROFILE");
    // Removing USERPROFILE alone is enough to drop all three variables and fall back to the data
    // folder.
    EXPECT_EQ(choose_save_roots(read_roots_environment(), "/data"), app_data_roots("/data/no-appdata"));
    ::unsetenv("APPDATA");
    ::unsetenv("LOCALAPPDATA");
    ::setenv("VESKARO_ROOTS_DIR", "", 1);
    // An empty VESKARO_ROOTS_DIR is still a roots folder, giving relative paths.
    EXPECT_EQ(choose_save_roots(read_roots_environment(), "/data"), app_data_roots(""));
    ::unsetenv("VESKARO_ROOTS_DIR");

    ::setenv("HOME", "/nonexistent-home", 1);
    ::setenv("XDG_CONFIG_HOME", "/c", 1);
    // No Wine prefix lies below a home that doesn't exist, so Roaming falls back; the native
    // folders are still built from HOME and XDG_CONFIG_HOME.
    auto const roots = choose_save_roots(read_roots_environment(), "/data");
    EXPECT_EQ(roots.roaming, "/data/no-appdata/AppData/Roaming");
    EXPECT_EQ(roots.native, (NativeRoots { "/nonexistent-home/.renpy", "/c/unity3d", "/nonexistent-home/.local/share/godot/app_userdata" }));
    ::unsetenv("HOME");
    ::unsetenv("XDG_CONFIG_HOME");
}

TEST(SaveRoots, OnLinuxTheWinePrefixStandsForTheApplicationDataFolders)
{
    TempFolder temp;
    auto const home = temp.path() / "home";
    auto const prefix = temp.path() / "prefix";
    auto const data = temp.path() / "data";
    auto const wine_profile = [](fs::path const& wine_prefix) { return wine_prefix / "drive_c/users/ann"; };
    // Only ann's profile under the explicit prefix and only bob's under ~/.wine have AppData, so
    // each case's login decides whether a profile is found.
    make_folder(wine_profile(prefix) / "AppData");
    make_folder(home / ".wine/drive_c/users/bob/AppData");

    struct Case {
        std::string name;
        RootsEnvironment environment;
        SaveRoots expected;
    };
    auto const no_appdata = app_data_roots(data / "no-appdata");
    // Adds the home folder to a case; the "no home" case is written without it.
    auto const with = [&](RootsEnvironment environment) {
        environment.home = home.string();
        return environment;
    };
    // A prefix's drive_c/users/<login> counts only if its AppData folder exists. Without
    // WINEPREFIX, or with it empty, ~/.wine is used, and with no login nothing is. A roots folder
    // and the application-data variables both come before Wine.
    Case const cases[] = {
        { "WINEPREFIX with AppData", with({ .wine_prefix = prefix.string(), .login = "ann" }), app_data_roots(wine_profile(prefix)) },
        { "WINEPREFIX without AppData", with({ .wine_prefix = prefix.string(), .login = "bob" }), no_appdata },
        { "~/.wine with AppData", with({ .login = "bob" }), app_data_roots(home / ".wine/drive_c/users/bob") },
        { "~/.wine without AppData", with({ .login = "ann" }), no_appdata },
        { "empty WINEPREFIX means ~/.wine", with({ .wine_prefix = "", .login = "bob" }), app_data_roots(home / ".wine/drive_c/users/bob") },
        { "no login name", with({ .wine_prefix = prefix.string() }), no_appdata },
        { "no home and no WINEPREFIX", { .login = "bob" }, no_appdata },
        { "VESKARO_ROOTS_DIR first", with({ .roots_dir = "/p", .wine_prefix = prefix.string(), .login = "ann" }), app_data_roots("/p") },
        { "APPDATA and friends next", with({ .app_data = "/r", .local_app_data = "/l", .user_profile = "/u", .wine_prefix = prefix.string(), .login = "ann" }),
            SaveRoots { "/r", "/l", "/u/AppData/LocalLow", true } },
    };
    for (auto const& c : cases) {
        auto roots = choose_save_roots(c.environment, data);
        // Roots taken from a Wine prefix must never be flagged as coming from the environment
        // variables.
        EXPECT_FALSE(roots.from_environment && !c.expected.from_environment) << c.name;
        // Native folders depend on home alone and are checked elsewhere, so they are cleared
        // before comparing.
        roots.native = {};
        EXPECT_EQ(roots, c.expected) << c.name;
    }
}

// Wine makes its prefix when the first Windows game starts, which is often after Veskaro started.
TEST(SaveRoots, APrefixMadeAfterTheStartIsTakenFromThenOn)
{
    TempFolder temp;
    auto const home = temp.path() / "home";
    auto const data = temp.path() / "data";
    auto const profile = home / ".wine/drive_c/users/bob";
    auto const no_appdata = app_data_roots(data / "no-appdata");
    struct Case {
        std::string name;
        RootsEnvironment environment;
        SaveRoots before;
        SaveRoots after;
    };
    Case const cases[] = {
        { "no prefix yet", { .home = home.string(), .login = "bob" }, no_appdata, app_data_roots(profile) },
        { "VESKARO_ROOTS_DIR stays", { .roots_dir = "/p", .home = home.string(), .login = "bob" }, app_data_roots("/p"), app_data_roots("/p") },
        { "APPDATA and friends stay", { .app_data = "/r", .local_app_data = "/l", .user_profile = "/u", .home = home.string(), .login = "bob" },
            SaveRoots { "/r", "/l", "/u/AppData/LocalLow", true }, SaveRoots { "/r", "/l", "/u/AppData/LocalLow", true } },
        { "another user's prefix", { .home = home.string(), .login = "ann" }, no_appdata, no_appdata },
    };
    for (auto const& c : cases) {
        // Each case starts without home, since an earlier case may have left bob's AppData behind.
        fs::remove_all(home);
        SaveRootsSource source(c.environment, data);
        // current() is asked before and after the prefix's AppData appears, within the lifetime of
        // one source.
        auto before = source.current();
        make_folder(profile / "AppData");
        auto after = source.current();
        before.native = after.native = {};
        EXPECT_EQ(before, c.before) << c.name;
        EXPECT_EQ(after, c.after) << c.name;
    }

    // Once found, the prefix stays, even while its folder is being replaced.
    SaveRootsSource source({ .home = home.string(), .login = "bob" }, data);
    fs::remove_all(home);
    EXPECT_EQ(source.current().roaming, profile / "AppData/Roaming");
}

TEST(SaveRoots, NativeFoldersComeFromHomeAndTheXdgVariables)
{
    struct Case {
        std::string name;
        RootsEnvironment environment;
        NativeRoots expected;
    };
    // Ren'Py always uses ~/.renpy. Absolute XDG_CONFIG_HOME and XDG_DATA_HOME replace ~/.config
    // and ~/.local/share, while relative or empty values are ignored. Without home, only the Unity
    // folder can come from XDG.
    Case const cases[] = {
        { "home alone", { .home = "/h" }, { "/h/.renpy", "/h/.config/unity3d", "/h/.local/share/godot/app_userdata" } },
        { "XDG folders", { .home = "/h", .xdg_config_home = "/c", .xdg_data_home = "/d" }, { "/h/.renpy", "/c/unity3d", "/d/godot/app_userdata" } },
        { "relative XDG folders don't count", { .home = "/h", .xdg_config_home = "c", .xdg_data_home = "" },
            { "/h/.renpy", "/h/.config/unity3d", "/h/.local/share/godot/app_userdata" } },
        { "no home", { .xdg_config_home = "/c" }, { std::nullopt, "/c/unity3d", std::nullopt } },
        { "nothing", {}, {} },
    };
    for (auto const& c : cases) {
        EXPECT_EQ(native_roots(c.environment), c.expected) << c.name;
        // choose_save_roots fills its native folders the same way native_roots does.
        EXPECT_EQ(choose_save_roots(c.environment, "/data").native, c.expected) << c.name;
    }
}

TEST(SaveLocations, NativeLinuxFoldersFollowTheOthersWhenTheyExist)
{
    struct Case {
        std::string name;
        LocalEngine engine;
        std::function<void(Fixture const&)> setup;
        std::function<std::vector<SaveLocation>(Fixture const&)> expected;
    };
    // These dereferences rely on each case's environment setting home, so every native folder is
    // present.
    auto const renpy_home = [](Fixture const& f) { return *f.roots.native.renpy / "MyGame-1234"; };
    auto const unity_config = [](Fixture const& f) { return *f.roots.native.unity / "Dev Co" / "Sunset Drive"; };
    auto const godot_data = [](Fixture const& f) { return *f.roots.native.godot / "sunset-drive"; };
    Case const cases[] = {
        { "renPy declared, in the home folder", LocalEngine::RenPy, [&](auto const& f) {
             options(f, "define config.save_directory = \"MyGame-1234\"\n");
             make_folder(renpy_home(f));
         }, [&](auto const& f) {
             return std::vector { renpy_in_game(), renpy_app_data(f, "MyGame-1234"), system_location("Ren'Py, in your home folder", renpy_home(f)) };
         } },
        { "renPy declared, not in the home folder", LocalEngine::RenPy, [](auto const& f) { options(f, "define config.save_directory = \"MyGame-1234\"\n"); },
            [](auto const& f) { return std::vector { renpy_in_game(), renpy_app_data(f, "MyGame-1234") }; } },
        { "renPy found by name in the home folder only", LocalEngine::RenPy, [](auto const& f) { make_folder(*f.roots.native.renpy / "SunsetDrive-99"); },
            [](auto const& f) { return std::vector { renpy_in_game(), system_location("Ren'Py, in your home folder", *f.roots.native.renpy / "SunsetDrive-99") }; } },
        { "unity config folder", LocalEngine::Unity, [&](auto const& f) {
             app_info(f, "Dev Co\nSunset Drive\n");
             make_folder(unity_config(f));
         }, [&](auto const& f) {
             auto locations = unity(f, "Dev Co", "Sunset Drive");
             locations.push_back(system_location("Unity, in your config folder", unity_config(f)));
             return locations;
         } },
        { "unity without its config folder", LocalEngine::Unity, [](auto const& f) { app_info(f, "Dev Co\nSunset Drive\n"); },
            [](auto const& f) { return unity(f, "Dev Co", "Sunset Drive"); } },
        { "godot data folder alone", LocalEngine::Godot, [&](auto const& f) { make_folder(godot_data(f)); },
            [&](auto const& f) { return std::vector { system_location("Godot, in your data folder", godot_data(f)) }; } },
        { "godot in both", LocalEngine::Godot, [&](auto const& f) {
             make_folder(godot_data(f));
             make_folder(f.roots.roaming / "Godot/app_userdata/Sunset Drive");
         }, [&](auto const& f) {
             return std::vector { system_location("Godot, in AppData", f.roots.roaming / "Godot/app_userdata/Sunset Drive"),
                 system_location("Godot, in your data folder", godot_data(f)) };
         } },
        { "wolfRpg has no native folder", LocalEngine::WolfRpg, [](auto const&) {},
            [](auto const&) { return std::vector { in_game_location("Wolf RPG, in the game's folder", "Save") }; } },
    };
    for (bool from_environment : { true, false }) {
        for (auto const& c : cases) {
            TempFolder temp;
            RootsEnvironment environment { .home = (temp.path() / "home").string(), .xdg_data_home = (temp.path() / "xdg-data").string() };
            if (from_environment) {
                environment.app_data = (temp.path() / "env" / "Roaming").string();
                environment.local_app_data = (temp.path() / "env" / "Local").string();
                environment.user_profile = (temp.path() / "env" / "home").string();
            } else {
                environment.roots_dir = (temp.path() / "profile").string();
            }
            Fixture const fixture { temp.path() / "Sunset Drive 1.0", choose_save_roots(environment, temp.path() / "data") };
            make_folder(fixture.game);
            c.setup(fixture);
            auto const found = save_locations(c.engine, fixture.game, fixture.game / "SunsetDrive.exe", "Sunset Drive", fixture.roots);
            EXPECT_EQ(found, c.expected(fixture)) << c.name << (from_environment ? " (environment)" : " (roots folder)");
        }
    }
}

TEST(SaveLocations, FoldersTheGameWouldSaveToCountForARestoreWhenGone)
{
    struct Case {
        std::string name;
        LocalEngine engine;
        std::function<void(Fixture const&)> setup;
        std::function<fs::path(Fixture const&)> folder;
        bool counts;
    };
    auto const declared = [](Fixture const& f) { options(f, "define config.save_directory = \"MyGame-1234\"\n"); };
    auto const nothing = [](Fixture const&) {};
    auto const godot_app_data = [](Fixture const& f) { return f.roots.roaming / "Godot/app_userdata"; };
    // A declared name counts in the home folder and in AppData, but a differently named folder
    // doesn't, even one that would match by name. Without a declaration, name matching decides. A
    // folder below the game's, or the base itself spelled with "..", never counts. Wolf RPG saves
    // only inside its game, so no outside folder counts.
    Case const cases[] = {
        { "renPy declared, in the home folder", LocalEngine::RenPy, declared, [](auto const& f) { return *f.roots.native.renpy / "MyGame-1234"; }, true },
        { "renPy declared, in AppData", LocalEngine::RenPy, declared, [](auto const& f) { return f.roots.roaming / "RenPy/MyGame-1234"; }, true },
        { "renPy declared, another name", LocalEngine::RenPy, declared, [](auto const& f) { return *f.roots.native.renpy / "SunsetDrive-99"; }, false },
        { "renPy by name, in the home folder", LocalEngine::RenPy, nothing, [](auto const& f) { return *f.roots.native.renpy / "SunsetDrive-99"; }, true },
        { "renPy by name, in AppData", LocalEngine::RenPy, nothing, [](auto const& f) { return f.roots.roaming / "RenPy/sunset-drive-2"; }, true },
        { "renPy another game's folder", LocalEngine::RenPy, nothing, [](auto const& f) { return *f.roots.native.renpy / "OtherGame-1"; }, false },
        { "renPy below the game's folder", LocalEngine::RenPy, nothing, [](auto const& f) { return *f.roots.native.renpy / "SunsetDrive/sub"; }, false },
        { "renPy the base itself", LocalEngine::RenPy, nothing, [](auto const& f) { return *f.roots.native.renpy / "SunsetDrive/.."; }, false },
        { "unity config folder", LocalEngine::Unity, [](auto const& f) { app_info(f, "Dev Co\nSunset Drive\n"); },
            [](auto const& f) { return *f.roots.native.unity / "Dev Co/Sunset Drive"; }, true },
        { "unity another product", LocalEngine::Unity, [](auto const& f) { app_info(f, "Dev Co\nSunset Drive\n"); },
            [](auto const& f) { return *f.roots.native.unity / "Dev Co/Other"; }, false },
        { "godot by name, in AppData", LocalEngine::Godot, nothing, [&](auto const& f) { return godot_app_data(f) / "Sunset Drive"; }, true },
        { "godot by name, in the data folder", LocalEngine::Godot, nothing, [](auto const& f) { return *f.roots.native.godot / "sunset-drive"; }, true },
        { "godot another game", LocalEngine::Godot, nothing, [&](auto const& f) { return godot_app_data(f) / "Other Game"; }, false },
        { "wolfRpg keeps its saves in its folder", LocalEngine::WolfRpg, nothing, [](auto const& f) { return *f.roots.native.renpy / "SunsetDrive"; }, false },
    };
    for (auto const& c : cases) {
        TempFolder temp;
        // A roots folder makes from_environment false, while home and the XDG data folder supply
        // the native folders.
        RootsEnvironment environment { .roots_dir = (temp.path() / "profile").string(), .home = (temp.path() / "home").string(),
            .xdg_data_home = (temp.path() / "xdg-data").string() };
        Fixture const fixture { temp.path() / "Sunset Drive 1.0", choose_save_roots(environment, temp.path() / "data") };
        make_folder(fixture.game);
        c.setup(fixture);
        EXPECT_EQ(is_save_folder_of_game(c.folder(fixture), c.engine, fixture.game, fixture.game / "SunsetDrive.exe", "Sunset Drive", fixture.roots),
            c.counts) << c.name;
        // None of these folders was made, and the check must not make them either.
        EXPECT_FALSE(fs::exists(c.folder(fixture))) << c.name;
    }
}
