/*
 * Table-driven checks of the version helpers. Each row pairs inputs with expected results, and a
 * failing row prints its input.
 */
#include "core/version/version.hpp"

#include <gtest/gtest.h>

using namespace veskaro;

// Unicode White_Space is trimmed and letters are lower-cased, including É to é. A single leading v
// is dropped only when a digit follows it, so "VV1.2" and "v.1" keep theirs.
TEST(NormalizeVersion, TrimsLowerCasesAndDropsAVBeforeADigit)
{
    struct Case { std::string_view in; std::string_view out; };
    Case const cases[] = {
        { "V1.2", "1.2" },
        { "  v0.4 Beta\t", "0.4 beta" },
        { "\xC2\xA0V2\xE3\x80\x80", "2" }, // no-break space and ideographic space are White_Space
        { "VV1.2", "vv1.2" },
        { "v", "v" },
        { "v.1", "v.1" },
        { "Ep. 3 Final", "ep. 3 final" },
        { "\xC3\x89PISODE 1", "\xC3\xA9pisode 1" },
        { "\x1F" "1.0", "\x1F" "1.0" }, // U+001F is no White_Space
        { "", "" },
    };
    for (auto const& c : cases)
        EXPECT_EQ(normalize_version(c.in), c.out) << c.in;
}

// The core is the first ASCII digit run, dots included, with trailing dots cut off. It exists only
// if it still holds a dot. For "Chapter 2 V0.3" the first run, "2", has no dot, so there is no
// core even though "0.3" follows.
TEST(NumericCore, TakesTheFirstDigitRunWhenItHoldsAStop)
{
    struct Case { std::string_view in; std::optional<std::string> core; };
    Case const cases[] = {
        { "0.12.1", "0.12.1" },
        { "V0.4 Beta", "0.4" },
        { "1.0.", "1.0" },
        { "3.", std::nullopt },
        { "1..2", "1..2" },
        { "Ep. 3", std::nullopt },
        { "Chapter 2 V0.3", std::nullopt },
        { "", std::nullopt },
        { "   ", std::nullopt },
        { "\xEF\xBC\x91.\xEF\xBC\x92", std::nullopt }, // full-width digits start no core
        { "build 12.3a", "12.3" },
    };
    for (auto const& c : cases)
        EXPECT_EQ(numeric_core(c.in), c.core) << c.in;
}

// same_version compares normalized text. versions_equivalent also accepts matching numeric cores,
// so "1.0" and "1.0.0" differ. Each row is checked in both orders to prove symmetry.
TEST(VersionComparison, SameAndEquivalentTables)
{
    struct Case { std::string_view a; std::string_view b; bool same; bool equivalent; };
    Case const cases[] = {
        { "V1.2", "1.2", true, true },
        { " V1.2 ", "1.2", true, true },
        { "FINAL", "final", true, true },
        { "VV1.2", "1.2", false, true },
        { "version 1.2", "1.2", false, true },
        { "1.0", "1.0.0", false, false },
        { "1.0.", "1.0", false, true },
        { "0.5 Beta", "V0.5", false, true },
        { "Ep. 3", "3", false, false },
        { "", " \t", true, true },
        { "Unknown", "unknown", true, true },
        { "\xC3\x89p 1", "\xC3\xA9P 1", true, true },
        { "1.1", "1.2", false, false },
    };
    for (auto const& c : cases) {
        EXPECT_EQ(same_version(c.a, c.b), c.same) << c.a << " | " << c.b;
        EXPECT_EQ(same_version(c.b, c.a), c.same) << c.b << " | " << c.a;
        EXPECT_EQ(versions_equivalent(c.a, c.b), c.equivalent) << c.a << " | " << c.b;
        EXPECT_EQ(versions_equivalent(c.b, c.a), c.equivalent) << c.b << " | " << c.a;
    }
}
