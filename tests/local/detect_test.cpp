/*
 * Checks detect_local_game on folders built in a TempTree: which folder it settles in, which file
 * it would launch, which engine and version it reports, and which error it returns. Most cases are
 * Case rows passed to run, which builds the files, makes one call and compares every field. Tests
 * that need execute bits, symbolic links or an unprivileged user build their trees by hand.
 * Together the rows fix the rules: descent into lone subfolders, helper programs that are never
 * chosen, engine markers in any letter case, and a generic ranking by stem, then size, then
 * position.
 */
#include "core/local/detect.hpp"
#include "support/unprivileged.hpp"
#include "temp_tree.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace veskaro;
using veskaro::testing::TempTree;

namespace veskaro {

// Readable failures without linking the store's texts.
void PrintTo(LocalEngine engine, std::ostream* out)
{
    // The array is indexed by the enum's value, so the names must stay in LocalEngine's
    // declaration order.
    static char const* const names[] = { "renPy", "rpgMakerMv", "rpgMakerMz", "rpgMakerVxAce", "rpgMakerXp", "unity",
                                         "unreal", "godot", "wolfRpg", "html", "unknown" };
    *out << names[static_cast<int>(engine)];
}

}

namespace {

struct File {
    std::string path; // ends in "/" for a folder
    // size is the number of bytes TempTree::add writes, which is what the largest-file rule
    // compares.
    std::size_t size = 0;
};

struct Case {
    std::string name;
    std::vector<File> files;
    std::string asked;  // the folder asked about, relative to the tree
    std::string folder; // where the game is expected
    std::string launch; // relative to the tree; empty when nothing is expected
    // engine defaults to Unknown and version to nullopt, so rows for generic folders can leave
    // both out.
    LocalEngine engine = LocalEngine::Unknown;
    std::optional<std::string> version;
};

// When launch is empty, the only accepted result is a NothingToLaunch error naming the asked
// folder. Otherwise folder, launch, engine and version must all match.
void run(Case const& c)
{
    SCOPED_TRACE(c.name);
    TempTree tree;
    for (auto const& file : c.files)
        tree.add(file.path, file.size);
    auto const result = detect_local_game(tree / c.asked);
    if (c.launch.empty()) {
        // result->launch is streamed only when the assertion fails, that is, only when result
        // actually holds a value.
        ASSERT_FALSE(result.has_value()) << result->launch;
        EXPECT_EQ(result.error(), (DetectError { DetectErrorKind::NothingToLaunch, tree / c.asked }));
        return;
    }
    // result.error() is read only on failure, when there is an error to read.
    ASSERT_TRUE(result.has_value()) << static_cast<int>(result.error().kind);
    EXPECT_EQ(result->folder, tree / c.folder);
    EXPECT_EQ(result->launch, tree / c.launch);
    EXPECT_EQ(result->engine, c.engine);
    EXPECT_EQ(result->version, c.version);
}

}

TEST(Detect, NotAFolderForAFileOrAMissingPath)
{
    TempTree tree;
    auto const file = tree.add("Game.exe");
    // A path through a regular file counts as not a folder, the same as a missing path.
    for (auto const& path : { file, tree / "missing", tree / "Game.exe/inside" }) {
        auto const result = detect_local_game(path);
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error(), (DetectError { DetectErrorKind::NotAFolder, path }));
    }
}

TEST(Detect, DescendsIntoLoneSubFolders)
{
    // Descent passes through at most three lone subfolders below the asked one. The version comes
    // from the found folder's name, or else from the asked folder's name, and a name that is not
    // valid UTF-8 gives none. __MACOSX and dot folders do not count as siblings, but a second
    // folder, a helper program or a page does, and stops the descent there.
    Case const cases[] = {
        { "one lone folder, version from its name", { { "Downloads/Game 1.2/Game.exe" } }, "Downloads", "Downloads/Game 1.2", "Downloads/Game 1.2/Game.exe", LocalEngine::Unknown, "1.2" },
        { "version from the asked folder when the found one has none", { { "Cool v0.3/a/Cool.exe" } }, "Cool v0.3", "Cool v0.3/a", "Cool v0.3/a/Cool.exe", LocalEngine::Unknown, "0.3" },
        { "three levels", { { "top/a/b/c/Run.exe" } }, "top", "top/a/b/c", "top/a/b/c/Run.exe", LocalEngine::Unknown, std::nullopt },
        { "four levels is too deep", { { "top/a/b/c/d/Run.exe" } }, "top", "", "", LocalEngine::Unknown, std::nullopt },
        { "__MACOSX is passed over", { { "top/__MACOSX/x/" }, { "top/Game/Run.exe" } }, "top", "top/Game", "top/Game/Run.exe", LocalEngine::Unknown, std::nullopt },
        { "dot folders are passed over", { { "top/.git/" }, { "top/data/Run.exe" } }, "top", "top/data", "top/data/Run.exe", LocalEngine::Unknown, std::nullopt },
        { "two folders stop the descent", { { "top/a/Run.exe" }, { "top/b/Run.exe" } }, "top", "", "", LocalEngine::Unknown, std::nullopt },
        { "a helper stops the descent but is never chosen", { { "top/UnityCrashHandler64.exe" }, { "top/Game/Run.exe" } }, "top", "", "", LocalEngine::Unknown, std::nullopt },
        { "a page stops the descent", { { "top/readme.html" }, { "top/Game/Run.exe" } }, "top", "top", "top/readme.html", LocalEngine::Html, std::nullopt },
        { "a name that is not valid UTF-8 gives no version", { { "Bad\xFF 1.2/Run.exe" } }, "Bad\xFF 1.2", "Bad\xFF 1.2", "Bad\xFF 1.2/Run.exe", LocalEngine::Unknown, std::nullopt },
        { "extensions in another case", { { "top/sub/RUN.EXE" } }, "top", "top/sub", "top/sub/RUN.EXE", LocalEngine::Unknown, std::nullopt },
    };
    for (auto const& c : cases)
        run(c);
}

TEST(Detect, HelperProgramsAreNeverChosen)
{
    // Each helper must be refused when it is alone, even at 1000 bytes, and must lose to a 1-byte
    // Play.exe placed beside it.
    for (auto const* helper : { "unins000.exe", "uninsXYZ.exe", "Game.console.exe", "Python.exe", "UnityCrashHandler64.exe",
                                "vc_redist.x64.exe", "Settings.exe" }) {
        run({ helper, { { std::string("g/") + helper, 1000 } }, "g", "", "" });
        run({ std::string(helper) + " beside a game", { { std::string("g/") + helper, 1000 }, { "g/Play.exe", 1 } }, "g", "g", "g/Play.exe" });
    }
    // The test expects unin.exe to be a candidate, unlike unins000.exe and uninsXYZ.exe.
    run({ "a 4-byte stem is a candidate", { { "g/unin.exe" } }, "g", "g", "g/unin.exe" });
}

TEST(Detect, GenericChoice)
{
    // The order of preference is a base name over its -32 twin, then a stem whose key matches or
    // starts with the folder's key, then the largest file, then the later of otherwise equal
    // candidates.
    Case const cases[] = {
        { "64-bit over its 32-bit twin whatever the sizes", { { "g/Game.exe", 1 }, { "g/Game-32.exe", 900 } }, "g", "g", "g/Game.exe" },
        { "a lone twin is still chosen", { { "g/Game-32.exe" } }, "g", "g", "g/Game-32.exe" },
        { "twins compare ignoring case", { { "g/GAME-32.exe", 900 }, { "g/game.exe", 1 } }, "g", "g", "g/game.exe" },
        { "a matching stem beats a larger file", { { "Cool Quest 0.5/CoolQuest.exe", 10 }, { "Cool Quest 0.5/Helper Tool.exe", 5000 } },
          "Cool Quest 0.5", "Cool Quest 0.5", "Cool Quest 0.5/CoolQuest.exe", LocalEngine::Unknown, "0.5" },
        { "the folder key may begin the stem key", { { "Cool/CoolQuestDeluxe.exe", 10 }, { "Cool/Other.exe", 5000 } }, "Cool", "Cool", "Cool/CoolQuestDeluxe.exe" },
        { "without a match the largest file", { { "g/a.exe", 10 }, { "g/b.exe", 30 }, { "g/c.exe", 20 } }, "g", "g", "g/b.exe" },
        { "a full tie goes to the later candidate", { { "g/g1.exe", 7 }, { "g/g2.exe", 7 } }, "g", "g", "g/g2.exe" },
    };
    for (auto const& c : cases)
        run(c);
}

TEST(Detect, EngineRows)
{
    // Where a row holds a larger file, the engine's own rule still picks the smaller one: Ren'Py
    // picks the exe named like a .py, RPG Maker MZ picks Game.exe, Unity picks the exe with a
    // _Data folder, and Godot picks the exe with a .pck.
    Case const cases[] = {
        { "Ren'Py picks the exe named like a .py", { { "r/game/" }, { "r/renpy/" }, { "r/MyGame.py" }, { "r/MyGame-32.exe", 900 }, { "r/MyGame.exe" }, { "r/Zzz.exe", 900 } },
          "r", "r", "r/MyGame.exe", LocalEngine::RenPy },
        { "Ren'Py without a matching script takes the first non-twin", { { "r/game/" }, { "r/renpy/" }, { "r/A-32.exe" }, { "r/A.exe" }, { "r/B.exe", 900 } },
          "r", "r", "r/A.exe", LocalEngine::RenPy },
        { "Ren'Py markers with only a page", { { "r/game/" }, { "r/renpy/" }, { "r/index.html" } }, "r", "r", "r/index.html", LocalEngine::Html },
        { "RPG Maker MZ", { { "m/www/js/rmmz_core.js" }, { "m/Game.exe" }, { "m/Big.exe", 900 } }, "m", "m", "m/Game.exe", LocalEngine::RpgMakerMz },
        { "RPG Maker MZ without Game.exe", { { "m/js/rmmz_core.js" }, { "m/Quest.exe" } }, "m", "m", "m/Quest.exe", LocalEngine::RpgMakerMz },
        { "RPG Maker MV", { { "m/www/js/rpg_core.js" }, { "m/Game.exe" } }, "m", "m", "m/Game.exe", LocalEngine::RpgMakerMv },
        { "MZ and MV markers give MZ", { { "m/js/rpg_core.js" }, { "m/www/js/rmmz_core.js" }, { "m/Game.exe" } }, "m", "m", "m/Game.exe", LocalEngine::RpgMakerMz },
        { "RPG Maker VX Ace by archive", { { "v/Game.ini" }, { "v/Game.exe" }, { "v/Game.rgss3a" } }, "v", "v", "v/Game.exe", LocalEngine::RpgMakerVxAce },
        { "RPG Maker VX Ace by data", { { "v/Game.ini" }, { "v/Game.exe" }, { "v/Data/Map001.rvdata2" } }, "v", "v", "v/Game.exe", LocalEngine::RpgMakerVxAce },
        { "RPG Maker XP", { { "v/Game.ini" }, { "v/Game.exe" }, { "v/Data/Map001.rxdata" } }, "v", "v", "v/Game.exe", LocalEngine::RpgMakerXp },
        { "Game.ini alone goes on to Unity", { { "v/Game.ini" }, { "v/Game.exe" }, { "v/Game_Data/" } }, "v", "v", "v/Game.exe", LocalEngine::Unity },
        { "Unity with a _Data folder", { { "u/Foo.exe" }, { "u/Bar.exe", 900 }, { "u/Foo_Data/" } }, "u", "u", "u/Foo.exe", LocalEngine::Unity },
        { "a _Data file is not Unity", { { "u/Foo.exe" }, { "u/Foo_Data" } }, "u", "u", "u/Foo.exe", LocalEngine::Unknown },
        { "Unreal", { { "e/Engine/" }, { "e/Shooter.exe", 5 } }, "e", "e", "e/Shooter.exe", LocalEngine::Unreal },
        { "Godot", { { "d/Thing.exe" }, { "d/Other.exe", 900 }, { "d/Thing.pck" } }, "d", "d", "d/Thing.exe", LocalEngine::Godot },
        { "Wolf RPG by Data.wolf", { { "w/Game.exe" }, { "w/Data.wolf" } }, "w", "w", "w/Game.exe", LocalEngine::WolfRpg },
        { "Wolf RPG by data files", { { "w/Game.exe" }, { "w/Data/BasicData.wolf" } }, "w", "w", "w/Game.exe", LocalEngine::WolfRpg },
        { "HTML prefers index.html", { { "h/about.html" }, { "h/index.HTML" } }, "h", "h", "h/index.HTML", LocalEngine::Html },
        { "HTML with one page", { { "h/story.html" } }, "h", "h", "h/story.html", LocalEngine::Html },
        { "two other pages give nothing", { { "h/a.html" }, { "h/b.html" } }, "h", "", "" },
    };
    for (auto const& c : cases)
        run(c);
}

// Linux downloads: native launchers count only where no Windows program is offered.
TEST(Detect, NativeLaunchersWithoutAnyExe)
{
    struct NativeCase {
        Case detect;
        // These files get the owner execute bit. The expected rows show that a native binary
        // without it is not counted as a launcher.
        std::vector<std::string> executable; // files given the execute bit
    };
    NativeCase const cases[] = {
        { { "Ren'Py's script beside its .py", { { "r/game/" }, { "r/renpy/" }, { "r/lib/" }, { "r/MyGame.py" }, { "r/MyGame.sh" }, { "r/Other.sh", 900 } },
            "r", "r", "r/MyGame.sh", LocalEngine::RenPy }, {} },
        { { "a lone data folder beside a Unity build does not pull the descent in", { { "u/Foo.x86_64" }, { "u/Foo_Data/level0" } },
            "u", "u", "u/Foo.x86_64", LocalEngine::Unity }, { "u/Foo.x86_64" } },
        { { "Godot", { { "d/Thing.x86_64" }, { "d/Thing.pck" } }, "d", "d", "d/Thing.x86_64", LocalEngine::Godot }, { "d/Thing.x86_64" } },
        { { "ranked like executables: the matching stem", { { "Cool Quest/CoolQuest.x86", 10 }, { "Cool Quest/tool.sh", 900 } },
            "Cool Quest", "Cool Quest", "Cool Quest/CoolQuest.x86" }, { "Cool Quest/CoolQuest.x86" } },
        { { "a binary without the execute bit is no launcher", { { "g/Game.x86_64" } }, "g", "", "" }, {} },
        { { "an exe keeps the choice it always had", { { "g/Game.exe", 1 }, { "g/Game.sh", 900 } }, "g", "g", "g/Game.exe" }, {} },
        { { "helper stems stay out", { { "g/uninstall.sh" } }, "g", "", "" }, {} },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.detect.name);
        TempTree tree;
        for (auto const& file : c.detect.files)
            tree.add(file.path, file.size);
        for (auto const& file : c.executable)
            std::filesystem::permissions(tree / file, std::filesystem::perms::owner_exec, std::filesystem::perm_options::add);
        auto const result = detect_local_game(tree / c.detect.asked);
        // Refusals here only check that there is no result, not which error kind comes back.
        if (c.detect.launch.empty()) {
            EXPECT_FALSE(result.has_value());
            continue;
        }
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(result->folder, tree / c.detect.folder);
        EXPECT_EQ(result->launch, tree / c.detect.launch);
        EXPECT_EQ(result->engine, c.detect.engine);
    }
}

TEST(Detect, MarkersMatchInAnyLetterCase)
{
    Case const cases[] = {
        { "Ren'Py", { { "r/Game/" }, { "r/RenPy/" }, { "r/mygame.PY" }, { "r/MyGame.exe" }, { "r/Big.exe", 900 } }, "r", "r", "r/MyGame.exe", LocalEngine::RenPy },
        { "RPG Maker MV", { { "m/WWW/JS/RPG_Core.js" }, { "m/game.EXE" } }, "m", "m", "m/game.EXE", LocalEngine::RpgMakerMv },
        { "RPG Maker VX Ace", { { "v/GAME.INI" }, { "v/Game.exe" }, { "v/data/Map001.RVDATA2" } }, "v", "v", "v/Game.exe", LocalEngine::RpgMakerVxAce },
        { "Unity", { { "u/Foo.exe" }, { "u/foo_data/" } }, "u", "u", "u/Foo.exe", LocalEngine::Unity },
        { "Unreal", { { "e/engine/" }, { "e/Shooter.exe" } }, "e", "e", "e/Shooter.exe", LocalEngine::Unreal },
        { "Godot", { { "d/Thing.exe" }, { "d/thing.PCK" } }, "d", "d", "d/Thing.exe", LocalEngine::Godot },
        { "Wolf RPG", { { "w/GAME.exe" }, { "w/data.WOLF" } }, "w", "w", "w/GAME.exe", LocalEngine::WolfRpg },
    };
    for (auto const& c : cases)
        run(c);
}

// A link whose target lies outside the folder is never chosen, even at 5000 bytes against
// Game.exe's 10. A link to a file inside the folder can be chosen, and it is reported by the
// link's own path.
TEST(Detect, SymlinkedLaunchFilesMustStayInsideTheFolder)
{
    TempTree tree;
    auto const outside = tree.add("elsewhere/evil.exe", 5000);
    tree.add("g/Game.exe", 10);
    tree.link("g/Zzz.exe", outside);
    auto const result = detect_local_game(tree / "g");
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->launch, tree / "g/Game.exe");

    // Only the outside link: nothing to start, and an outside page is refused too.
    TempTree lonely;
    lonely.add("elsewhere/index.html");
    lonely.link("h/evil.exe", lonely.add("elsewhere/evil.exe"));
    lonely.link("h/index.html", lonely / "elsewhere/index.html");
    auto const refused = detect_local_game(lonely / "h");
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().kind, DetectErrorKind::NothingToLaunch);

    // A link to a file inside the folder is fine.
    TempTree inside;
    inside.add("g/bin/Real.exe", 10);
    inside.link("g/Start.exe", inside / "g/bin/Real.exe");
    auto const kept = detect_local_game(inside / "g");
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(kept->launch, inside / "g/Start.exe");
}

TEST(Detect, UnreadableEntriesArePassedOver)
{
    // Root passes permission checks, so the locked folder only stays unreadable when detection
    // runs as an unprivileged user. The test is skipped where no such user is available.
    if (auto const missing = veskaro::testing::no_unprivileged_user())
        GTEST_SKIP() << *missing;
    TempTree tree;
    tree.add("g/Game.exe");
    // A dangling link and a link to itself cannot be followed. Both must be passed over instead of
    // failing the whole folder.
    tree.link("g/dangling.exe", tree / "nowhere.exe");
    tree.link("g/loop.exe", tree / "g/loop.exe");
    tree.add("g/locked/inner.txt");
    std::filesystem::permissions(tree / "g/locked", std::filesystem::perms::none);
    veskaro::testing::hand_over(tree.root());
    auto const seen = veskaro::testing::run_unprivileged([&] {
        auto const result = detect_local_game(tree / "g");
        auto const locked = detect_local_game(tree / "g/locked");
        std::string const launch = result ? result->launch.string() : "no launch";
        std::string const inner = locked ? "launch " + locked->launch.string()
            : locked.error().kind == DetectErrorKind::NothingToLaunch ? "nothing to launch" : "other failure";
        return launch + "|" + inner;
    });
    // Permissions are restored before the asserts, so that an early return from ASSERT_TRUE still
    // leaves the folder readable for cleanup.
    std::filesystem::permissions(tree / "g/locked", std::filesystem::perms::owner_all);
    ASSERT_TRUE(seen) << seen.error();
    // Game.exe is found past the unreadable entries. The locked folder, which cannot be listed, is
    // reported as nothing to launch rather than as another failure.
    EXPECT_EQ(*seen, (tree / "g/Game.exe").string() + "|nothing to launch");
}

// The JSON's main entry decides the result: a page at the top gives false, and one directly under
// www gives true whatever its letter case or slash. Any other layout, a non-string main, a missing
// main or malformed JSON gives nullopt.
TEST(MainPage, TellsTheLayoutPackageJsonLoadsFrom)
{
    struct MainCase {
        char const* json;
        std::optional<bool> inside_www;
    };
    MainCase const cases[] = {
        { R"({"main":"index.html"})", false },
        { R"({"main":"./index.html"})", false },
        { R"({"main":"www/index.html"})", true },
        { R"({"main":"./WWW\\index.html"})", true },
        { R"({"main":"js/index.html"})", std::nullopt },
        { R"({"main":"www/sub/index.html"})", std::nullopt },
        { R"({"main":"./"})", std::nullopt },
        { R"({"main":3})", std::nullopt },
        { R"({"name":"Game"})", std::nullopt },
        { R"(["main","index.html"])", std::nullopt },
        { R"({"main":"index.html")", std::nullopt },
        { "", std::nullopt },
    };
    for (auto const& c : cases)
        EXPECT_EQ(main_page_inside_www(c.json), c.inside_www) << c.json;
}
