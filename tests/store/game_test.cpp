#include "core/store/game.hpp"

#include <gtest/gtest.h>

using namespace veskaro;

TEST(GameTexts, EveryValueRoundTripsThroughItsText)
{
    for (int i = 0; i <= static_cast<int>(Engine::Other); ++i) {
        auto const engine = static_cast<Engine>(i);
        EXPECT_EQ(engine_from_text(to_text(engine)), engine) << to_text(engine);
    }
    for (int i = 0; i <= static_cast<int>(DevStatus::Abandoned); ++i) {
        auto const status = static_cast<DevStatus>(i);
        EXPECT_EQ(dev_status_from_text(to_text(status)), status) << to_text(status);
    }
    for (int i = 0; i <= static_cast<int>(LocalEngine::Unknown); ++i) {
        auto const engine = static_cast<LocalEngine>(i);
        EXPECT_EQ(local_engine_from_text(to_text(engine)), engine) << to_text(engine);
    }
    EXPECT_EQ(to_text(Engine::WolfRpg), "wolfRpg");
    EXPECT_EQ(to_text(DevStatus::OnHold), "onHold");
    EXPECT_EQ(to_text(LocalEngine::RpgMakerVxAce), "rpgMakerVxAce");
}

TEST(GameTexts, UnknownTextsFallBackAndCaseCounts)
{
    EXPECT_EQ(engine_from_text("RENPY"), Engine::Other);
    EXPECT_EQ(engine_from_text(""), Engine::Other);
    EXPECT_EQ(dev_status_from_text("on hold"), DevStatus::Ongoing);
    EXPECT_EQ(dev_status_from_text("Completed"), DevStatus::Ongoing);
    EXPECT_EQ(local_engine_from_text("flash"), LocalEngine::Unknown);
    EXPECT_EQ(local_engine_from_text("rpgmakermv"), LocalEngine::Unknown);
}
