// The six table commands with real clicks: their tests in order, status
// messages, flags, selection moves and failure rules.

#include "window_fixture.h"

namespace {

const WindowTest::Row kA = {"100",    "1",    "SMOOTH", "2",  "SMOOTH", "3",
                            "SMOOTH", "2700", "SMOOTH", "10", "hA"};
const WindowTest::Row kB = {"200",  "4",    "EDGE", "5",  "EDGE", "6",
                            "EDGE", "3000", "EDGE", "20", "hB"};
const WindowTest::Row kC = {"300",    "7",    "SMOOTH", "8",  "EDGE", "9",
                            "SMOOTH", "4000", "EDGE",   "30", "hC"};

QStringList cells(const WindowTest::Row& row) {
    QStringList texts;
    for (const char* text : row) {
        texts << text;
    }
    return texts;
}

// What StrGridSave writes for a row loaded into the fields: the hidden cell is never written.
QStringList stored(const WindowTest::Row& row, const char* hidden = "") {
    QStringList texts = cells(row);
    texts[10] = hidden;
    return texts;
}

}  // namespace

class TableCommandsTest : public WindowTest {
protected:
    void SetUp() override { showWindow(); }

    void click(toolkit::Button* button) { QTest::mouseClick(button, Qt::LeftButton); }

    // Table A, B, C with the given row selected (and loaded) and no edit pending.
    void startWithABC(int selected) {
        setRows({kA, kB, kC});
        w().StringGrid1->selectRow(selected);
        w().TxtMemo->clear();
    }

    QList<QStringList> table() {
        QList<QStringList> rows;
        for (int r = 0; r < w().StringGrid1->rowCount(); ++r) {
            rows << rowCells(r);
        }
        return rows;
    }
};

TEST_F(TableCommandsTest, EmptyTableRefusesAllButAdd) {
    const struct {
        toolkit::Button* TRGB::*button;
        const char* status;
    } cases[] = {
        {&TRGB::InsertBtn, "No record"},    {&TRGB::DelBtn, "No record"},
        {&TRGB::SvBtn, "No record"},        {&TRGB::MoveDownBtn, "No record"},
        {&TRGB::MoveUpBtn, "First record"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        w().GridEditMode = "1";
        click(w().*c.button);
        EXPECT_EQ(w().StatusLabel->text(), c.status);
        EXPECT_EQ(w().StringGrid1->rowCount(), 0);
        EXPECT_EQ(w().GridEditMode, "1");
        EXPECT_EQ(w().FileEditMode, "0");
    }

    click(w().AddBtn);
    EXPECT_EQ(w().StatusLabel->text(), "Added");
    EXPECT_EQ(table(), (QList<QStringList>{{"200", "255", "SMOOTH", "255", "SMOOTH", "255",
                                            "SMOOTH", "6500", "SMOOTH", "100", ""}}));
    EXPECT_EQ(w().StringGrid1->selectedRow(), 0);
    EXPECT_EQ(w().SelectedRN, 0);
    EXPECT_EQ(w().GridEditMode, "0");
    EXPECT_EQ(w().FileEditMode, "0");
    EXPECT_EQ(logLines(), QStringList{"0->0"});
}

TEST_F(TableCommandsTest, TopAndLastRecordRefuseEvenWithUnsavedEdits) {
    for (int selected : {0, 2}) {
        SCOPED_TRACE(selected);
        startWithABC(selected);
        w().RedLabel->setValueText("99");
        ASSERT_EQ(w().GridEditMode, "1");
        click(selected == 0 ? w().MoveUpBtn : w().MoveDownBtn);
        EXPECT_EQ(w().StatusLabel->text(), selected == 0 ? "Top record" : "Last record");
        EXPECT_EQ(table(), (QList<QStringList>{cells(kA), cells(kB), cells(kC)}));
        EXPECT_EQ(w().GridEditMode, "1");
        EXPECT_EQ(w().FileEditMode, "0");
    }
}

TEST_F(TableCommandsTest, AddAppendsTheEditsWhileInsertStoresThemFirst) {
    startWithABC(1);
    w().RedLabel->setValueText("99");
    click(w().AddBtn);
    QStringList edited = stored(kB);
    edited[1] = "99";
    EXPECT_EQ(table(), (QList<QStringList>{cells(kA), cells(kB), cells(kC), edited}));
    EXPECT_EQ(w().StringGrid1->selectedRow(), 3);
    EXPECT_EQ(w().StatusLabel->text(), "Added");
    EXPECT_EQ(w().GridEditMode, "0");

    startWithABC(1);
    w().RedLabel->setValueText("99");
    click(w().InsertBtn);
    QStringList editedB = cells(kB);
    editedB[1] = "99";
    EXPECT_EQ(table(), (QList<QStringList>{cells(kA), editedB, editedB, cells(kC)}));
    EXPECT_EQ(w().StatusLabel->text(), "Inserted");
}

TEST_F(TableCommandsTest, InsertDuplicatesTheSelectedRowAndLeavesEditPending) {
    startWithABC(1);
    click(w().InsertBtn);
    EXPECT_EQ(table(), (QList<QStringList>{cells(kA), cells(kB), cells(kB), cells(kC)}));
    EXPECT_EQ(w().StringGrid1->selectedRow(), 1);
    EXPECT_EQ(w().StatusLabel->text(), "Inserted");
    EXPECT_EQ(w().GridEditMode, "1");
    EXPECT_EQ(w().FileEditMode, "0");
    EXPECT_TRUE(logLines().isEmpty());

    // The pending flag makes the next command store the fields into row S first.
    w().StringGrid1->gridModel()->setCell(0, 1, "555");
    click(w().InsertBtn);
    EXPECT_EQ(rowCells(1)[0], "200");
    EXPECT_EQ(w().StringGrid1->rowCount(), 5);
}

TEST_F(TableCommandsTest, DeleteKeepsTheFieldsSoUpdateOverwritesTheNextRow) {
    startWithABC(1);
    click(w().DelBtn);
    EXPECT_EQ(table(), (QList<QStringList>{cells(kA), cells(kC)}));
    EXPECT_EQ(w().StringGrid1->selectedRow(), 1);
    EXPECT_EQ(w().RedLabel->text(), "4");
    EXPECT_EQ(w().StatusLabel->text(), "Deleted");
    EXPECT_EQ(w().GridEditMode, "0");
    EXPECT_EQ(w().FileEditMode, "1");

    click(w().SvBtn);
    EXPECT_EQ(table(), (QList<QStringList>{cells(kA), stored(kB, "hC")}));
}

TEST_F(TableCommandsTest, PastTheEndOnlyAddChangesTheTable) {
    startWithABC(2);
    click(w().DelBtn);
    EXPECT_EQ(table(), (QList<QStringList>{cells(kA), cells(kB)}));
    EXPECT_EQ(w().StringGrid1->selectedRow(), 2);

    // With no row selected there is nothing to delete, insert or move down.
    w().FileEditMode = "0";
    for (toolkit::Button* TRGB::*button : {&TRGB::DelBtn, &TRGB::InsertBtn, &TRGB::MoveDownBtn}) {
        w().StatusLabel->clear();
        click(w().*button);
        EXPECT_EQ(w().StatusLabel->text(), "No record");
        EXPECT_EQ(table(), (QList<QStringList>{cells(kA), cells(kB)}));
        EXPECT_EQ(w().FileEditMode, "0");
    }
    // UP and Update try to write row 2 and say so.
    for (toolkit::Button* TRGB::*button : {&TRGB::MoveUpBtn, &TRGB::SvBtn}) {
        errors.messages.clear();
        w().StatusLabel->clear();
        click(w().*button);
        EXPECT_EQ(errors.messages, QStringList{"Row index, 2, out of bounds."});
        EXPECT_EQ(w().StatusLabel->text(), "");
        EXPECT_EQ(table(), (QList<QStringList>{cells(kA), cells(kB)}));
    }
    // ADD's new row takes index 2, already selected: no reaction runs.
    click(w().AddBtn);
    EXPECT_EQ(table(), (QList<QStringList>{cells(kA), cells(kB), stored(kC)}));
    EXPECT_EQ(w().SelectedRN, 2);
    EXPECT_TRUE(logLines().isEmpty());
}

TEST_F(TableCommandsTest, DownStoresEditsIntoRowSFirstThenMovesAndLoads) {
    startWithABC(0);
    w().RedLabel->setValueText("99");
    click(w().MoveDownBtn);
    QStringList editedA = cells(kA);
    editedA[1] = "99";
    EXPECT_EQ(table(), (QList<QStringList>{cells(kB), editedA, cells(kC)}));
    EXPECT_EQ(w().StringGrid1->selectedRow(), 1);
    EXPECT_EQ(w().SelectedRN, 1);
    EXPECT_EQ(w().RedLabel->text(), "99");
    EXPECT_EQ(w().StatusLabel->text(), "Moved Down");
    EXPECT_EQ(w().GridEditMode, "0");
    EXPECT_EQ(w().FileEditMode, "1");
}

TEST_F(TableCommandsTest, UpMovesTheWholeRowWithItsHiddenCell) {
    setRows({kA, kB});
    w().StringGrid1->selectRow(1);
    click(w().MoveUpBtn);
    EXPECT_EQ(table(), (QList<QStringList>{cells(kB), cells(kA)}));
    EXPECT_EQ(w().StringGrid1->selectedRow(), 0);
    EXPECT_EQ(w().DurationEdit->text(), "200");
    EXPECT_TRUE(w().RedRD2->isChecked());
    EXPECT_EQ(w().StatusLabel->text(), "Moved UP");
    EXPECT_EQ(w().FileEditMode, "1");
}

TEST_F(TableCommandsTest, AFailingLoadAfterUpLeavesTheRowsExchanged) {
    setRows({kA, kB});
    w().StringGrid1->selectRow(1);
    w().StringGrid1->setCell(model::ColGreen, 1, "");  // the moved row cannot be shown
    click(w().MoveUpBtn);
    QStringList broken = cells(kB);
    broken[model::ColGreen] = "";
    EXPECT_EQ(table(), (QList<QStringList>{broken, cells(kA)}));
    EXPECT_EQ(errors.messages, QStringList{"'' is not a valid integer value."});
    EXPECT_EQ(w().StringGrid1->selectedRow(), 0);
    EXPECT_EQ(w().GreenLabel->text(), "");
    EXPECT_EQ(w().StatusLabel->text(), "");
    EXPECT_EQ(w().FileEditMode, "1");
    EXPECT_EQ(w().SelectedRN, 1);
}

TEST_F(TableCommandsTest, AFailingInsertKeepsItsAddedRow) {
    // With no row ever selected the insert walks every row down and fails at row -1.
    setRows({kA, kB});
    click(w().InsertBtn);
    EXPECT_EQ(errors.messages, QStringList{"Row index, -1, out of bounds."});
    EXPECT_EQ(table(), (QList<QStringList>{stored({}), cells(kA), cells(kB)}));
    EXPECT_EQ(w().StatusLabel->text(), "");
}

TEST_F(TableCommandsTest, UpAndDownSayUpdatedOnlyOnceTheFieldsAreStored) {
    // Row S lies past the end after the last row was deleted; UP reaches it with
    // the selection still there, DOWN after a click whose load failed, which
    // moves the selection but leaves S.
    const struct {
        const char* name;
        toolkit::Button* TRGB::*button;
        bool clickFirstRow;
    } cases[] = {
        {"UP", &TRGB::MoveUpBtn, false},
        {"DOWN", &TRGB::MoveDownBtn, true},
    };
    Row unshowable = kA;
    unshowable[model::ColRed] = "";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        window = std::make_unique<TRGB>(prompts, clock);
        showWindow();
        errors.messages.clear();
        setRows({unshowable, kB, kC});
        w().StringGrid1->selectRow(2);
        click(w().DelBtn);
        ASSERT_EQ(w().SelectedRN, 2);
        if (c.clickFirstRow) {
            const toolkit::StepGrid* grid = w().StringGrid1;
            const QRect cell = grid->visualRect(grid->gridModel()->index(0, 0));
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
            ASSERT_EQ(errors.messages, QStringList{"'' is not a valid integer value."});
            ASSERT_EQ(w().SelectedRN, 2);
        } else {
            w().DurationEdit->setValueText("999");
        }
        ASSERT_EQ(w().GridEditMode, "1");
        const QList<QStringList> before = table();
        errors.messages.clear();
        click(w().*c.button);
        EXPECT_EQ(errors.messages, QStringList{"Row index, 2, out of bounds."});
        EXPECT_EQ(w().StatusLabel->text(), "Deleted");
        EXPECT_EQ(table(), before);
        EXPECT_EQ(w().GridEditMode, "1");
    }
}
