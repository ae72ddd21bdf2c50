#include "model/step_record.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace {

using model::ChannelEffect;
using model::channelEffectText;
using model::columnHeader;
using model::readChannelEffect;

struct HeaderCase {
    int column;
    const char* expected;
};

TEST(StepRecordTest, ColumnHeadersAreExact) {
    const HeaderCase cases[] = {
        {model::ColDuration, " Excution\r   TIME"},
        {model::ColRed, "    RED"},
        {model::ColRedEffect, "    RED\r   effect"},
        {model::ColGreen, "  GREEN"},
        {model::ColGreenEffect, "  GREEN\r   effect"},
        {model::ColBlue, "    BLUE"},
        {model::ColBlueEffect, "    BLUE\r   effect"},
        {model::ColWhite, "  WHITE"},
        {model::ColWhiteEffect, "  WHITE\r   effect"},
        {model::ColWhiteMix, "  WHITE\rMix Ratio"},
        {model::ColHidden, ""},
        {-1, ""},
        {model::kStepColumns, ""},
        {1000, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.column);
        EXPECT_EQ(columnHeader(c.column), c.expected);
    }
}

struct EffectCase {
    const char* cell;
    std::optional<ChannelEffect> expected;
};

TEST(StepRecordTest, ReadChannelEffectLooksForMarkers) {
    const EffectCase cases[] = {
        {"SMOOTH", ChannelEffect::Smooth},
        {"EDGE", ChannelEffect::Edge},
        {"xSMx", ChannelEffect::Smooth},
        {"EDGESM", ChannelEffect::Smooth},
        {"SM", ChannelEffect::Smooth},
        {"EDG", ChannelEffect::Edge},
        {"sm EDG", ChannelEffect::Edge},
        {"smooth", std::nullopt},
        {"", std::nullopt},
        {"ED", std::nullopt},
        {"S M", std::nullopt},
        {"edge", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cell);
        EXPECT_EQ(readChannelEffect(c.cell), c.expected);
    }
}

TEST(StepRecordTest, ChannelEffectTextNamesEachKind) {
    const struct {
        ChannelEffect effect;
        const char* text;
    } cases[] = {
        {ChannelEffect::Smooth, "SMOOTH"},
        {ChannelEffect::Edge, "EDGE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_STREQ(channelEffectText(c.effect), c.text);
        EXPECT_EQ(readChannelEffect(channelEffectText(c.effect)), c.effect);
    }
}

TEST(StepRecordTest, RecordsCompareCellByCell) {
    model::StepRecord a;
    model::StepRecord b;
    EXPECT_TRUE(a == b);
    b.cells[model::ColHidden] = " ";
    EXPECT_TRUE(a != b);
    a.cells[model::ColHidden] = " ";
    EXPECT_FALSE(a != b);
}

}  // namespace
