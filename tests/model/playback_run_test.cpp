/*
 * Checks how a row of cell texts is copied into preview fields and how playing rows sets the timer
 * interval. The copy goes column by column, and a changed colour text repaints the swatch from all
 * three colour fields, so one unreadable level can stop the rest of the row. Fields, fills and the
 * interval outlive a call, which is why tests feed several rows to one object.
 */
#include "model/playback_run.h"

#include <gtest/gtest.h>

namespace {

using model::RowCopy;
using model::StepRecord;

StepRecord row(const char* duration, const char* red, const char* green, const char* blue,
               const char* white = "2700", const char* mix = "100") {
    StepRecord record;
    record.cells = {duration, red, "SMOOTH", green, "EDGE", blue, "SMOOTH", white, "EDGE", mix, ""};
    return record;
}

// Digits are gathered first and cut second: a1b2c3d4 gives 1234, then 123. Cutting first would
// leave a1b and end as 1.
TEST(ValueFieldTextTest, KeepsDigitsThenCutsToTheLimit) {
    EXPECT_EQ(model::valueFieldText("1234", 3), "123");
    EXPECT_EQ(model::valueFieldText("-5", 3), "5");
    EXPECT_EQ(model::valueFieldText("x12", 3), "12");
    EXPECT_EQ(model::valueFieldText("a1b2c3d4", 3), "123");
    EXPECT_EQ(model::valueFieldText("abc", 5), "");
}

TEST(FieldPreviewTest, CopiesARowAndPaintsBothSwatches) {
    model::FieldPreview preview;
    EXPECT_EQ(preview.colourFill(), model::argb(255, 255, 255, 255));
    EXPECT_EQ(preview.load(row("100", "300", "x12", "-5", "4600", "30")), RowCopy::Copied);
    EXPECT_EQ(preview.fields().red, "300");
    EXPECT_EQ(preview.fields().green, "12");
    EXPECT_EQ(preview.colourFill(), model::argb(255, 44, 12, 5));  // 300 wraps to 44
    EXPECT_EQ(preview.whiteFill(), model::argb(255, 255, 210, 0));
    EXPECT_EQ(preview.fields().whiteShare, "30");
    EXPECT_EQ(preview.fields().rgbShare, "70");
}

// Space and tab both count as blank, and the whole row is dropped, so the fields keep their
// initial texts.
TEST(FieldPreviewTest, ABlankDurationCopiesNothing) {
    model::FieldPreview preview;
    EXPECT_EQ(preview.load(row(" \t", "1", "2", "3")), RowCopy::Skipped);
    EXPECT_EQ(preview.fields().duration, "200");
    EXPECT_EQ(preview.fields().red, "255");
}

TEST(FieldPreviewTest, AnEmptyLevelStopsTheCopyAtTheRepaint) {
    model::FieldPreview preview;
    ASSERT_EQ(preview.load(row("100", "1", "2", "3")), RowCopy::Copied);
    // Red 7 repaints with the old green 2 and blue 3; the emptied green then fails its own
    // repaint, which leaves that fill in place.
    EXPECT_EQ(preview.load(row("50", "7", "", "9", "6500")), RowCopy::Failed);
    EXPECT_EQ(preview.failedColumn(), model::ColGreen);
    EXPECT_EQ(preview.error(), "'' is not a valid integer value");
    EXPECT_EQ(preview.fields().duration, "50");
    EXPECT_EQ(preview.fields().red, "7");
    EXPECT_EQ(preview.fields().green, "");
    EXPECT_EQ(preview.fields().blue, "3");      // never reached
    EXPECT_EQ(preview.fields().white, "2700");  // never reached
    EXPECT_EQ(preview.colourFill(), model::argb(255, 7, 2, 3));

    // The same row again changes no text, so nothing repaints and nothing fails...
    EXPECT_EQ(preview.load(row("50", "7", "", "3", "2700")), RowCopy::Copied);
    // ...but any level that changes repaints and meets the empty green.
    EXPECT_EQ(preview.load(row("50", "8", "", "3")), RowCopy::Failed);
    EXPECT_EQ(preview.failedColumn(), model::ColRed);
}

// A share rewrites the other as 100 minus itself, sign dropped, until neither text changes. 150
// gives -50, kept as 50, which gives 50 back. 999 goes through 899, 799 and so on down to 99, then
// 1, where 100 - 1 is 99 again.
TEST(FieldPreviewTest, SharesSettleOnEachOther) {
    const struct {
        const char* mix;
        const char* white;
        const char* rgb;
    } cases[] = {{"100", "100", "0"}, {"050", "50", "50"}, {"150", "50", "50"},
                 {"abc", "0", "100"}, {"0", "0", "100"},   {"999", "1", "99"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mix);
        model::FieldPreview preview;
        ASSERT_EQ(preview.load(row("100", "1", "2", "3", "2700", c.mix)), RowCopy::Copied);
        EXPECT_EQ(preview.fields().whiteShare, c.white);
        EXPECT_EQ(preview.fields().rgbShare, c.rgb);
    }
}

TEST(PlaybackWalkTest, AFailedCopyKeepsTheTimerAtItsInterval) {
    model::PlaybackWalk walk;
    EXPECT_EQ(walk.play(row("300", "1", "2", "3")).interval, 300);
    const auto failed = walk.play(row("0", "", "2", "3"));
    EXPECT_EQ(failed.copy, RowCopy::Failed);
    EXPECT_EQ(failed.interval, 300);  // its own 0 is never set, so it does not hold
    EXPECT_EQ(failed.start, 300);
    EXPECT_EQ(walk.play(row(" ", "5", "6", "7")).interval, 1000);
    EXPECT_EQ(walk.play(row("abc", "5", "6", "7")).interval, 1000);
    // x0 is a readable hex zero, so it gives 0 and not the 1000 of a blank or unreadable duration.
    EXPECT_EQ(walk.play(row("x0", "5", "6", "7")).interval, 0);
    // The failed row counts too: 300 + 300 + 1000 + 1000 + 0.
    EXPECT_EQ(walk.elapsed(), 2600);
}

// There is no earlier interval to keep, so the row's own 400 applies. The empty red fails the
// first repaint, so the fill stays at its initial white.
TEST(PlaybackWalkTest, TheFirstRowPlaysItsDurationEvenWhenItsCopyFails) {
    model::PlaybackWalk walk;
    const auto first = walk.play(row("400", "", "2", "3"));
    EXPECT_EQ(first.copy, RowCopy::Failed);
    EXPECT_EQ(first.interval, 400);
    EXPECT_EQ(first.colour, model::argb(255, 255, 255, 255));
}

}  // namespace
