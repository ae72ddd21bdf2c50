/*
 * Drives a StepGrid through its own calls, through simulated clicks and keys, and through rendered
 * images, checking rows, selection, scrolling and painting. The fixture holds the grid and logs
 * the selection at each run of its reaction, so a test can check both where the selection ended
 * and how often the reaction ran. Tests that need layout, input or pixels show the grid before
 * going on; the others work on a grid that is not shown. The painting tests produce one state by
 * two routes and compare the images, so no stored picture is needed.
 */
#include <cmath>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QPaintEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QScreen>
#include <QScrollBar>
#include <QStyleFactory>
#include <QTest>

#include "model/step_record.h"
#include "test_support.h"
#include "toolkit/guard.h"
#include "toolkit/step_grid.h"

namespace {

using model::kStepColumns;
using model::StepRecord;
using toolkit::AppError;
using toolkit::StepGrid;

class StepGridTest : public ::testing::Test {
protected:
    StepGridTest() {
        // The lambda reads the grid at the moment it runs, so an entry shows the selection as it
        // stood inside the reaction, not after the call that caused it.
        grid.setSelectionReaction(
            [this] { seenSelections.emplace_back(grid.selectedColumn(), grid.selectedRow()); });
    }

    // A failed ASSERT leaves only this helper: the calling test is marked as failed but runs on.
    // The same holds for clickCell().
    void showGrid(int width = 800, int height = 400) {
        grid.resize(width, height);
        grid.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    }

    // Takes the column first, like the grid's own calls, while the model's index() takes the row
    // first; the arguments swap places here. The grid must be shown and the cell scrolled into
    // view.
    void clickCell(int column, int row) {
        const QRect cell = grid.visualRect(grid.gridModel()->index(row, column));
        ASSERT_TRUE(grid.viewport()->rect().contains(cell.center()));
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cell.center());
    }

    std::pair<int, int> selected() const { return {grid.selectedColumn(), grid.selectedRow()}; }

    // (column, row) as the selection reaction saw them, one entry per run.
    std::vector<std::pair<int, int>> seenSelections;
    // Declared after seenSelections, so it is destroyed before the vector that its reaction
    // appends to.
    StepGrid grid;
};

// ---- the model under Qt's checker ----

// Collects what QAbstractItemModelTester complains about.
QStringList* modelTestFailures = nullptr;

// Keeps only warnings and worse from the model tester's logging category. Other messages are
// dropped while this handler is installed, as it does not pass them on.
void recordModelTestMessage(QtMsgType type, const QMessageLogContext& context,
                            const QString& text) {
    // The null check lets the handler run harmlessly when no test has set a list to collect into.
    if (type != QtDebugMsg && type != QtInfoMsg && modelTestFailures &&
        qstrcmp(context.category, "qt.modeltest") == 0) {
        *modelTestFailures << text;
    }
}

TEST_F(StepGridTest, ModelStaysConsistentThroughEveryChange) {
    QStringList failures;
    modelTestFailures = &failures;
    // Installed before the tester is built, so that complaints from its first look at the model
    // are caught too.
    const QtMessageHandler previous = qInstallMessageHandler(recordModelTestMessage);
    {
        // Warning mode makes the tester log a broken rule instead of ending the test, so the
        // remaining changes still run. The enclosing block destroys the tester while the handler
        // and the list are still in place.
        QAbstractItemModelTester tester(grid.gridModel(),
                                        QAbstractItemModelTester::FailureReportingMode::Warning);
        grid.setRowCount(5);
        grid.setCell(2, 4, QStringLiteral("17"));
        grid.setCell(model::ColHidden, 0, QStringLiteral("x"));
        // Shrinks to some rows first and to none next, since a partial and a complete removal are
        // different cases for a model.
        grid.setRowCount(2);
        grid.setRowCount(0);
        StepRecord record;
        record.cells[0] = "100";
        grid.replaceRows(std::vector<StepRecord>{record, record, record});
        grid.setRowCount(6);
        grid.setCell(0, 5, QStringLiteral("250"));
        grid.insertRow(0, record);
        // Inserting at rowCount() appends. The six rows became seven with the insertion at 0, so
        // this index is 7, one past the last row; removeRow(1) then brings eight rows back to
        // seven.
        grid.insertRow(grid.rowCount(), record);
        grid.removeRow(1);
        grid.swapRows(0, 4);
        grid.replaceRow(2, record);
        grid.replaceRows(model::StepList());
    }
    qInstallMessageHandler(previous);
    // The list is local to this test, so the global pointer must not outlive it.
    modelTestFailures = nullptr;
    EXPECT_TRUE(failures.isEmpty()) << failures.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(grid.rowCount(), 0);
}

// ---- cells ----

struct CellAt {
    int column;
    int row;
};

TEST_F(StepGridTest, ReadsOutsideTheTableGiveTheEmptyText) {
    grid.setRowCount(3);
    // Fills each cell, the hidden column included, so that an empty answer below cannot come from
    // a cell that was simply blank.
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < kStepColumns; ++c) {
            grid.setCell(c, r, QStringLiteral("x"));
        }
    }
    ASSERT_EQ(grid.cell(model::ColHidden, 2), QStringLiteral("x"));
    // With three rows, row 3 is the first one past the end, and kStepColumns is the first column
    // past the end. The last two entries are outside in both directions at once.
    const CellAt outside[] = {{0, -1}, {0, 3}, {-1, 0}, {kStepColumns, 0}, {-1, -1}, {11, 3}};
    for (const auto& at : outside) {
        SCOPED_TRACE(testing::Message() << "column " << at.column << ", row " << at.row);
        EXPECT_EQ(grid.cell(at.column, at.row), QString());
    }
}

struct BadWriteCase {
    int column;
    int row;
    const char* message;
};

// Unlike reads, writes outside the table throw. Each case has one bad index, so the message shows
// which of the two was refused.
TEST_F(StepGridTest, WritesOutsideTheTableRaiseAndChangeNothing) {
    grid.setRowCount(3);
    grid.setCell(1, 1, QStringLiteral("5"));
    const model::StepList before = grid.rows();
    const BadWriteCase cases[] = {
        {0, 3, "Row index, 3, out of bounds"},
        {0, -1, "Row index, -1, out of bounds"},
        {11, 0, "Column index, 11, out of bounds"},
        {-1, 2, "Column index, -1, out of bounds"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        try {
            grid.setCell(c.column, c.row, QStringLiteral("9"));
            // Records the failure without leaving the loop, so the other cases are still tried.
            ADD_FAILURE() << "no error raised";
        } catch (const AppError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
        // Compares the whole table, which would also reveal a write that landed in a different
        // cell before the error was raised.
        EXPECT_EQ(grid.rows(), before);
    }
}

TEST_F(StepGridTest, ShrinkingDiscardsCellsSoRegrownRowsAreEmpty) {
    grid.setRowCount(4);
    grid.setCell(0, 1, QStringLiteral("a"));
    grid.setCell(3, 3, QStringLiteral("9"));
    // Drops rows 2 and 3, and with them the "9" in row 3. Row 1 lies below the new count of two
    // and keeps its "a".
    grid.setRowCount(2);
    EXPECT_EQ(grid.cell(0, 1), QStringLiteral("a"));
    grid.setRowCount(4);
    EXPECT_EQ(grid.cell(3, 3), QString());
    // Comparing with a default record covers all the columns the record compares, not just the one
    // written above.
    EXPECT_EQ(grid.rows()[2], StepRecord{});
    EXPECT_EQ(grid.rows()[3], StepRecord{});
}

// ---- selection by the program ----

TEST_F(StepGridTest, TheRevisionGrowsAtEveryChangeOfTheRowsAndOnlyThen) {
    // Each action starts from the two rows built in the loop: column 3 holds "a" in row 0 and "b"
    // in row 1. Writing "b" to column 3, row 1 therefore changes nothing, while "9" does.
    const struct {
        const char* name;
        std::function<void(StepGrid&)> act;
        bool changes;
    } cases[] = {
        {"a cell written with another text", [](StepGrid& g) { g.setCell(3, 1, "9"); }, true},
        {"a cell written with its own text", [](StepGrid& g) { g.setCell(3, 1, "b"); }, false},
        {"an empty cell written empty", [](StepGrid& g) { g.setCell(10, 0, ""); }, false},
        {"a row added", [](StepGrid& g) { g.setRowCount(3); }, true},
        {"a row dropped", [](StepGrid& g) { g.setRowCount(1); }, true},
        {"the same row count", [](StepGrid& g) { g.setRowCount(2); }, false},
        {"a row inserted", [](StepGrid& g) { g.insertRow(1, StepRecord{}); }, true},
        {"a row removed", [](StepGrid& g) { g.removeRow(0); }, true},
        {"rows swapped", [](StepGrid& g) { g.swapRows(0, 1); }, true},
        {"a row replaced", [](StepGrid& g) { g.replaceRow(0, StepRecord{}); }, true},
        {"all rows replaced", [](StepGrid& g) { g.replaceRows({}); }, true},
        {"a row selected", [](StepGrid& g) { g.selectRow(1); }, false},
        {"cells read", [](StepGrid& g) { (void)g.cell(0, 0); }, false},
        {"a refused write", [](StepGrid& g) { EXPECT_THROW(g.setCell(0, 5, "x"), AppError); },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StepRecord a;
        a.cells[3] = "a";
        StepRecord b;
        b.cells[3] = "b";
        // Rebuilt before the revision is read, so neither this call nor an earlier case counts
        // towards the result.
        grid.replaceRows(std::vector<StepRecord>{a, b});
        const quint64 before = grid.revision();
        c.act(grid);
        // Looks only at whether the number differs, so an action is free to advance it by more
        // than one.
        EXPECT_EQ(grid.revision() != before, c.changes);
    }
}

TEST_F(StepGridTest, RowCountChangesNeverMoveTheSelection) {
    EXPECT_EQ(selected(), std::make_pair(-1, -1));
    grid.setRowCount(6);
    EXPECT_EQ(selected(), std::make_pair(-1, -1));
    grid.selectCell(2, 4);
    seenSelections.clear();
    // 10 grows the table, 3 cuts away the selected row 4, 0 empties the table and 2 regrows it
    // short of row 4. The selection is expected to stay at column 2, row 4 throughout, even when
    // no such cell exists.
    for (int count : {10, 3, 0, 2}) {
        SCOPED_TRACE(testing::Message() << count << " rows");
        grid.setRowCount(count);
        EXPECT_EQ(grid.rowCount(), count);
        EXPECT_EQ(selected(), std::make_pair(2, 4));
    }
    EXPECT_TRUE(seenSelections.empty());
}

// No events are processed between a call and its check, so the reaction has to run inside
// selectCell() or selectRow() itself.
TEST_F(StepGridTest, SelectingADifferentCellReactsOnceBeforeReturning) {
    grid.setRowCount(5);
    grid.selectCell(1, 2);
    EXPECT_EQ(seenSelections, (std::vector<std::pair<int, int>>{{1, 2}}));
    grid.selectCell(1, 2);
    EXPECT_EQ(seenSelections.size(), 1u);
    // selectRow() keeps the current column, here 1, and changes the row alone.
    grid.selectRow(4);
    EXPECT_EQ(selected(), std::make_pair(1, 4));
    EXPECT_EQ(seenSelections, (std::vector<std::pair<int, int>>{{1, 2}, {1, 4}}));
    grid.setCell(0, 4, QStringLiteral("x"));
    EXPECT_EQ(seenSelections.size(), 2u);
}

// ---- selection by the user ----

TEST_F(StepGridTest, ClickSelectsTheCellUnderThePointer) {
    grid.setRowCount(5);
    showGrid();
    clickCell(3, 1);
    EXPECT_EQ(selected(), std::make_pair(3, 1));
    clickCell(5, 1);
    EXPECT_EQ(selected(), std::make_pair(5, 1));
    // A second click on the selected cell must add no entry, so the log still ends with two.
    clickCell(5, 1);
    EXPECT_EQ(seenSelections, (std::vector<std::pair<int, int>>{{3, 1}, {5, 1}}));
}

TEST_F(StepGridTest, ClickReactionErrorIsReportedAndTheSelectionHasMoved) {
    ErrorRecorder errors;
    // Replaces the fixture's reaction, so seenSelections stays empty in this test.
    grid.setSelectionReaction([] { throw AppError("Cannot show step"); });
    grid.setRowCount(4);
    showGrid();
    clickCell(2, 3);
    // The error does not come out of the click; it arrives as a reported message, with a full stop
    // added to the thrown text.
    EXPECT_EQ(errors.messages, QStringList{QStringLiteral("Cannot show step.")});
    EXPECT_EQ(selected(), std::make_pair(2, 3));
}

TEST_F(StepGridTest, DownKeyMovesTheSelectionOneRow) {
    grid.setRowCount(5);
    showGrid();
    grid.selectCell(4, 1);
    // Removes the entry made by selectCell(), leaving only what the key causes.
    seenSelections.clear();
    grid.setFocus();
    QTest::keyClick(&grid, Qt::Key_Down);
    EXPECT_EQ(selected(), std::make_pair(4, 2));
    EXPECT_EQ(seenSelections, (std::vector<std::pair<int, int>>{{4, 2}}));
}

TEST_F(StepGridTest, KeysFromPastTheEndMoveFromJustBelowTheLastRow) {
    // After the last row was deleted the selection lies past the end; the keys
    // then act as if it were on the row just below the last one.
    constexpr int kRows = 40;
    // A column with visible neighbours on both sides, so Left, Right, Home and End each lead to a
    // different column.
    constexpr int kColumn = 3;
    showGrid();
    // Whole rows that fit in the viewport, which is the distance PageUp is expected to cover. If
    // 17 fit, PageUp from row 40 leads to row 23.
    const int page = grid.viewport()->height() / grid.verticalHeader()->defaultSectionSize();
    // With a page as long as the table, the expected row 40 - page would no longer lie below the
    // first row, and the PageUp case would prove little.
    ASSERT_LT(page, kRows);
    // Rows run from 0 to 39, so a selection at 40 is one past the end and Up leads to 39. From 45
    // the result is also 39, because the move starts at 40 there too. Left, Right, Home and End
    // change the column and also bring the row back to 39.
    const struct {
        const char* name;
        int selectedRow;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        std::pair<int, int> expected;
    } cases[] = {
        {"Up", kRows, Qt::Key_Up, {}, {kColumn, kRows - 1}},
        {"Up from further past the end", kRows + 5, Qt::Key_Up, {}, {kColumn, kRows - 1}},
        {"Down", kRows, Qt::Key_Down, {}, {kColumn, kRows - 1}},
        {"PageUp", kRows, Qt::Key_PageUp, {}, {kColumn, kRows - page}},
        {"PageDown", kRows, Qt::Key_PageDown, {}, {kColumn, kRows - 1}},
        {"Ctrl+Home", kRows, Qt::Key_Home, Qt::ControlModifier, {kColumn, 0}},
        {"Ctrl+End", kRows, Qt::Key_End, Qt::ControlModifier, {kColumn, kRows - 1}},
        {"Home", kRows, Qt::Key_Home, {}, {0, kRows - 1}},
        {"End", kRows, Qt::Key_End, {}, {model::kVisibleColumns - 1, kRows - 1}},
        {"Left", kRows, Qt::Key_Left, {}, {kColumn - 1, kRows - 1}},
        {"Right", kRows, Qt::Key_Right, {}, {kColumn + 1, kRows - 1}},
        // With no row selected yet, Up and Down select the first row.
        {"Up with nothing selected", -1, Qt::Key_Up, {}, {kColumn, 0}},
        {"Down with nothing selected", -1, Qt::Key_Down, {}, {kColumn, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Grows the table until the wanted row exists, selects it, then cuts back to 40 rows. For
        // row 45 that means 46 rows first. This works because changing the row count leaves the
        // selection alone; for -1 the count simply stays at 40.
        grid.setRowCount(std::max(kRows, c.selectedRow + 1));
        grid.selectCell(kColumn, c.selectedRow);
        grid.setRowCount(kRows);
        seenSelections.clear();
        grid.setFocus();
        QTest::keyClick(&grid, c.key, c.modifiers);
        EXPECT_EQ(selected(), c.expected);
        // One key press must give exactly one reaction, even when both row and column change.
        EXPECT_EQ(seenSelections, (std::vector<std::pair<int, int>>{c.expected}));
    }
}

// ---- looks ----

TEST_F(StepGridTest, HeadersShowTwoLinesAndKeepTheirSize) {
    grid.setColumnHeader(model::ColRedEffect, QStringLiteral("Red\rEffect"));
    showGrid();
    EXPECT_EQ(grid.columnHeader(model::ColRedEffect), QStringLiteral("Red\rEffect"));
    // The caller's carriage return is kept in columnHeader(), while the model hands the view a
    // line feed in its place.
    EXPECT_EQ(grid.gridModel()->headerData(model::ColRedEffect, Qt::Horizontal).toString(),
              QStringLiteral("Red\nEffect"));
    EXPECT_EQ(grid.horizontalHeader()->height(), 45);
    EXPECT_EQ(grid.horizontalHeader()->defaultSectionSize(), 60);
    EXPECT_EQ(grid.columnWidth(0), 60);
    EXPECT_TRUE(grid.isColumnHidden(model::ColHidden));
    EXPECT_FALSE(grid.isColumnHidden(model::ColWhiteMix));
}

TEST_F(StepGridTest, CellsAreCentredAndNotEditable) {
    grid.setRowCount(2);
    const QModelIndex at = grid.gridModel()->index(1, model::ColGreen);
    EXPECT_FALSE(grid.gridModel()->flags(at).testFlag(Qt::ItemIsEditable));
    EXPECT_EQ(qvariant_cast<Qt::Alignment>(at.data(Qt::TextAlignmentRole)),
              Qt::Alignment(Qt::AlignCenter));
}

// ---- scrolling ----

TEST_F(StepGridTest, TopRowScrollsAsFarAsTheRowsAllow) {
    showGrid();
    // Rows added to a shown grid, scrolled to before the grid lays them out.
    grid.setRowCount(200);
    // No events run between adding the rows and scrolling, so the scroll range must already cover
    // the new rows here.
    grid.setTopRow(50);
    EXPECT_EQ(grid.topRow(), 50);
    EXPECT_GT(grid.bottomRow(), 50);
    EXPECT_LT(grid.bottomRow(), 199);
    // The last row cannot be at the top, as no rows follow to fill the view. Scrolling stops once
    // row 199 is at the bottom, so the top row is a smaller one.
    grid.setTopRow(199);
    EXPECT_EQ(grid.bottomRow(), 199);
    EXPECT_LT(grid.topRow(), 199);
}

TEST_F(StepGridTest, BottomRowOfShortTables) {
    showGrid(800, 600);
    // An empty table has no bottom row and gives -1. With three rows the answer is 2, the last
    // row, although the viewport has room below it.
    EXPECT_EQ(grid.bottomRow(), -1);
    grid.setRowCount(3);
    EXPECT_EQ(grid.bottomRow(), 2);
}

// ---- repainting a selection change ----

// Records the region of every paint of a widget.
class PaintRegionRecorder : public QObject {
public:
    explicit PaintRegionRecorder(QWidget* widget) { widget->installEventFilter(this); }
    // The union of the regions of all paint events since the recorder was installed, in the
    // widget's coordinates.
    QRegion painted;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            painted += static_cast<QPaintEvent*>(event)->region();
        }
        // Lets the event through, so the widget still paints itself.
        return false;
    }
};

struct MarkMoveCase {
    int from;
    int to;
};

// Only the rows whose mark moved are repainted, and the picture is the same
// as a full repaint gives, with a painter whose fill reaches into the rows
// next to the cell.
TEST_F(StepGridTest, ASelectionChangeRepaintsTheTwoRowsAsAFullRepaintWould) {
    constexpr int kReach = 3;
    grid.setCellPainter([this](const toolkit::GridCellPaint& cell) {
        const bool selected = cell.row == grid.selectedRow();
        cell.painter->fillRect(cell.rect.adjusted(-kReach, -kReach, kReach, kReach),
                               selected ? Qt::yellow : Qt::white);
        grid.drawCellContent(cell);
    });
    // Must match the overhang used in the painter above. The grid needs it to know that moving a
    // mark also affects pixels next to the row.
    grid.setPainterReach(kReach);
    grid.setRowCount(12);
    for (int row = 0; row < 12; ++row) {
        grid.setCell(0, row, QString::number(row));
    }
    showGrid(500, 600);
    // All rows must be in view: a selection that scrolled the table would repaint far more than
    // two rows.
    ASSERT_EQ(grid.bottomRow(), 11);
    // Reads the pixels that are really on screen. Grabbing the widget would render it afresh and
    // hide leftovers of a partial repaint. Pending paints are carried out first.
    const auto screen = [this] {
        QApplication::processEvents();
        return grid.screen()->grabWindow(grid.winId()).toImage();
    };
    // Covers neighbours in both directions, rows far apart, both ends of the table and, with -1, a
    // mark that disappears without a new one.
    const MarkMoveCase cases[] = {{0, 1}, {1, 2}, {5, 4}, {2, 7}, {10, 11}, {11, 0}, {3, -1}};
    for (const MarkMoveCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
        grid.selectCell(0, c.from);
        grid.viewport()->repaint();
        // Called for its event processing: paints still pending from the setup must be done before
        // the recorder starts to listen.
        screen();
        PaintRegionRecorder recorder(grid.viewport());
        grid.selectCell(0, c.to);
        const QImage partial = screen();
        // Nothing is repainted beyond the two rows and the painter's reach.
        QRegion allowed;
        // Each band runs from 3 pixels above its row to 3 below it, over the full width. A target
        // of -1 has no row and adds no band.
        for (int row : {c.from, c.to}) {
            if (row >= 0) {
                allowed += QRect(0, grid.rowViewportPosition(row) - kReach,
                                 grid.viewport()->width(), grid.rowHeight(row) + 2 * kReach);
            }
        }
        // Without this, a grid that repainted nothing would pass the region check below.
        EXPECT_FALSE(recorder.painted.isEmpty());
        const QRect extent = recorder.painted.boundingRect();
        EXPECT_TRUE((recorder.painted - allowed).isEmpty())
            << "painted rows from y " << extent.top() << " to " << extent.bottom();
        grid.viewport()->removeEventFilter(&recorder);
        grid.viewport()->repaint();
        EXPECT_TRUE(partial == screen());
    }
}

// ---- drawing ----

class StepGridDrawingTest : public StepGridTest {
protected:
    // Rows with short, elided, empty and very long texts; row 1 is marked.
    void fillRows() {
        grid.setRowCount(6);
        const char* texts[] = {"20", "255", "SMOOTH", "6500", "EDGE", "", "99999", "100"};
        for (int row = 0; row < 6; ++row) {
            for (int column = 0; column < model::kVisibleColumns; ++column) {
                // The texts shift by one column from row to row, so a column meets different
                // texts: "SMOOTH" stands in column 2 of row 0 and in column 1 of row 1.
                grid.setCell(column, row, QString::fromLatin1(texts[(row + column) % 8]));
            }
        }
        grid.setCell(model::ColRed, 4, QString(5000, QLatin1Char('7')));
        grid.setColumnWidth(model::ColRedEffect, 30);  // "SMOOTH" is elided there
        grid.selectRow(1);
    }

    // Fills each cell as the window's painter does, then draws its content
    // the standard way or its text alone.
    void paintCells(bool textOnly) {
        // textOnly is copied because the painter runs after this function has returned. The
        // selected row is looked up at each paint, so the fill follows the mark.
        grid.setCellPainter([this, textOnly](const toolkit::GridCellPaint& cell) {
            const QColor fill = cell.row == grid.selectedRow() ? Qt::yellow : Qt::white;
            cell.painter->fillRect(cell.rect.adjusted(-3, -3, 3, 3), fill);
            if (textOnly) {
                grid.drawCellText(cell);
            } else {
                grid.drawCellContent(cell);
            }
        });
        grid.setPainterReach(3);
    }

    QImage shown() {
        grid.viewport()->repaint();
        return grid.viewport()->grab().toImage();
    }
};

// The smallest rectangle of the pixels in the part of the image that are not
// the given colour.
QRect inkIn(const QImage& image, const QRect& part, QRgb fill) {
    // Starts as a null rectangle, which uniting ignores, so the first differing pixel sets the
    // bounds. If none differs, the null rectangle is returned.
    QRect ink;
    for (int y = part.top(); y <= part.bottom(); ++y) {
        for (int x = part.left(); x <= part.right(); ++x) {
            // Masks out alpha and compares colour alone. Even a faint antialiased edge counts as
            // ink.
            if ((image.pixel(x, y) & 0xFFFFFF) != (fill & 0xFFFFFF)) {
                ink |= QRect(x, y, 1, 1);
            }
        }
    }
    return ink;
}

// A cell's text drawn alone over the painter's fill is elided at the same
// place and lies where the standard drawing puts it, within a unit of the
// layout (it is placed at fractions of a pixel), and after a change of font.
TEST_F(StepGridDrawingTest, TextsOverTheFillLieWhereTheStandardDrawingPutsThem) {
    fillRows();
    showGrid(700, 200);
    // The larger font set at the end of the first pass is what the second pass draws with, so text
    // layouts kept from the first font would show up as differences.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "first font" : "after a font change");
        paintCells(false);
        const QImage standard = shown();
        paintCells(true);
        const QImage own = shown();
        const qreal scale = own.devicePixelRatio();
        // The tolerance is one layout unit in image pixels, rounded up: 1 at scale 1, 2 at scale
        // 1.5.
        const int near = int(std::ceil(scale));
        for (int row = 0; row < grid.rowCount(); ++row) {
            for (int column = 0; column < model::kVisibleColumns; ++column) {
                SCOPED_TRACE(testing::Message() << "row " << row << ", column " << column);
                const QRect cell = grid.visualRect(grid.gridModel()->index(row, column));
                // Converts the cell from layout units to image pixels and trims one pixel on each
                // side, keeping the cell's border out of the search. At scale 2 a corner at (60,
                // 0) becomes (121, 1).
                const QRect inside(QPointF(cell.topLeft() * scale).toPoint() + QPoint(1, 1),
                                   QPointF(cell.bottomRight() * scale).toPoint() - QPoint(1, 1));
                // Has to equal the colour paintCells() fills with, or the whole cell would count
                // as ink.
                const QRgb fill =
                    row == grid.selectedRow() ? qRgb(255, 255, 0) : qRgb(255, 255, 255);
                const QRect a = inkIn(own, inside, fill);
                const QRect b = inkIn(standard, inside, fill);
                // When both cells are blank the two rectangles are null with equal edges, so the
                // comparisons below hold as well.
                EXPECT_EQ(a.isEmpty(), b.isEmpty());
                EXPECT_LE(std::abs(a.left() - b.left()), near);
                EXPECT_LE(std::abs(a.right() - b.right()), near);
                EXPECT_LE(std::abs(a.top() - b.top()), near);
                EXPECT_LE(std::abs(a.bottom() - b.bottom()), near);
            }
        }
        QFont bigger = grid.font();
        bigger.setPixelSize(17);
        grid.setFont(bigger);
    }
}

// Without a painter the table looks as Qt's own table view of the same rows
// does: the same texts and the same grid lines.
TEST_F(StepGridDrawingTest, TextsAndGridLinesLookLikeQtsTableView) {
    fillRows();
    // Removes the mark set by fillRows(), as the reference view shows no selection.
    grid.selectRow(-1);
    showGrid(700, 200);
    QTableView reference;
    // Sharing the model gives both views the same texts. It is set before the column settings
    // below, which act on the columns it supplies.
    reference.setModel(grid.gridModel());
    reference.setFont(grid.font());
    reference.setSelectionMode(QAbstractItemView::NoSelection);
    reference.setFocusPolicy(Qt::NoFocus);
    reference.setWordWrap(false);
    reference.setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    reference.setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    reference.horizontalHeader()->setFixedHeight(grid.horizontalHeader()->height());
    reference.horizontalHeader()->setDefaultSectionSize(grid.columnWidth(0));
    reference.verticalHeader()->setDefaultSectionSize(grid.rowHeight(0));
    reference.verticalHeader()->hide();
    reference.setColumnHidden(model::ColHidden, true);
    reference.setColumnWidth(model::ColRedEffect, 30);
    reference.resize(grid.size());
    reference.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&reference));
    // Images of different sizes could not match, so a difference in headers or frame is reported
    // here rather than as a drawing error.
    ASSERT_EQ(reference.viewport()->size(), grid.viewport()->size());
    reference.viewport()->repaint();
    // The very long cell is laid out only as far as it shows; the view
    // shows the same, so only the grid is compared there.
    const QImage expected = reference.viewport()->grab().toImage();
    const QImage actual = shown();
    EXPECT_TRUE(actual == expected);
    // A repaint of a band alone leaves on screen what the full repaint did.
    const auto screen = [this] {
        QApplication::processEvents();
        return grid.screen()->grabWindow(grid.winId()).toImage();
    };
    const QImage full = screen();
    // The bands start 5 pixels above row 2 and 3 pixels into row 4, so they cut across rows
    // instead of following their borders. update() only schedules the painting, which takes place
    // while screen() processes events.
    grid.viewport()->update(QRect(0, grid.rowViewportPosition(2) - 5, 300, 30));
    grid.viewport()->update(QRect(200, grid.rowViewportPosition(4) + 3, 250, 10));
    EXPECT_TRUE(screen() == full);
}

}  // namespace
