#include "model/header_fields.h"

#include <gtest/gtest.h>

namespace {

TEST(SpinBoxValueTest, TakesTextsAsTheHeaderBoxesDo) {
    const struct {
        const char* text;
        int32_t value;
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
    EXPECT_EQ(model::spinBoxValue("70000", model::kMinRepeat, model::kMaxRepeat, 0), 65000);
    EXPECT_EQ(model::spinBoxValue("-3", 0, 6, 4), 0);
}

TEST(NameFieldTextTest, KeepsWhatALineEditHolds) {
    EXPECT_EQ(model::nameFieldText("Sunrise"), "Sunrise");
    EXPECT_EQ(model::nameFieldText(std::string(40000, 'n')), std::string(32767, 'n'));
    // Four UTF-8 bytes make two UTF-16 units and are never cut apart.
    const std::string sun = "\xF0\x9F\x8C\x85";
    std::string name = std::string(32766, 'n') + sun;
    EXPECT_EQ(model::nameFieldText(name), std::string(32766, 'n'));
    EXPECT_EQ(model::utf16Length(name), 32768u);
    EXPECT_EQ(model::utf16Length("Caf\xC3\xA9"), 4u);
}

}  // namespace
