/*
 * Covers one step held as cell texts, the effect markers in those texts, and the list that stores
 * many steps. The list creates a record for a row when the row is written, while reading through a
 * const reference yields an empty record and creates nothing. Written and unwritten empty rows
 * must therefore behave alike in comparing, copying and moving, and differ just in recordCount.
 */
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

// The match is exact down to the leading blanks and the \r between the two header lines. -1,
// kStepColumns and 1000 lie outside the columns and give an empty header, as ColHidden does.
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

// SM is looked for before EDG, anywhere in the cell and with case respected. EDGESM holds both and
// reads as Smooth, ED is too short, and the blank in S M breaks the marker. Nullopt means that
// neither was found.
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
        // The text written for an effect must read back as the same effect, which works because
        // SMOOTH contains SM and EDGE contains EDG.
        EXPECT_EQ(readChannelEffect(channelEffectText(c.effect)), c.effect);
    }
}

TEST(StepRecordTest, RecordsCompareCellByCell) {
    model::StepRecord a;
    model::StepRecord b;
    EXPECT_TRUE(a == b);
    // One blank in the hidden column is enough to make two records differ, even though that column
    // shows no header.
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
        // Goes from a text of up to 1000 characters back to one of 11, so a heap text must give
        // way cleanly to an inline one.
        assigned = model::CellText("short again");
        EXPECT_EQ(assigned.view(), "short again");

        model::CellText grown(text);
        // Eleven more characters take SMOOTH from 6 to 17, across the inline limit, while the
        // empty text ends at 11 and stays within it.
        grown.append("12345678901");
        EXPECT_EQ(grown.view(), text + "12345678901");
    }
}

// Rows that were never written hold no record, yet read, compare, copy and
// move as empty rows.
TEST(StepListTest, UnwrittenRowsReadAsEmptyAndHoldNoRecord) {
    model::StepList rows(4);
    // Reads go through this const reference, because indexing rows directly is the writable access
    // that brings a record into being.
    const model::StepList& read = rows;
    EXPECT_EQ(read[2], model::StepRecord());
    EXPECT_EQ(rows.recordCount(), 0u);

    rows[1].cells[model::ColRed] = "9";
    EXPECT_EQ(rows.recordCount(), 1u);
    EXPECT_EQ(read[1].cells[model::ColRed], "9");
    EXPECT_EQ(read[0], model::StepRecord());

    model::StepList written(4);
    for (std::size_t i = 0; i < written.size(); ++i) {
        written[i] = read[i];  // every row written, with the same cells
    }
    EXPECT_EQ(written.recordCount(), 4u);
    // Four records against one: equality goes by the cells, not by which rows hold a record.
    EXPECT_EQ(written, rows);

    model::StepList copy = rows;
    EXPECT_EQ(copy, rows);
    // Neither the copy nor the comparison before it has created records for the unwritten rows.
    EXPECT_EQ(copy.recordCount(), 1u);
    copy.swapRows(0, 1);                  // 9, -, -, -
    copy.erase(3);                        // 9, -, -
    copy.insert(1, model::StepRecord());  // 9, e, -, -
    copy.resize(6);                       // 9, e, -, -, -, -
    EXPECT_EQ(copy.size(), 6u);
    EXPECT_EQ(static_cast<const model::StepList&>(copy)[0].cells[model::ColRed], "9");
    // Row 1 was inserted as an empty record, and the others were unwritten or added by resize;
    // both kinds must read as empty.
    for (std::size_t i : {1u, 2u, 3u, 4u, 5u}) {
        EXPECT_EQ(static_cast<const model::StepList&>(copy)[i], model::StepRecord()) << i;
    }
}

}  // namespace
