// Transfers between a table row and the value fields, the selection reaction
// with its log line, and the painter that marks the selected row.

#include <QImage>
#include <QRadioButton>

#include "window_fixture.h"

namespace {

const WindowTest::Row kRowA = {"100",  "10",   "EDGE", "20", "SMOOTH", "30",
                               "EDGE", "2700", "EDGE", "40", ""};
const WindowTest::Row kRowB = {"300",    "1",    "SMOOTH", "2",  "EDGE", "3",
                               "SMOOTH", "5000", "SMOOTH", "75", ""};

}  // namespace

class StepTableTest : public WindowTest {
protected:
    QStringList fieldTexts() {
        return {w().DurationEdit->text(), w().RedLabel->text(),   w().GreenLabel->text(),
                w().BlueLabel->text(),    w().WhiteLabel->text(), w().WhitePercentLabel->text()};
    }
    QList<bool> smoothStates() {
        return {w().RedRD1->isChecked(), w().GreenRD1->isChecked(), w().BlueRD1->isChecked(),
                w().WhiteRD1->isChecked()};
    }
};

TEST_F(StepTableTest, SelectingARowLoadsItAndLogsTheChange) {
    setRows({kRowA, kRowB});
    EXPECT_EQ(w().SelectedRN, 0);  // before the first selection, although no row is selected
    w().GridEditMode = "1";
    w().StringGrid1->selectRow(1);
    EXPECT_EQ(fieldTexts(), (QStringList{"300", "1", "2", "3", "5000", "75"}));
    EXPECT_EQ(smoothStates(), (QList<bool>{true, false, true, true}));
    EXPECT_EQ(w().GridEditMode, "0");
    EXPECT_EQ(w().SelectedRN, 1);
    EXPECT_EQ(logLines(), QStringList{"1->1"});

    w().StringGrid1->selectRow(0);
    EXPECT_EQ(fieldTexts(), (QStringList{"100", "10", "20", "30", "2700", "40"}));
    EXPECT_EQ(smoothStates(), (QList<bool>{false, true, false, false}));
    EXPECT_EQ(logLines(), (QStringList{"1->1", "0->0"}));
    // The "All" pair is not a channel and is left alone.
    EXPECT_TRUE(w().SmoothRD->isChecked());
}

TEST_F(StepTableTest, BlankDurationLoadsNothingButIsStillLogged) {
    for (const char* blank : {"", "   ", "\t \r\n"}) {
        SCOPED_TRACE(testing::Message() << "duration '" << blank << "'");
        window = std::make_unique<TRGB>(prompts, clock);
        setRows({kRowA,
                 {blank, "1", "SMOOTH", "2", "SMOOTH", "3", "SMOOTH", "4000", "SMOOTH", "5", ""}});
        w().GridEditMode = "1";
        const QStringList before = fieldTexts();
        w().StringGrid1->selectRow(1);
        EXPECT_EQ(fieldTexts(), before);
        EXPECT_EQ(w().GridEditMode, "1");
        EXPECT_EQ(w().SelectedRN, 1);
        EXPECT_EQ(logLines(), QStringList{"1->1"});
    }
}

TEST_F(StepTableTest, DurationIsLoadedUntrimmedWhenItHasText) {
    setRows({{" 150 ", "1", "", "2", "", "3", "", "4000", "", "5", ""}});
    w().StringGrid1->selectRow(0);
    // The field's own filter keeps the digits of what the cell holds.
    EXPECT_EQ(w().DurationEdit->text(), "150");
}

TEST_F(StepTableTest, EffectCellsAreReadAsChannelEffects) {
    const struct {
        const char* cell;
        bool startSmooth;
        bool endSmooth;
    } cases[] = {
        {"SMOOTH", false, true}, {"EDGE", true, false},    {"xSMx", false, true},
        {"EDGESM", false, true}, {"smooth", false, false}, {"", false, false},
        {"", true, true},        {"EDG", true, false},     {"edge", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "cell '" << c.cell << "' from " << (c.startSmooth ? "Smooth" : "Edge"));
        window = std::make_unique<TRGB>(prompts, clock);
        setRows({{"100", "1", c.cell, "2", c.cell, "3", c.cell, "4000", c.cell, "5", ""}});
        for (toolkit::RadioPair* pair : {w().RedPair, w().GreenPair, w().BluePair, w().WhitePair}) {
            c.startSmooth ? pair->selectFirst() : pair->selectSecond();
        }
        w().StringGrid1->selectRow(0);
        EXPECT_EQ(smoothStates(), QList<bool>(4, c.endSmooth));
    }
}

TEST_F(StepTableTest, LoadingARowOutsideTheTableChangesNothing) {
    setRows({kRowA});
    const QStringList before = fieldTexts();
    w().StrGridToLoad(1);
    w().StrGridToLoad(-1);
    EXPECT_EQ(fieldTexts(), before);
    EXPECT_EQ(w().GridEditMode, "0");
}

TEST_F(StepTableTest, SavingStoresTheFieldsAndLeavesTheHiddenCell) {
    setRows({{"9", "9", "9", "9", "9", "9", "9", "9", "9", "9", "keep"}});
    w().DurationEdit->setValueText("1234");
    // An empty level cannot be painted; the field keeps its text all the same.
    EXPECT_THROW(w().RedLabel->setValueText(""), model::AppError);
    w().RedPair->selectSecond();
    w().WhitePair->selectSecond();
    w().GridEditMode = "1";
    w().FileEditMode = "1";
    w().StrGridSave(0);
    EXPECT_EQ(rowCells(0), (QStringList{"1234", "", "EDGE", "255", "SMOOTH", "255", "SMOOTH",
                                        "6500", "EDGE", "100", "keep"}));
    EXPECT_EQ(w().GridEditMode, "0");
    EXPECT_EQ(w().FileEditMode, "1");
    EXPECT_EQ(w().StringGrid1->selectedRow(), -1);
    EXPECT_EQ(w().SelectedRN, 0);
    EXPECT_EQ(w().StatusLabel->text(), "");
    EXPECT_TRUE(logLines().isEmpty());
}

TEST_F(StepTableTest, SavingOutsideTheTableFailsAtTheFirstWrite) {
    setRows({kRowA, kRowB, kRowA});
    w().StringGrid1->selectRow(2);
    w().StringGrid1->setRowCount(2);  // as after deleting the last row
    w().GridEditMode = "1";
    try {
        w().StrGridSave(w().StringGrid1->selectedRow());
        FAIL() << "no error";
    } catch (const model::AppError& e) {
        EXPECT_STREQ(e.what(), "Row index, 2, out of bounds");
    }
    EXPECT_EQ(w().GridEditMode, "1");
    EXPECT_EQ(w().StringGrid1->rowCount(), 2);
    EXPECT_EQ(rowCells(1)[0], "300");
}

TEST_F(StepTableTest, SelectingTheSelectedRowRunsNothingButAClickOnAnotherColumnReloads) {
    showWindow();
    setRows({kRowA, kRowB});
    w().StringGrid1->selectRow(1);
    w().StringGrid1->selectRow(1);
    EXPECT_EQ(logLines(), QStringList{"1->1"});

    w().RedLabel->setValueText("77");  // an edit not yet stored
    toolkit::StepGrid* grid = w().StringGrid1;
    const QPoint otherColumn = grid->visualRect(grid->gridModel()->index(1, 3)).center();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, otherColumn);
    EXPECT_EQ(grid->selectedColumn(), 3);
    EXPECT_EQ(logLines(), (QStringList{"1->1", "1->1"}));
    EXPECT_EQ(w().RedLabel->text(), "1");
}

TEST_F(StepTableTest, NoSelectionLogsMinusOne) {
    setRows({kRowA});
    w().StringGrid1->selectRow(0);
    w().StringGrid1->selectRow(-1);
    EXPECT_EQ(w().SelectedRN, -1);
    EXPECT_EQ(logLines(), (QStringList{"0->0", "-1->-1"}));
}

TEST_F(StepTableTest, SelectedRowIsPaintedYellowAndTheOthersWhite) {
    showWindow();
    setRows({kRowA, kRowB, kRowA});
    toolkit::StepGrid* grid = w().StringGrid1;
    grid->selectRow(1);
    const auto colourAt = [&](int row, int column) {
        const QImage image = grid->viewport()->grab().toImage();
        const QRect cell = grid->visualRect(grid->gridModel()->index(row, column));
        // A corner of the cell, away from its centred text.
        return image.pixelColor(cell.left() + 5, cell.top() + 4);
    };
    const QColor yellow = QColor::fromRgba(0xFFFFFF00);
    const QColor white = QColor::fromRgba(0xFFFFFFFF);
    for (int column = 0; column < 10; ++column) {
        SCOPED_TRACE(column);
        EXPECT_EQ(colourAt(1, column), yellow);
        EXPECT_EQ(colourAt(0, column), white);
        EXPECT_EQ(colourAt(2, column), white);
    }
    // The fill reaches 3 units past the cell: row 1, painted after row 0,
    // shows at the foot of row 0.
    const QImage image = grid->viewport()->grab().toImage();
    const QRect above = grid->visualRect(grid->gridModel()->index(0, 0));
    EXPECT_EQ(image.pixelColor(above.left() + 5, above.bottom() - 1), yellow);
    EXPECT_EQ(image.pixelColor(above.left() + 5, above.bottom() - 4), white);

    // After the table shrinks below the selection no row is marked.
    grid->setRowCount(1);
    EXPECT_EQ(colourAt(0, 0), white);
}
