/*
 * Pins how text typed in a spin box becomes a number held between a least and a most value, with
 * the previous value as the fallback.
 */
#include "model/header_fields.h"

#include <cstdint>

#include <gtest/gtest.h>

namespace {

TEST(SpinBoxValueTest, TakesTextsAsTheHeaderBoxesDo) {
    const struct {
        const char* text;
        std::int32_t value;
    } cases[] = {
        {"", 0},    {"3", 3},  {"03", 3},          {"9", 6},           {"x5", 5},
        {"0x6", 6}, {"X7", 6}, {"99999999999", 6}, {"abc", 4},         {"rise", 4},
        {"5a", 4},  {"x", 4},  {"2147483647", 6},  {"0x7FFFFFFFF", 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // 4 is the previous value, kept for a text that is no number.
        EXPECT_EQ(model::spinBoxValue(c.text, 0, 6, 4), c.value);
    }
    // The repeat limits cap 70000 at 65000, and a readable -3 rises to the least, 0, rather than
    // falling back to 4.
    EXPECT_EQ(model::spinBoxValue("70000", model::kMinRepeat, model::kMaxRepeat, 0), 65000);
    EXPECT_EQ(model::spinBoxValue("-3", 0, 6, 4), 0);
}

}  // namespace
