#pragma once

// Generated game folders for the benchmarks that walk a tree of games: the files each engine's
// detection looks for, then filler assets, about 50 files a game.

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace veskaro::bench {

namespace fs = std::filesystem;

inline constexpr int files_per_game = 50;

inline void touch(fs::path const& path, std::size_t size = 0)
{
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    if (size > 0)
        out << std::string(size, 'x');
}

// Game number `n`: its engine's own files, then filler assets until the game holds about 50 files.
inline void make_game(fs::path const& folder, int n)
{
    auto const name = "Title" + std::to_string(n);
    std::vector<fs::path> assets;
    switch (n % 9) {
    case 0: // Ren'Py
        touch(folder / (name + ".exe"), 100);
        touch(folder / (name + "-32.exe"), 100);
        touch(folder / (name + ".py"));
        touch(folder / "renpy/__init__.py");
        touch(folder / "lib/py3-windows-x86_64/python.exe");
        assets = { folder / "game/images", folder / "game/audio", folder / "renpy/common" };
        break;
    case 1: // RPG Maker MV
        touch(folder / "Game.exe", 100);
        touch(folder / "nwjc.exe");
        touch(folder / "www/js/rpg_core.js");
        assets = { folder / "www/img/pictures", folder / "www/audio/bgm", folder / "www/data" };
        break;
    case 2: // RPG Maker MZ
        touch(folder / "Game.exe", 100);
        touch(folder / "js/rmmz_core.js");
        assets = { folder / "img/pictures", folder / "audio/se", folder / "data" };
        break;
    case 3: // VX Ace
        touch(folder / "Game.exe", 100);
        touch(folder / "Game.ini");
        touch(folder / "Data/Map001.rvdata2");
        assets = { folder / "Graphics/Pictures", folder / "Audio/BGM" };
        break;
    case 4: // Unity
        touch(folder / (name + ".exe"), 100);
        touch(folder / "UnityCrashHandler64.exe");
        assets = { folder / (name + "_Data/StreamingAssets"), folder / (name + "_Data/Managed") };
        break;
    case 5: // Unreal
        touch(folder / (name + ".exe"), 100);
        assets = { folder / "Engine/Binaries", folder / (name + "/Content/Paks") };
        break;
    case 6: // Godot
        touch(folder / (name + ".exe"), 100);
        touch(folder / (name + ".pck"));
        assets = { folder / "licenses" };
        break;
    case 7: // Wolf RPG
        touch(folder / "Game.exe", 100);
        touch(folder / "Data.wolf");
        assets = { folder / "Save", folder / "Data/BasicData" };
        break;
    default: // HTML
        touch(folder / "index.html");
        assets = { folder / "js", folder / "images/scenes", folder / "audio" };
        break;
    }
    for (int i = 0; i < files_per_game - 5; ++i)
        touch(assets[static_cast<std::size_t>(i) % assets.size()] / ("asset" + std::to_string(i) + ".dat"));
}

}
