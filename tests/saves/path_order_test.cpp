#include "core/saves/saves_util.hpp"

#include <gtest/gtest.h>

using veskaro::saves::path_less;

// Path order compares component by component, so a component that ends first sorts first even
// when the other continues with a byte below "/".
TEST(PathOrder, ComponentByComponentBytes)
{
    struct Case {
        std::string_view a;
        std::string_view b;
        bool less;
    };
    Case const cases[] = {
        { "saves/a/x", "saves/a-b", true },
        { "saves/a-b", "saves/a/x", false },
        { "saves/a", "saves/a/x", true },
        { "saves/a.save", "saves/a/x", false },
        { "saves/B", "saves/a", true },
        { "saves/a", "saves/\xc3\xa9", true },
        { "/x/y", "/x/y", false },
        { "", "a", true },
        { "a", "", false },
    };
    for (auto const& c : cases)
        EXPECT_EQ(path_less(std::string(c.a), std::string(c.b)), c.less) << c.a << " < " << c.b;
}
