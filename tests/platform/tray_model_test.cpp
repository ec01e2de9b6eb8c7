/*
 * Checks that TrayModel keeps what it is given, and that find_tray_item finds entries by id
 * anywhere in a nested menu.
 */
#include <gtest/gtest.h>

#include "platform/tray_model.hpp"

using namespace veskaro::platform;

TEST(TrayModel, KeepsTheTooltipTheMenuAndTheImage)
{
    TrayModel model;
    // A new model starts with the plain name as its tooltip and no attention.
    EXPECT_EQ(model.tooltip(), "Veskaro");
    EXPECT_FALSE(model.attention());
    model.set_tooltip("Veskaro \u00b7 2 updates \u00b7 3 new to play");
    model.set_attention(true);
    // The entry with an empty id and label is stored like any other, so the menu holds three.
    model.set_menu({ { "open", "Open Veskaro" }, { "", "" }, { "quit", "Quit Veskaro" } });
    EXPECT_EQ(model.tooltip(), "Veskaro \u00b7 2 updates \u00b7 3 new to play");
    EXPECT_TRUE(model.attention());
    EXPECT_EQ(model.menu().size(), 3u);
}

TEST(TrayModel, FindsItemsInSubmenusButNotSeparators)
{
    std::vector<TrayItem> menu {
        { "open", "Open Veskaro" },
        { "play", "Play", true, std::nullopt, { { "play:42", "Game 42" }, { "play:7", "Game 7", false } } },
        { "", "" },
        { "autostart", "Start with Windows", true, true },
    };
    auto game = find_tray_item(menu, "play:7");
    ASSERT_TRUE(game);
    EXPECT_EQ(game->label, "Game 7");
    EXPECT_FALSE(game->enabled);
    EXPECT_EQ(find_tray_item(menu, "autostart")->checked, true);
    // The separator's empty id is never a match.
    EXPECT_FALSE(find_tray_item(menu, ""));
    EXPECT_FALSE(find_tray_item(menu, "update"));
}
