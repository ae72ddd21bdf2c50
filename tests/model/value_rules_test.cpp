/*
 * Checks the arithmetic behind the colour swatches and the limits on the editable values. Swatch
 * levels are rounded and cut to eight bits, so values out of range wrap instead of saturating.
 * Steppers and clamps return nullopt when there is nothing to change, which keeps "leave it alone"
 * apart from a new value that happens to be 0.
 */
#include <cstdint>

#include <gtest/gtest.h>

#include "model/swatch.h"
#include "model/value_rules.h"

namespace model {
namespace {

// The temperature counts in whole hundreds, so 2799 paints like 2700 and 4650 like 4600; blue
// jumps from 0 to 255 between 4600 and 4700. Green climbs from 212 at 4700 to 255 at 6500, and the
// same slope gives about 281 at 7600, which wraps to 281 - 256 = 25.
TEST(Swatch, WhiteToneFollowsTheTemperature) {
    const struct {
        std::int32_t kelvin;
        Argb expected;
    } cases[] = {
        {2700, argb(255, 255, 165, 0)},   {4600, argb(255, 255, 210, 0)},
        {4650, argb(255, 255, 210, 0)},   {4700, argb(255, 255, 212, 255)},
        {6500, argb(255, 255, 255, 255)}, {6550, argb(255, 255, 255, 255)},
        {2799, argb(255, 255, 165, 0)},   {0, argb(255, 255, 101, 1)},
        {-150, argb(255, 255, 99, 1)},    {7600, argb(255, 255, 25, 255)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kelvin);
        EXPECT_EQ(whiteSwatch(c.kelvin), c.expected);
    }
}

// 300 is 0x12C and keeps 0x2C; 256 becomes 0, while 511 and -1 both become 0xFF. Alpha stays at
// 0xFF throughout.
TEST(Swatch, ColourLevelsKeepTheirLowEightBits) {
    const struct {
        std::int32_t red, green, blue;
        Argb expected;
    } cases[] = {
        {255, 255, 255, 0xFFFFFFFF}, {0, 0, 0, 0xFF000000},      {255, 0, 0, 0xFFFF0000},
        {300, 0, 0, 0xFF2C0000},     {256, 511, -1, 0xFF00FFFF}, {12, 200, 7, 0xFF0CC807},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.red << "," << c.green << "," << c.blue);
        EXPECT_EQ(colourSwatch(c.red, c.green, c.blue), c.expected);
    }
}

// Ties go to the even neighbour, so 1.5 and 2.5 both give 2. Halves are exact in binary, so these
// cases are true ties.
TEST(Swatch, RoundsHalfToEven) {
    const struct {
        double value;
        std::int64_t expected;
    } cases[] = {{0.5, 0},  {1.5, 2},  {2.5, 2},   {-0.5, 0}, {-1.5, -2},
                 {0.49, 0}, {2.51, 3}, {-0.7, -1}, {7.0, 7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(roundHalfEven(c.value), c.expected);
    }
}

// The bound is tested on the value before the step. Duration moves by 10 and going down needs at
// least 10, so 9 is refused while 10 gives 0. Level and WhiteShare move by 1, Temperature by 100,
// and these three stop at both ends.
TEST(ValueRules, SteppersTestThenStep) {
    const struct {
        const char* name;
        Stepped field;
        bool up;
        std::int64_t v;
        std::optional<std::int64_t> expected;
    } cases[] = {
        {"U1 on 65000 has no upper bound", Stepped::Duration, true, 65000, 65010},
        {"U1 on 99990", Stepped::Duration, true, 99990, 100000},
        {"D1 on 5", Stepped::Duration, false, 5, std::nullopt},
        {"D1 on 9", Stepped::Duration, false, 9, std::nullopt},
        {"D1 on 10", Stepped::Duration, false, 10, 0},
        {"U2 on 255", Stepped::Level, true, 255, std::nullopt},
        {"U2 on 254", Stepped::Level, true, 254, 255},
        {"D2 on 0", Stepped::Level, false, 0, std::nullopt},
        {"D2 on 1", Stepped::Level, false, 1, 0},
        {"U5 on 6500", Stepped::Temperature, true, 6500, std::nullopt},
        {"U5 on 6400", Stepped::Temperature, true, 6400, 6500},
        {"D5 on 2700", Stepped::Temperature, false, 2700, std::nullopt},
        {"D5 on 2800", Stepped::Temperature, false, 2800, 2700},
        {"U6 on 100", Stepped::WhiteShare, true, 100, std::nullopt},
        {"U6 on 99", Stepped::WhiteShare, true, 99, 100},
        {"D6 on 100", Stepped::WhiteShare, false, 100, 99},
        {"D6 on 0", Stepped::WhiteShare, false, 0, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(steppedValue(c.field, c.up, c.v), c.expected);
    }
}

// Nullopt means that the typed text stays as it is. This covers a value equal to the limit as well
// as empty or unreadable text, so a half-finished entry is not overwritten.
TEST(ValueRules, KeyClampsOnlyWhatReadsAboveTheMost) {
    const struct {
        const char* text;
        std::int32_t most;
        std::optional<std::string> expected;
    } cases[] = {
        {"300", 255, "255"},
        {"255", 255, std::nullopt},
        {"", 255, std::nullopt},
        {"65001", 65000, "65000"},
        {"65000", 65000, std::nullopt},
        {"101", 100, "100"},
        {"100", 100, std::nullopt},
        {"999", 100, "100"},
        {"abc", 100, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(clampedText(c.text, c.most), c.expected);
    }
}

// Unreadable text counts as 0, so an empty share gives 100. The result is not clamped: 150 gives
// -50.
TEST(ValueRules, ShareComplementReadsLeniently) {
    const struct {
        const char* share;
        std::int64_t expected;
    } cases[] = {{"100", 0}, {"0", 100}, {"50", 50}, {"050", 50}, {"", 100}, {"150", -50}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.share);
        EXPECT_EQ(complementShare(c.share), c.expected);
    }
}

}  // namespace
}  // namespace model
