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

// Cell texts live inside the cell up to 15 characters and on the heap beyond;
// both must behave as plain strings through copies, moves and appends.
TEST(CellTextTest, KeepsTextsOfEveryLength) {
    const std::string lengths[] = {
        "", "7", "SMOOTH", std::string(15, 'a'), std::string(16, 'b'), std::string(1000, 'c')};
    for (const std::string& text : lengths) {
        SCOPED_TRACE(text.size());
        const model::CellText cell(text);
        EXPECT_EQ(cell.view(), text);
        EXPECT_EQ(cell.size(), text.size());
        EXPECT_EQ(cell.empty(), text.empty());

        model::CellText copy = cell;
        EXPECT_EQ(copy, cell);
        model::CellText moved = std::move(copy);
        EXPECT_EQ(moved.view(), text);
        EXPECT_TRUE(copy.empty());  // NOLINT: a moved-from cell is empty

        model::CellText assigned("x");
        assigned = moved;
        EXPECT_EQ(assigned.view(), text);
        assigned = model::CellText("short again");
        EXPECT_EQ(assigned.view(), "short again");

        model::CellText grown(text);
        grown.append("12345678901");
        EXPECT_EQ(grown.view(), text + "12345678901");
    }
}

}  // namespace
