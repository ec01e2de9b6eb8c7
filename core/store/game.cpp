/*
 * Maps the three game enumerations to their camelCase texts and back, each through a table indexed
 * by the enumerator's underlying value; reading back is a linear search that falls back to a fixed
 * enumerator.
 */
#include "core/store/game.hpp"

#include <array>
#include <utility>

namespace veskaro {

namespace {

// The order must match Engine's declaration, since the index is the value: Engine::Godot is 5,
// giving "godot".
constexpr std::array<std::string_view, 11> engine_texts {
    "renPy", "rpgMaker", "unity", "unreal", "html", "godot", "wolfRpg", "java", "qsp", "flash", "other",
};

constexpr std::array<std::string_view, 4> dev_status_texts { "ongoing", "onHold", "completed", "abandoned" };

constexpr std::array<std::string_view, 11> local_engine_texts {
    "renPy", "rpgMakerMv", "rpgMakerMz", "rpgMakerVxAce", "rpgMakerXp", "unity", "unreal", "godot", "wolfRpg", "html", "unknown",
};

// The index of `text` among `texts`, or `fallback` when it is not there.
template<typename Enum, std::size_t N>
Enum from_table(std::array<std::string_view, N> const& texts, std::string_view text, Enum fallback)
{
    // The first equal text wins; the comparison is exact, byte by byte.
    for (std::size_t i = 0; i < N; ++i) {
        if (texts[i] == text)
            return static_cast<Enum>(i);
    }
    return fallback;
}

}

std::string_view to_text(Engine engine)
{
    // at() throws std::out_of_range for a value past the table, such as one cast from 11.
    return engine_texts.at(std::to_underlying(engine));
}

std::string_view to_text(DevStatus status)
{
    return dev_status_texts.at(std::to_underlying(status));
}

std::string_view to_text(LocalEngine engine)
{
    return local_engine_texts.at(std::to_underlying(engine));
}

Engine engine_from_text(std::string_view text)
{
    return from_table(engine_texts, text, Engine::Other);
}

DevStatus dev_status_from_text(std::string_view text)
{
    return from_table(dev_status_texts, text, DevStatus::Ongoing);
}

LocalEngine local_engine_from_text(std::string_view text)
{
    return from_table(local_engine_texts, text, LocalEngine::Unknown);
}

}
