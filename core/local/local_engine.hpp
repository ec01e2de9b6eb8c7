#pragma once

// The engine found in a game's folder, for the code that recognises games on disk.
//
// `LocalEngine` and its camelCase texts are defined once, with the game record that stores them
// (core/store/game.hpp), so the store and this module share one type:
//   enum class LocalEngine { RenPy, RpgMakerMv, RpgMakerMz, RpgMakerVxAce, RpgMakerXp, Unity,
//                            Unreal, Godot, WolfRpg, Html, Unknown };
//   to_text(LocalEngine) -> "renPy" ... "unknown"
//   local_engine_from_text(text) -> the engine, Unknown for any other text
// The texts are compiled into veskaro_store; a module that converts them links it. Detection only
// needs the enumeration, so veskaro_local does not.

#include "core/store/game.hpp"

namespace veskaro {

// Html and Unknown are the two engines that say nothing certain about a folder: a page or an
// executable that may be any program.
[[nodiscard]] constexpr bool is_weak_engine(LocalEngine engine)
{
    return engine == LocalEngine::Html || engine == LocalEngine::Unknown;
}

}
