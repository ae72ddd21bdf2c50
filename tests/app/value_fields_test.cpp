// The value fields with real clicks and keys: steppers, key clamps, the
// coupled shares, the transition kinds and the swatches they repaint.

#include <algorithm>

#include <QClipboard>
#include <QElapsedTimer>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>

#include "window_fixture.h"

namespace {

QColor rgb(int red, int green, int blue) {
    return QColor(red, green, blue);
}

}  // namespace

// The tests build on the values a newly shown window holds: the three levels at 255, the
// temperature at 6500, the white share at 100 and the colour share at 0. A test that sets only one
// level therefore expects 255 for the others in the swatch colour.
class ValueFieldsTest : public WindowTest {
protected:
    void SetUp() override { showWindow(); }

    // Gives a field a text as the program would, then forgets the edit flag.
    void prepare(toolkit::ValueField* field, const QString& text) {
        // The flag is reset after the set, so whatever the set itself did to it does not count and
        // a later "1" can only come from the action under test.
        field->setValueText(text);
        w().GridEditMode = "0";
    }

    // Only gives the field the focus and selects its text; the caller sends the keys. The window
    // is made active first because focus needs an active window, and the selection makes the first
    // digit replace the old text instead of joining it.
    void typeInto(toolkit::ValueField* field) {
        QApplication::setActiveWindow(&w());
        field->setFocus();
        field->selectAll();
    }
};

TEST_F(ValueFieldsTest, SteppersTestStepAndRepaint) {
    // The buttons and fields are pointers to members, applied to the window inside the loop. The
    // duration steps by 10 and is not held to the 65000 that limits typing: 65000 becomes 65010,
    // and 99990 + 10 = 100000 is cut to its first five digits, 10000. A step down that would pass
    // below 0 is not taken, so 5 stays 5 while 10 becomes 0.
    const struct {
        const char* name;
        toolkit::Button* TRGB::*button;
        toolkit::ValueField* TRGB::*field;
        const char* start;
        const char* expected;
    } cases[] = {
        {"U1 past the key limit", &TRGB::U1, &TRGB::DurationEdit, "65000", "65010"},
        {"U1 past five digits", &TRGB::U1, &TRGB::DurationEdit, "99990", "10000"},
        {"D1 below 10", &TRGB::D1, &TRGB::DurationEdit, "5", "5"},
        {"D1 on 10", &TRGB::D1, &TRGB::DurationEdit, "10", "0"},
        {"U2 on 255", &TRGB::U2, &TRGB::RedLabel, "255", "255"},
        {"U2 on 254", &TRGB::U2, &TRGB::RedLabel, "254", "255"},
        {"D2 on 0", &TRGB::D2, &TRGB::RedLabel, "0", "0"},
        {"U3 on 7", &TRGB::U3, &TRGB::GreenLabel, "7", "8"},
        {"D4 on 1", &TRGB::D4, &TRGB::BlueLabel, "1", "0"},
        {"U5 on 6500", &TRGB::U5, &TRGB::WhiteLabel, "6500", "6500"},
        {"D5 on 2700", &TRGB::D5, &TRGB::WhiteLabel, "2700", "2700"},
        {"D5 on 2800", &TRGB::D5, &TRGB::WhiteLabel, "2800", "2700"},
        {"U6 on 100", &TRGB::U6, &TRGB::WhitePercentLabel, "100", "100"},
        {"U6 on 99", &TRGB::U6, &TRGB::WhitePercentLabel, "99", "100"},
        {"D6 on 100", &TRGB::D6, &TRGB::WhitePercentLabel, "100", "99"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        toolkit::ValueField* field = w().*c.field;
        // All cases share one window, so each one sets its own start text and clears the flag that
        // the case before may have raised.
        prepare(field, c.start);
        QTest::mouseClick(w().*c.button, Qt::LeftButton);
        EXPECT_EQ(field->text(), c.expected);
        // A stepper that stands at its limit must leave the edit flag alone too, so the expected
        // flag follows from whether the text was to change.
        const bool changed = QString(c.start) != c.expected;
        EXPECT_EQ(w().GridEditMode, changed ? "1" : "0");
    }
    EXPECT_TRUE(errors.messages.isEmpty());
}

TEST_F(ValueFieldsTest, SteppersRepaintTheirSwatchAndCoupleTheShares) {
    prepare(w().WhiteLabel, "2800");
    QTest::mouseClick(w().D5, Qt::LeftButton);
    EXPECT_EQ(w().PreviewWhiteRECT->fill(), rgb(255, 165, 0));

    // Blue still has its initial 255, so stepping red from 254 to 255 with green at 0 must give
    // 255, 0, 255.
    prepare(w().RedLabel, "254");
    prepare(w().GreenLabel, "0");
    QTest::mouseClick(w().U2, Qt::LeftButton);
    EXPECT_EQ(w().PreviewColorRECT->fill(), rgb(255, 0, 255));

    // The white share starts at 100, so one step down gives 99 and its partner 100 - 99 = 1; the
    // step up must bring both back.
    QTest::mouseClick(w().D6, Qt::LeftButton);
    EXPECT_EQ(w().WhitePercentLabel->text(), "99");
    EXPECT_EQ(w().RGBPercentLabel->text(), "1");
    QTest::mouseClick(w().U6, Qt::LeftButton);
    EXPECT_EQ(w().WhitePercentLabel->text(), "100");
    EXPECT_EQ(w().RGBPercentLabel->text(), "0");
}

TEST_F(ValueFieldsTest, AStepperOnAnEmptiedFieldReportsOnceAndChangesNothing) {
    const struct {
        toolkit::Button* TRGB::*button;
        toolkit::ValueField* TRGB::*field;
    } cases[] = {
        {&TRGB::U1, &TRGB::DurationEdit}, {&TRGB::D1, &TRGB::DurationEdit},
        {&TRGB::U2, &TRGB::RedLabel},     {&TRGB::D3, &TRGB::GreenLabel},
        {&TRGB::U4, &TRGB::BlueLabel},    {&TRGB::D5, &TRGB::WhiteLabel},
    };
    // The white share cannot be left empty: its partner writes "0" back at once.
    for (const auto& c : cases) {
        toolkit::ValueField* field = w().*c.field;
        // Kept to put the field back at the end of the case, as the duration field serves two
        // cases and each needs a readable start.
        const QString before = field->text();
        SCOPED_TRACE(before.toStdString() + " " + (w().*c.button)->text().toStdString());
        try {
            // The text is empty afterwards even when the reaction throws. Called directly like
            // this, the error reaches the caller as an exception, whereas an error raised by a
            // click ends up in errors.messages.
            field->setValueText("");  // the levels and the temperature cannot paint it
        } catch (const model::AppError&) {
        }
        w().GridEditMode = "0";
        // Whatever emptying the field left behind is dropped, so the single message expected below
        // can only come from the click.
        errors.messages.clear();
        QTest::mouseClick(w().*c.button, Qt::LeftButton);
        EXPECT_EQ(errors.messages, QStringList{"'' is not a valid integer value."});
        EXPECT_EQ(field->text(), "");
        EXPECT_EQ(w().GridEditMode, "0");
        field->setValueText(before);
    }
}

TEST_F(ValueFieldsTest, TypedLevelAboveTheTopBecomesTheTopAtTheRelease) {
    // Each colour field has a key handler of its own: each is typed into with
    // the other two at 0, which must stay as they are.
    const struct {
        const char* name;
        toolkit::ValueField* TRGB::*field;
        QColor clamped;  // the colour swatch once the typed level is clamped
    } cases[] = {
        {"red", &TRGB::RedLabel, rgb(255, 0, 0)},
        {"green", &TRGB::GreenLabel, rgb(0, 255, 0)},
        {"blue", &TRGB::BlueLabel, rgb(0, 0, 255)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The case before left its own level at 255, so all three go back to 0; the swatch is then
        // black and shows only what the typed field adds.
        for (toolkit::ValueField* TRGB::*level :
             {&TRGB::RedLabel, &TRGB::GreenLabel, &TRGB::BlueLabel}) {
            prepare(w().*level, "0");
        }
        ASSERT_EQ(w().PreviewColorRECT->fill(), rgb(0, 0, 0));
        toolkit::ValueField* field = w().*c.field;
        typeInto(field);
        QTest::keyClicks(field, "30");
        // Press and release are sent apart to look at the state between them: the press gives 300
        // with the swatch still black, and the release cuts it to 255 and repaints.
        QTest::keyPress(field, Qt::Key_0);
        EXPECT_EQ(field->text(), "300");
        EXPECT_EQ(w().PreviewColorRECT->fill(), rgb(0, 0, 0));
        QTest::keyRelease(field, Qt::Key_0);
        EXPECT_EQ(field->text(), "255");
        EXPECT_EQ(w().PreviewColorRECT->fill(), c.clamped);
        EXPECT_EQ(w().GridEditMode, "1");
        for (toolkit::ValueField* TRGB::*other :
             {&TRGB::RedLabel, &TRGB::GreenLabel, &TRGB::BlueLabel}) {
            // Compares pointers to members, which tells the fields apart without reading their
            // texts.
            if (other != c.field) {
                EXPECT_EQ((w().*other)->text(), "0") << (w().*other)->objectName().toStdString();
            }
        }
    }
}

TEST_F(ValueFieldsTest, TypedLevelRepaintsOnlyOnEnterOrFocusLoss) {
    prepare(w().RedLabel, "0");
    typeInto(w().RedLabel);
    // 200 lies below the top of 255, so no clamp steps in and repaints early; the swatch keeps
    // showing the red level of 0 from before the typing.
    QTest::keyClicks(w().RedLabel, "200");
    EXPECT_EQ(w().PreviewColorRECT->fill(), rgb(0, 255, 255));
    EXPECT_EQ(w().GridEditMode, "0");
    QTest::keyClick(w().RedLabel, Qt::Key_Return);
    EXPECT_EQ(w().PreviewColorRECT->fill(), rgb(200, 255, 255));
    EXPECT_EQ(w().GridEditMode, "1");

    typeInto(w().BlueLabel);
    QTest::keyClicks(w().BlueLabel, "150");
    EXPECT_EQ(w().PreviewColorRECT->fill(), rgb(200, 255, 255));
    // Moving the focus away stands in for Enter here: only now does the typed blue level of 150
    // join the red 200 in the swatch.
    w().GreenLabel->setFocus();
    EXPECT_EQ(w().PreviewColorRECT->fill(), rgb(200, 255, 150));
}

TEST_F(ValueFieldsTest, EmptyingAFieldAtTheStartRunsItsReactionOnEnter) {
    typeInto(w().RedLabel);
    // The whole text is selected, so one Backspace empties the field. That alone reports nothing;
    // the text is converted only when Enter runs the reaction.
    QTest::keyClick(w().RedLabel, Qt::Key_Backspace);
    ASSERT_EQ(w().RedLabel->text(), "");
    EXPECT_TRUE(errors.messages.isEmpty());
    QTest::keyClick(w().RedLabel, Qt::Key_Return);
    EXPECT_EQ(errors.messages, QStringList{"'' is not a valid integer value."});

    typeInto(w().DurationEdit);
    QTest::keyClick(w().DurationEdit, Qt::Key_Backspace);
    QTest::keyClick(w().DurationEdit, Qt::Key_Return);
    EXPECT_EQ(w().GridEditMode, "1");
}

TEST_F(ValueFieldsTest, TabRunsTheKeyHandlerOfTheFieldItLeaves) {
    prepare(w().RedLabel, "0");
    typeInto(w().RedLabel);
    QTest::keyClicks(w().RedLabel, "30");
    QTest::keyPress(w().RedLabel, Qt::Key_0);  // held while Tab is pressed
    // The 0 key has not been released, so the release handler has had no chance to clamp 300. Tab
    // has to do it before the focus moves on, otherwise the field would keep a level above 255.
    QTest::keyPress(w().RedLabel, Qt::Key_Tab);
    EXPECT_EQ(w().RedLabel->text(), "255");
    EXPECT_EQ(w().PreviewColorRECT->fill(), rgb(255, 255, 255));
    EXPECT_FALSE(w().RedLabel->hasFocus());

    for (toolkit::ValueField* TRGB::*share : {&TRGB::RGBPercentLabel, &TRGB::WhitePercentLabel}) {
        for (Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab}) {
            // Reset for each key, so that Tab and Backtab must each raise the flag by themselves.
            w().GridEditMode = "0";
            typeInto(w().*share);
            QTest::keyPress(w().*share, key);
            EXPECT_EQ(w().GridEditMode, "1");
            EXPECT_FALSE((w().*share)->hasFocus());
        }
    }
}

TEST_F(ValueFieldsTest, PastedLevelKeepsItsFirstDigits) {
    // Letters are dropped and the digits close up, so 1a2b3c arrives as 123.
    QGuiApplication::clipboard()->setText("1a2b3c");
    typeInto(w().RedLabel);
    QTest::keyClick(w().RedLabel, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(w().RedLabel->text(), "123");
    QTest::keyClick(w().RedLabel, Qt::Key_Return);
    EXPECT_EQ(w().PreviewColorRECT->fill(), rgb(123, 255, 255));

    // Every numeric field, and the text the program sets alike.
    for (toolkit::ValueField* field : {w().DurationEdit, w().GreenLabel, w().BlueLabel}) {
        SCOPED_TRACE(field->objectName().toStdString());
        // Setting a text filters and shortens it but does not clamp it: the digits are 987654, and
        // a field limited to five keeps 98765, although typing would stop at 65000.
        field->setValueText("9x8y7z6w5v4");
        EXPECT_EQ(field->text(), QString("987654").left(field->lengthLimit()));
    }
}

TEST_F(ValueFieldsTest, DurationTypedAboveItsLimitIsClamped) {
    typeInto(w().DurationEdit);
    // The clamp acts while typing, without Enter or a loss of focus: the fifth digit makes 70000,
    // which becomes 65000.
    QTest::keyClicks(w().DurationEdit, "70000");
    EXPECT_EQ(w().DurationEdit->text(), "65000");
    QTest::keyClicks(w().DurationEdit, "x");  // not a digit, and the field is full anyway
    EXPECT_EQ(w().DurationEdit->text(), "65000");
}

TEST_F(ValueFieldsTest, TypingIntoTheWhiteShareKeepsTheColourShareInStep) {
    typeInto(w().WhitePercentLabel);
    const struct {
        Qt::Key key;
        const char* white;
        const char* colour;
    } keys[] = {{Qt::Key_1, "1", "99"}, {Qt::Key_5, "15", "85"}, {Qt::Key_0, "100", "0"}};
    for (const auto& k : keys) {
        SCOPED_TRACE(k.white);
        QTest::keyClick(w().WhitePercentLabel, k.key);
        EXPECT_EQ(w().WhitePercentLabel->text(), k.white);
        EXPECT_EQ(w().RGBPercentLabel->text(), k.colour);
    }
}

// A new step's colour share of 0, selected and typed over with 100, as a first
// effect's steps are made to show on a light: the white share follows to 0.
TEST_F(ValueFieldsTest, TypingAHundredOverTheStartColourShareLeavesNoWhite) {
    ASSERT_EQ(w().RGBPercentLabel->text(), "0");
    ASSERT_EQ(w().WhitePercentLabel->text(), "100");
    // The selection matters: without it the digits would join the 0 that is already there.
    typeInto(w().RGBPercentLabel);
    const struct {
        Qt::Key key;
        const char* colour;
        const char* white;
    } keys[] = {{Qt::Key_1, "1", "99"}, {Qt::Key_0, "10", "90"}, {Qt::Key_0, "100", "0"}};
    for (const auto& k : keys) {
        SCOPED_TRACE(k.colour);
        QTest::keyClick(w().RGBPercentLabel, k.key);
        EXPECT_EQ(w().RGBPercentLabel->text(), k.colour);
        EXPECT_EQ(w().WhitePercentLabel->text(), k.white);
    }
}

TEST_F(ValueFieldsTest, BackspaceInAShareOfFiveGivesZeroAndHundred) {
    prepare(w().WhitePercentLabel, "5");
    ASSERT_EQ(w().RGBPercentLabel->text(), "95");
    QApplication::setActiveWindow(&w());
    w().WhitePercentLabel->setFocus();
    // The cursor goes to the end with nothing selected, so Backspace removes just the digit 5. The
    // share does not stay empty: its partner goes to 100 and 0 is written back.
    w().WhitePercentLabel->end(false);
    QTest::keyClick(w().WhitePercentLabel, Qt::Key_Backspace);
    EXPECT_EQ(w().WhitePercentLabel->text(), "0");
    EXPECT_EQ(w().RGBPercentLabel->text(), "100");
}

TEST_F(ValueFieldsTest, AnyKeyInAShareSetsTheEditFlag) {
    for (toolkit::ValueField* TRGB::*share : {&TRGB::RGBPercentLabel, &TRGB::WhitePercentLabel}) {
        w().GridEditMode = "0";
        typeInto(w().*share);
        // The arrow key changes no text, yet the flag goes up: a share reacts to the key itself,
        // not to a new value. The shares must stay at 100 and 0.
        QTest::keyClick(w().*share, Qt::Key_Left);
        EXPECT_EQ(w().GridEditMode, "1");
        EXPECT_EQ(w().WhitePercentLabel->text(), "100");
        EXPECT_EQ(w().RGBPercentLabel->text(), "0");
    }
}

TEST_F(ValueFieldsTest, SharesSettleWhateverTheyAreGiven) {
    const struct {
        const char* set;
        const char* white;
        const char* colour;
    } cases[] = {{"150", "50", "50"}, {"050", "50", "50"}, {"7", "7", "93"}, {"0", "0", "100"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.set);
        // Every case starts from 100 and 0. Given 150, which would leave -50 for the partner, the
        // pair settles at 50 and 50; 050 loses its leading zero on the way back from the partner.
        // In each case the two add up to 100.
        w().WhitePercentLabel->setValueText("100");
        w().WhitePercentLabel->setValueText(c.set);
        EXPECT_EQ(w().WhitePercentLabel->text(), c.white);
        EXPECT_EQ(w().RGBPercentLabel->text(), c.colour);
    }
    // The coupling also works from the colour side: 100 - 30 leaves 70 for white.
    w().RGBPercentLabel->setValueText("30");
    EXPECT_EQ(w().WhitePercentLabel->text(), "70");
}

TEST_F(ValueFieldsTest, SettingAFieldToItsOwnTextRunsNothing) {
    prepare(w().GreenLabel, "0");
    // Red and blue are at 255 and green at 0, so a repaint would give 255, 0, 255 and could not be
    // mistaken for this black.
    w().PreviewColorRECT->setFill(Qt::black);  // would be repainted by any reaction
    for (toolkit::ValueField* field :
         {w().RedLabel, w().GreenLabel, w().DurationEdit, w().WhiteLabel, w().WhitePercentLabel}) {
        field->setValueText(field->text());
    }
    EXPECT_EQ(w().GridEditMode, "0");
    EXPECT_EQ(w().PreviewColorRECT->fill(), QColor(Qt::black));
}

TEST_F(ValueFieldsTest, GlobalKindSetsEveryChannelButIsNotSetByThem) {
    QTest::mouseClick(w().EdgeRD, Qt::LeftButton);
    for (QRadioButton* edge : {w().RedRD2, w().GreenRD2, w().BlueRD2, w().WhiteRD2}) {
        EXPECT_TRUE(edge->isChecked());
    }
    EXPECT_EQ(w().GridEditMode, "1");

    w().GridEditMode = "0";
    // A single channel may differ from the global choice: red goes to its other kind while the
    // global button stays on edge.
    QTest::mouseClick(w().RedRD1, Qt::LeftButton);
    EXPECT_TRUE(w().RedRD1->isChecked());
    EXPECT_TRUE(w().EdgeRD->isChecked());
    EXPECT_EQ(w().GridEditMode, "1");

    // A click on the global choice already shown still applies it.
    w().GridEditMode = "0";
    // The button is already checked, so this click toggles nothing. The channels follow only if
    // the handler reacts to the click rather than to a change of the checked state.
    QTest::mouseClick(w().EdgeRD, Qt::LeftButton);
    EXPECT_TRUE(w().RedRD2->isChecked());
    EXPECT_EQ(w().GridEditMode, "1");
}

TEST_F(ValueFieldsTest, SwatchClickReadsInOrderAndPaintsOnlyWhenAllRead) {
    // Two of the three levels are made unreadable while red stays valid. Reading must stop at the
    // first failure, so the click gives one message, not two, and the swatch keeps its initial
    // white.
    for (toolkit::ValueField* field : {w().GreenLabel, w().BlueLabel}) {
        try {
            field->setValueText("");
        } catch (const model::AppError&) {
        }
    }
    errors.messages.clear();
    QTest::mouseClick(w().PreviewColorRECT, Qt::LeftButton);
    EXPECT_EQ(errors.messages, QStringList{"'' is not a valid integer value."});
    EXPECT_EQ(w().PreviewColorRECT->fill(), rgb(255, 255, 255));
}

TEST_F(ValueFieldsTest, ARowLoadThatFailsHalfWayStopsAtTheField) {
    // The first row has an empty red level and the second an empty blue one, so loading either
    // fails, but at a different field.
    setRows({{"100", "", "EDGE", "7", "EDGE", "8", "EDGE", "2700", "EDGE", "9", ""},
             {"100", "1", "EDGE", "7", "EDGE", "", "EDGE", "2700", "EDGE", "9", ""}});
    toolkit::StepGrid* grid = w().StringGrid1;
    const QPoint cell = grid->visualRect(grid->gridModel()->index(0, 0)).center();
    // A real click on the cell takes the route of the user's selection, where the error is
    // reported as a message instead of reaching the test as an exception.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell);

    EXPECT_EQ(errors.messages, QStringList{"'' is not a valid integer value."});
    EXPECT_EQ(grid->selectedRow(), 0);
    EXPECT_EQ(w().DurationEdit->text(), "100");
    // The duration and the empty red text were taken from the row before the error. The fields
    // after red keep their initial values, and the red kind stays as it was although the row says
    // EDGE.
    EXPECT_EQ(w().RedLabel->text(), "");
    EXPECT_EQ(w().GreenLabel->text(), "255");
    EXPECT_EQ(w().WhiteLabel->text(), "6500");
    EXPECT_EQ(w().WhitePercentLabel->text(), "100");
    EXPECT_TRUE(w().RedRD1->isChecked());
    EXPECT_EQ(w().GridEditMode, "1");
    EXPECT_EQ(w().SelectedRN, 0);
    EXPECT_TRUE(logLines().isEmpty());

    // The program's own selection passes the error on to its caller.
    EXPECT_THROW(grid->selectRow(1), model::AppError);
}

// The fields that playback sets paint the colour beneath them themselves; the
// window looks as it does with every field drawn over what lies beneath it,
// with and without the focus in one of them.
class ValueFieldBackdropTest : public WindowTest {};

TEST_F(ValueFieldBackdropTest, FieldsLookAsDrawnOverWhatLiesBeneath) {
    showWindow();
    setRows({{"1200", "7", "SMOOTH", "128", "EDGE", "255", "SMOOTH", "4100", "EDGE", "35", ""}});
    w().StringGrid1->selectCell(0, 0);
    const QList<toolkit::ValueField*> fields = w().findChildren<toolkit::ValueField*>();
    const auto withBackdrop = [](const toolkit::ValueField* field) {
        return field->backdrop().isValid();
    };
    // Guards the comparison below: if no field had a backdrop, nothing would be taken away and the
    // two pictures would match without proving anything.
    EXPECT_EQ(std::count_if(fields.begin(), fields.end(), withBackdrop), 7);
    QApplication::setActiveWindow(&w());
    // The null entry is the round in which the test gives no field the focus; the cast lets the
    // list have one element type.
    for (toolkit::ValueField* focused :
         {static_cast<toolkit::ValueField*>(nullptr), w().DurationEdit, w().GreenLabel}) {
        SCOPED_TRACE(focused ? focused->objectName().toStdString() : "no focus");
        if (focused) {
            focused->setFocus();
        }
        // Lets pending focus and paint events run, so both pictures are taken in the same settled
        // state.
        QApplication::processEvents();
        const QImage own = w().grab().toImage();
        std::vector<std::pair<toolkit::ValueField*, std::function<QColor()>>> backdrops;
        for (toolkit::ValueField* field : fields) {
            if (withBackdrop(field)) {
                // The colour is read before the backdrop is taken away and is captured by value,
                // so that it can be put back after the comparison.
                const QColor colour = field->backdrop();
                backdrops.emplace_back(field, [colour] { return colour; });
                field->setBackdrop({});
            }
        }
        EXPECT_TRUE(w().grab().toImage() == own);
        // Put back before the next round, which otherwise would find no backdrops and compare two
        // identical ways of drawing.
        for (auto& [field, colour] : backdrops) {
            field->setBackdrop(colour);
        }
    }
}

TEST_F(ValueFieldsTest, AHeldStepperStepsOnAndAQuickClickStepsOnce) {
    const struct {
        toolkit::Button* TRGB::*button;
        toolkit::ValueField* TRGB::*field;
        const char* start;
        int step;
    } cases[] = {
        {&TRGB::U1, &TRGB::DurationEdit, "200", 10},
        {&TRGB::D5, &TRGB::WhiteLabel, "6500", -100},
    };
    for (const auto& c : cases) {
        toolkit::Button* button = w().*c.button;
        toolkit::ValueField* field = w().*c.field;
        SCOPED_TRACE(button->objectName().toStdString());
        const int start = QString(c.start).toInt();

        prepare(field, c.start);
        QSignalSpy clicks(button, &QAbstractButton::clicked);
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(clicks.count(), 1);
        EXPECT_EQ(field->text(), QString::number(start + c.step));

        // Held for a second: Qt's repeat waits a while, then clicks on at its
        // interval, each click one step.
        prepare(field, c.start);
        // The spy still holds the quick click from above, which must not count as part of the
        // hold.
        clicks.clear();
        QElapsedTimer held;
        held.start();
        QTest::mousePress(button, Qt::LeftButton);
        QTest::qWait(1000);
        QTest::mouseRelease(button, Qt::LeftButton);
        // The time is measured, not taken as 1000 ms, because the wait can last longer on a busy
        // machine and the upper bound below depends on it.
        const qint64 heldMs = held.elapsed();
        const int steps = int(clicks.count());
        EXPECT_GE(steps, 3) << "held " << heldMs << " ms";
        // One click comes when the delay ends, one more for each full interval after it, and one
        // at the release. With a delay of 300 ms and an interval of 100 ms, a hold of 1000 ms
        // allows 2 + 700 / 100 = 9.
        EXPECT_LE(steps, 2 + (heldMs - button->autoRepeatDelay()) / button->autoRepeatInterval())
            << "held " << heldMs << " ms";
        // The text must agree with the clicks actually counted: 9 clicks take 200 to 290, or 6500
        // down to 5600, which is still clear of the lower limit of 2700.
        EXPECT_EQ(field->text(), QString::number(start + steps * c.step));
        EXPECT_EQ(w().GridEditMode, "1");
    }
    EXPECT_TRUE(errors.messages.isEmpty());
}
