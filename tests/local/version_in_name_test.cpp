#include "core/local/version_in_name.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace veskaro;

TEST(VersionInName, ReadsTheLeftmostVersion)
{
    struct Case { std::string name; std::optional<std::string> version; };
    Case const cases[] = {
        { "Game v0_12_1b", "0.12.1b" },
        { "Game-1.0-pc", "1.0" },
        { "Game [v0.9.1]", "0.9.1" },
        { "Game (V2.0A)", "2.0A" },
        { "Game_v1_2_3_4_5_6", "1.2.3.4.5" },
        { "0.5", "0.5" },
        { "Game 1.0 and 2.0", "1.0" },
        { "Game 2", std::nullopt },
        { "Game1.0", std::nullopt },
        { "Game 1.2.3.4.5.6", std::nullopt },
        { "Game 1.0ab", std::nullopt },
        { "", std::nullopt },
    };
    for (auto const& c : cases)
        EXPECT_EQ(version_in_name(c.name), c.version) << c.name;
}
