// The main window as it starts: its layout, defaults, focus rules, the status
// line with its clearing timer, the "Logs" tab and the resize behaviour.

#include <QAbstractButton>
#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>

#include "Artwork.h"
#include "window_fixture.h"

// Builds the main window through its fixture and compares what it shows and does with fixed
// expectations. Static facts such as positions, default texts and pictures sit in tables, whose
// loops put a row's name in the trace so that a failure tells which row broke. Tests that need
// visibility, focus or the mouse call showWindow() first, since a window that was merely built has
// none of these. Timed behaviour runs on the fixture's clock and moves when a test advances it.
// Placement is checked twice, as plain arithmetic on rectangles and then on the screen the test
// runs on.
TEST_F(WindowTest, ControlsSitAtTheirPlaces) {
    // Places are x, y, width and height relative to the control's parent, so moving a panel leaves
    // the rows of its children valid. The rows of the outer controls depend on one another: Panel5
    // starts at 380 and is 231 high, which ends at 611 where StatusBar1 begins, and its 22 more
    // make the window's height of 633.
    const struct {
        const char* name;
        QWidget* control;
        QRect place;
    } cases[] = {
        {"Image1", w().Image1, {35, 12, 169, 45}},
        {"Panel1", w().Panel1, {302, 24, 417, 42}},
        {"Panel2", w().Panel2, {37, 68, 682, 58}},
        {"Panel3", w().Panel3, {37, 133, 187, 239}},
        {"MainPanel", w().MainPanel, {231, 133, 488, 240}},
        {"Panel5", w().Panel5, {0, 380, 754, 231}},
        {"StatusBar1", w().StatusBar1, {0, 611, 754, 22}},
        {"StatusLabel", w().StatusLabel, {6, 3, 603, 17}},
        {"TabPage", w().TabPage, {708, 133, 34, 240}},
        {"TxtToGridBtn", w().TxtToGridBtn, {266, 38, 28, 22}},
        {"NewBtn", w().NewBtn, {10, 6, 77, 30}},
        {"ExitBtn", w().ExitBtn, {330, 6, 77, 30}},
        {"NameOfEffectEdit", w().NameOfEffectEdit, {108, 4, 129, 22}},
        {"SlotSpin", w().SlotSpin, {330, 4, 75, 22}},
        {"RepeatSpin", w().RepeatSpin, {460, 4, 95, 22}},
        {"FileNameEdit", w().FileNameEdit, {108, 30, 447, 22}},
        {"PlayImg1", w().PlayImg1, {562, 4, 50, 50}},
        {"StopImg", w().StopImg, {622, 4, 50, 50}},
        {"PlayImg2", w().PlayImg2, {562, 4, 50, 50}},
        {"Image3", w().Image3, {140, 40, 30, 30}},
        {"PreviewColorRECT", w().PreviewColorRECT, {16, 71, 155, 82}},
        {"PreviewWhiteRECT", w().PreviewWhiteRECT, {16, 179, 155, 49}},
        {"DurationEdit", w().DurationEdit, {73, 14, 93, 28}},
        {"U1", w().U1, {167, 14, 19, 14}},
        {"D1", w().D1, {167, 28, 19, 14}},
        {"RedLabel", w().RedLabel, {100, 55, 39, 22}},
        {"GreenRECT", w().GreenRECT, {73, 88, 93, 30}},
        {"BlueRD2", w().BlueRD2, {187, 138, 67, 19}},
        {"WhiteLabel", w().WhiteLabel, {73, 162, 93, 28}},
        {"D5", w().D5, {167, 176, 19, 14}},
        {"RGBPercentLabel", w().RGBPercentLabel, {260, 36, 55, 28}},
        {"WhitePercentLabel", w().WhitePercentLabel, {324, 36, 59, 28}},
        {"U6", w().U6, {384, 36, 19, 14}},
        {"SmoothRD", w().SmoothRD, {273, 170, 68, 19}},
        {"EdgeRD", w().EdgeRD, {341, 169, 80, 19}},
        {"Rectangle4", w().Rectangle4, {0, 199, 488, 41}},
        {"AddBtn", w().AddBtn, {33, 205, 70, 29}},
        {"MoveDownBtn", w().MoveDownBtn, {381, 205, 66, 29}},
    };
    EXPECT_EQ(w().size(), QSize(754, 633));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.control->geometry(), c.place);
    }
    // The picture of the running playback lies above the play picture.
    const QObjectList& header = w().Panel2->children();
    // Qt paints later children over earlier ones. PlayImg1 and PlayImg2 share one rectangle, so
    // this order alone decides which picture is seen while both are visible.
    EXPECT_GT(header.indexOf(w().PlayImg2), header.indexOf(w().PlayImg1));
}

TEST_F(WindowTest, WindowHasItsCaptionAndTitleBarButtons) {
    EXPECT_EQ(w().windowTitle(), "Brevanto");
    // The flags also carry the window type and other hints, so single bits are tested instead of
    // the whole value.
    const Qt::WindowFlags flags = w().windowFlags();
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(flags & Qt::WindowSystemMenuHint);
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(w().StatusBar1->sizeGrip() != nullptr);
}

TEST_F(WindowTest, StartsWithTheDefaults) {
    // The values are read while the table is built, before the loop runs. The spin box numbers are
    // turned into text so that they fit the same comparison as the fields.
    const struct {
        const char* name;
        QString text;
        QString expected;
    } texts[] = {
        {"DurationEdit", w().DurationEdit->text(), "200"},
        {"RedLabel", w().RedLabel->text(), "255"},
        {"GreenLabel", w().GreenLabel->text(), "255"},
        {"BlueLabel", w().BlueLabel->text(), "255"},
        {"WhiteLabel", w().WhiteLabel->text(), "6500"},
        {"RGBPercentLabel", w().RGBPercentLabel->text(), "0"},
        {"WhitePercentLabel", w().WhitePercentLabel->text(), "100"},
        {"NameOfEffectEdit", w().NameOfEffectEdit->text(), ""},
        {"FileNameEdit", w().FileNameEdit->text(), ""},
        {"SlotSpin", QString::number(w().SlotSpin->value()), "0"},
        {"RepeatSpin", QString::number(w().RepeatSpin->value()), "0"},
        {"StatusLabel", w().StatusLabel->text(), ""},
        {"TxtMemo", w().TxtMemo->toPlainText(), ""},
        {"GridEditMode", w().GridEditMode, "0"},
        {"FileEditMode", w().FileEditMode, "0"},
        {"name prompt", w().NameOfEffectEdit->placeholderText(), "Please input the Name"},
        {"file prompt", w().FileNameEdit->placeholderText(), "File Name"},
        {"Logs tab", w().TabPage->tabText(0), "Logs"},
    };
    for (const auto& t : texts) {
        SCOPED_TRACE(t.name);
        EXPECT_EQ(t.text, t.expected);
    }
    // One button from each of five groups is checked: the four channels start on their first
    // choice, and the separate pair SmoothRD and EdgeRD starts on SmoothRD.
    for (QRadioButton* smooth :
         {w().RedRD1, w().GreenRD1, w().BlueRD1, w().WhiteRD1, w().SmoothRD}) {
        EXPECT_TRUE(smooth->isChecked()) << smooth->text().toStdString();
    }
    EXPECT_EQ(w().SelectedRN, 0);
    // An empty table has no current cell, which the grid reports as -1 for both row and column; 0
    // would mean the first one.
    EXPECT_EQ(w().StringGrid1->rowCount(), 0);
    EXPECT_EQ(w().StringGrid1->selectedRow(), -1);
    EXPECT_EQ(w().StringGrid1->selectedColumn(), -1);
    // Headers are compared character by character, with their leading spaces, their spelling and
    // the carriage return between the two lines, so tidying a caption breaks this test.
    EXPECT_EQ(w().StringGrid1->columnHeader(0), " Excution\r   TIME");
    EXPECT_EQ(w().StringGrid1->columnHeader(9), "  WHITE\rMix Ratio");
    EXPECT_EQ(w().StringGrid1->columnHeader(10), "");
    // Both timers have their interval set but stand still until something starts them. The 5000 ms
    // here is the period that the status line tests below count out.
    EXPECT_FALSE(w().InfoTimer.isEnabled());
    EXPECT_EQ(w().InfoTimer.interval(), 5000);
    EXPECT_FALSE(w().PlayTimer.isEnabled());
    EXPECT_EQ(w().PlayTimer.interval(), 1000);
    EXPECT_EQ(w().PreviewColorRECT->fill(), QColor(Qt::white));
    EXPECT_EQ(w().PreviewWhiteRECT->fill(), QColor(Qt::white));
    // The picked colour lives in globals outside the window. It has to start as the same white
    // that the level fields and the preview show, or a click in the picker before a pointer move
    // would alter the fields.
    EXPECT_EQ(PickedRed, 255);
    EXPECT_EQ(PickedGreen, 255);
    EXPECT_EQ(PickedBlue, 255);
    EXPECT_EQ(w().SlotSpin->maximum(), 6);
    EXPECT_EQ(w().RepeatSpin->maximum(), 65000);
    EXPECT_EQ(w().DurationEdit->lengthLimit(), 5);
    EXPECT_EQ(w().RedLabel->lengthLimit(), 3);
    EXPECT_EQ(w().WhiteLabel->lengthLimit(), 0);
    EXPECT_TRUE(w().WhiteLabel->isReadOnly());
}

// The pictures are drawn on a thread of their own while the controls are made;
// each lands where it belongs, as the GUI thread would draw it.
TEST_F(WindowTest, ShowsEachPictureAndIconAsDrawn) {
    // Waiting for the result here means that the drawing on the other thread has finished before a
    // picture is compared.
    const artwork::Pictures aside = artwork::picturesAside().get();
    // Each row holds one picture three times: taken back from the control, drawn on the other
    // thread, and drawn here as the reference. Icons are asked for at 16 x 16 with a ratio of 2.0,
    // which gives 32 x 32 real pixels, so the full drawing is compared and not a reduced one.
    const struct {
        const char* name;
        QImage shown;
        QImage drawnAside;
        QImage drawnHere;
    } cases[] = {
        {"Image1", w().Image1->picture().toImage(), aside.logo, artwork::logo()},
        {"PlayImg1", w().PlayImg1->picture().toImage(), aside.play, artwork::playPicture()},
        {"PlayImg2", w().PlayImg2->picture().toImage(), aside.playing, artwork::playingPicture()},
        {"StopImg", w().StopImg->picture().toImage(), aside.stop, artwork::stopPicture()},
        {"Image3", w().Image3->picture().toImage(), aside.picker, artwork::pickerPicture()},
        {"AddBtn", w().AddBtn->icon().pixmap(QSize(16, 16), 2.0).toImage(), aside.addRecord,
         artwork::addRecordIcon()},
        {"InsertBtn", w().InsertBtn->icon().pixmap(QSize(16, 16), 2.0).toImage(), aside.insertCells,
         artwork::insertCellsIcon()},
        {"DelBtn", w().DelBtn->icon().pixmap(QSize(16, 16), 2.0).toImage(), aside.deleteRecord,
         artwork::deleteRecordIcon()},
        {"SvBtn", w().SvBtn->icon().pixmap(QSize(16, 16), 2.0).toImage(), aside.refresh,
         artwork::refreshIcon()},
        {"MoveUpBtn", w().MoveUpBtn->icon().pixmap(QSize(16, 16), 2.0).toImage(), aside.upArrow,
         artwork::upArrowIcon()},
        {"MoveDownBtn", w().MoveDownBtn->icon().pixmap(QSize(16, 16), 2.0).toImage(),
         aside.downArrow, artwork::downArrowIcon()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Two null images count as equal, so without this check a drawing that failed on both
        // threads would pass.
        ASSERT_FALSE(c.drawnHere.isNull());
        EXPECT_TRUE(c.drawnAside == c.drawnHere);
        // Shown at the size it was drawn at, the pixels are the drawing's.
        QImage shown = c.shown.convertToFormat(c.drawnHere.format());
        // Image equality takes the pixel format into account, hence the conversion above. The trip
        // through a pixmap can change format and ratio, and with both brought in line a difference
        // that remains lies in the pixels.
        shown.setDevicePixelRatio(c.drawnHere.devicePixelRatio());
        EXPECT_TRUE(shown == c.drawnHere);
    }
}

TEST_F(WindowTest, HiddenControlsStayHiddenWhenShown) {
    // isVisible() is false for every child of a window that is not shown, so the window must be up
    // before these checks mean anything. PlayImg1 being visible at the end proves that it was.
    showWindow();
    EXPECT_FALSE(w().TabPage->isVisible());
    EXPECT_FALSE(w().PlayImg2->isVisible());
    EXPECT_FALSE(w().TxtToGridBtn->isVisible());
    EXPECT_TRUE(w().PlayImg1->isVisible());
}

TEST_F(WindowTest, TabVisitsTheFieldsInOrderAndWrapsAround) {
    showWindow();
    // Qt gives the keyboard focus to widgets of the active window, so without this the wait for
    // the focus below would run out.
    QApplication::setActiveWindow(&w());
    // The walk starts in NameOfEffectEdit, which stands last here: the first Tab must wrap around
    // to SlotSpin, and the eighth must come back to the start.
    const std::vector<QWidget*> order = {w().SlotSpin,     w().RepeatSpin,      w().FileNameEdit,
                                         w().DurationEdit, w().RedLabel,        w().GreenLabel,
                                         w().BlueLabel,    w().NameOfEffectEdit};
    // The second round repeats the walk with the tab page visible, because its tab bar and scroll
    // buttons could then slip into the Tab order.
    for (bool logsShown : {false, true}) {
        SCOPED_TRACE(logsShown ? "Logs shown" : "Logs hidden");
        w().TabPage->setVisible(logsShown);
        if (logsShown) {
            // At the start width the tab does not fit and the bar shows its scroll buttons.
            const QList<QToolButton*> scrollButtons = w().TabPage->findChildren<QToolButton*>();
            // This guards the second round's premise: if the scroll buttons were not visible, the
            // walk would pass without having had them in its way.
            ASSERT_TRUE(std::any_of(scrollButtons.begin(), scrollButtons.end(),
                                    [](QToolButton* b) { return b->isVisible(); }));
        }
        w().NameOfEffectEdit->setFocus();
        // The focus may arrive after some events have run, so the test waits for it; a key pressed
        // too early would go to another widget.
        ASSERT_TRUE(QTest::qWaitFor([&] { return w().NameOfEffectEdit->hasFocus(); }));
        for (QWidget* expected : order) {
            // The key goes to whichever widget has the focus, not to the one expected before, so
            // after a wrong stop the walk goes on from where the focus really is.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget* focused = QApplication::focusWidget();
            // A spin box gives the focus to its inner line edit.
            while (focused && focused != expected && focused->parentWidget() == expected) {
                // Climbs when the direct parent is the expected control and stops there: the line
                // edit inside SlotSpin becomes SlotSpin. A focus that sits elsewhere is left as it
                // is, so the message names the real widget.
                focused = focused->parentWidget();
            }
            EXPECT_EQ(focused, expected)
                << expected->objectName().toStdString() << " wanted, "
                << (focused ? focused->objectName().toStdString() : "nothing") << " focused";
        }
    }
}

TEST_F(WindowTest, OnlyTheTypingFieldsAreTabStops) {
    const QList<QWidget*> noTabStops = {w().NewBtn,     w().LoadBtn,         w().SaveBtn,
                                        w().SaveAsbtn,  w().ExitBtn,         w().U1,
                                        w().D6,         w().AddBtn,          w().MoveDownBtn,
                                        w().RedRD1,     w().WhiteRD2,        w().SmoothRD,
                                        w().EdgeRD,     w().StringGrid1,     w().TxtMemo,
                                        w().WhiteLabel, w().RGBPercentLabel, w().WhitePercentLabel,
                                        w().PlayImg1,   w().Image1};
    for (QWidget* widget : noTabStops) {
        // Tests the Tab bit alone: a control that takes the focus by a click still passes, while
        // Qt::StrongFocus fails because it contains that bit.
        EXPECT_FALSE(widget->focusPolicy() & Qt::TabFocus) << widget->metaObject()->className();
    }
    // The log view never takes the focus at all, so nobody can type into it.
    EXPECT_EQ(w().TxtMemo->focusPolicy(), Qt::NoFocus);
    // WhiteLabel is held to the stricter rule as well: it is read-only, so neither Tab nor a click
    // may put the cursor in it.
    EXPECT_EQ(w().WhiteLabel->focusPolicy(), Qt::NoFocus);
}

TEST_F(WindowTest, LogViewTakesNoFocusWhenClicked) {
    showWindow();
    w().TabPage->show();
    w().DurationEdit->setFocus();
    // A scrolling text view receives its mouse events on its viewport, so the click is aimed
    // there. The focus was put in DurationEdit before, so that the click would have something to
    // take it from.
    QTest::mouseClick(w().TxtMemo->viewport(), Qt::LeftButton);
    EXPECT_FALSE(w().TxtMemo->hasFocus());
}

// ---- Status line ----

TEST_F(WindowTest, StatusMessagesClearFiveSecondsAfterTheFirstOfASeries) {
    // The first message starts the period, and a later one replaces the text without starting it
    // again. Here "first" comes at 0 ms and "second" at 4000; the text still stands at 4999 and is
    // cleared at 5000, when "second" has been up for just 1000 ms.
    w().showStatusMessage("first");
    clock.advance(4000);
    w().showStatusMessage("second");
    clock.advance(999);
    EXPECT_EQ(w().StatusLabel->text(), "second");
    EXPECT_TRUE(w().InfoTimer.isEnabled());
    clock.advance(1);
    EXPECT_EQ(w().StatusLabel->text(), "");
    // The timer has to stop itself after clearing. If it kept running, the next message would get
    // whatever was left of the current period instead of its full five seconds.
    EXPECT_FALSE(w().InfoTimer.isEnabled());
    // The next message starts a new period of its own.
    w().showStatusMessage("third");
    // "third" appears at 5000 ms on the test's clock, so it must still stand at 9999 and be gone
    // at 10000.
    clock.advance(4999);
    EXPECT_EQ(w().StatusLabel->text(), "third");
    clock.advance(1);
    EXPECT_EQ(w().StatusLabel->text(), "");
}

TEST_F(WindowTest, LogoClickShowsTheVersionForFiveSeconds) {
    showWindow();
    // The click is a real mouse event on the picture, so this covers the connection from the logo
    // to the status line as well as the text and its timing.
    QTest::mouseClick(w().Image1, Qt::LeftButton);
    EXPECT_EQ(w().StatusLabel->text(), "ver 20190620a");
    clock.advance(4999);
    EXPECT_EQ(w().StatusLabel->text(), "ver 20190620a");
    clock.advance(1);
    EXPECT_EQ(w().StatusLabel->text(), "");
}

TEST_F(WindowTest, DoubleClickOnTheStatusBarTogglesTheLogsKeepingLinesAddedWhileHidden) {
    showWindow();
    // Two rows are needed because row numbers start at 0 and the test selects row 1 further down.
    setRows({{"100", "1", "", "2", "", "3", "", "2700", "", "4"},
             {"200", "1", "", "2", "", "3", "", "2700", "", "4"}});
    QTest::mouseDClick(w().StatusBar1, Qt::LeftButton);
    EXPECT_TRUE(w().TabPage->isVisible());
    // The label covers much of the status bar and gets the mouse events there itself, so a double
    // click on it has to toggle the logs just as one on the bare bar does.
    QTest::mouseDClick(w().StatusLabel, Qt::LeftButton);
    EXPECT_FALSE(w().TabPage->isVisible());

    // The logs are hidden at this point, so the line that the selection writes must be kept until
    // they are opened again.
    w().StringGrid1->selectRow(1);
    QTest::mouseDClick(w().StatusLabel, Qt::LeftButton);
    EXPECT_TRUE(w().TabPage->isVisible());
    // The whole log is compared, so this also shows that filling the table and toggling the logs
    // added no lines of their own.
    EXPECT_EQ(logLines(), QStringList{"1->1"});
}

TEST_F(WindowTest, ResizingGrowsTheTableAndTheLogsOnly) {
    showWindow();
    // These two are noted before the resize, so the test compares them with what they were and
    // does not depend on fixed numbers.
    const QRect mainPanel = w().MainPanel->geometry();
    const QRect logo = w().Image1->geometry();
    // The window grows by 146 in width, from 754 to 900, and by 67 in height, from 633 to 700.
    // Panel5 takes both and gets 900 x 298, the status bar moves down to 678, and the tab page
    // widens from 34 to 180 but keeps its height of 240.
    w().resize(900, 700);
    QApplication::processEvents();
    EXPECT_EQ(w().Panel5->geometry(), QRect(0, 380, 900, 298));
    EXPECT_EQ(w().StringGrid1->size(), QSize(900, 298));
    EXPECT_EQ(w().StatusBar1->geometry(), QRect(0, 678, 900, 22));
    EXPECT_EQ(w().TabPage->geometry(), QRect(708, 133, 180, 240));
    EXPECT_EQ(w().Rectangle1->geometry(), QRect(0, 0, 900, 380));
    EXPECT_EQ(w().MainPanel->geometry(), mainPanel);
    EXPECT_EQ(w().Image1->geometry(), logo);
}

TEST_F(WindowTest, EveryControlHasANameAScreenReaderCanSay) {
    // Counts the controls that were really examined, so that a search that finds nothing cannot
    // pass as success.
    int checked = 0;
    for (QWidget* widget : w().findChildren<QWidget*>()) {
        // Labels and panels are left out, as nothing is operated there. Picture boxes count,
        // because several of them are clicked like buttons.
        const bool control =
            qobject_cast<QAbstractButton*>(widget) || qobject_cast<QLineEdit*>(widget) ||
            qobject_cast<QAbstractSpinBox*>(widget) || qobject_cast<QAbstractItemView*>(widget) ||
            qobject_cast<toolkit::PictureBox*>(widget);
        // Spin boxes and tables are named as a whole; their inner parts are theirs.
        QWidget* parent = widget->parentWidget();
        // The search goes through all levels, so it also meets the line edit inside a spin box and
        // the parts of a table. A look at the direct parent is enough to leave these out. The
        // scroll buttons of the tab bar are not left out and need a name too.
        if (!control || qobject_cast<QAbstractSpinBox*>(parent) ||
            qobject_cast<QAbstractItemView*>(parent)) {
            continue;
        }
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
        // Must stop the test here, because the next line uses the pointer.
        ASSERT_NE(accessible, nullptr);
        EXPECT_FALSE(accessible->text(QAccessible::Name).isEmpty())
            << widget->metaObject()->className() << " " << widget->objectName().toStdString();
        ++checked;
    }
    EXPECT_GT(checked, 50);
    EXPECT_EQ(w().PreviewColorRECT->accessibleName(), "Colour preview");
}

TEST(WindowPlacementTest, CentredWhereItFitsElseFromTheAreasEdge) {
    // Each direction is worked out by itself as the area's start plus half of the spare room,
    // rounded down, and with no spare room it is the start. Beside a panel, x is 48 + (1000 - 754)
    // / 2 = 171 and y is 30 + (700 - 633) / 2 = 63. In the last row the spare room is 0, so the
    // corner is the area's own.
    const struct {
        const char* name;
        QRect area;
        QSize size;
        QPoint topLeft;
    } cases[] = {
        {"fits", {0, 0, 1024, 768}, {754, 633}, {135, 67}},
        {"fits beside a panel", {48, 30, 1000, 700}, {754, 633}, {171, 63}},
        {"too tall", {0, 0, 910, 512}, {754, 633}, {78, 0}},
        {"too tall below a top panel", {0, 32, 910, 480}, {754, 633}, {78, 32}},
        {"too wide and too tall", {-1366, 0, 500, 400}, {754, 633}, {-1366, 0}},
        {"just fits", {10, 10, 754, 633}, {754, 633}, {10, 10}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TRGB::fittedTopLeft(c.area, c.size), c.topLeft);
    }
}

// The offscreen screen is 800 x 600 unless CTest gives another size and scale
// (1366 x 768 at 150 %): a window taller than the screen still opens with its
// title bar and its top row of buttons on it.
TEST_F(WindowTest, OpensWithItsWholeTopRowOnTheScreen) {
    w().showCentred();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w()));
    // The available area leaves out desktop panels, and the frame geometry includes the title bar,
    // so it is the title bar that must start inside the area.
    const QRect area = w().screen()->availableGeometry();
    const QRect frame = w().frameGeometry();
    // Just the corner is tested: at 633 the window is higher than an 800 x 600 screen, so its
    // whole frame could not lie inside.
    EXPECT_TRUE(area.contains(frame.topLeft())) << "window at " << frame.x() << "," << frame.y();
    // Centred across where it is narrower than the screen; the window is placed
    // before the frame around it is known.
    if (frame.width() <= area.width()) {
        // Centring counts the window without its frame, so the frame's centre may be off by up to
        // half of what the frame adds in width. The extra 1 allows for the rounding of
        // whole-number centres.
        EXPECT_LE(std::abs(frame.center().x() - area.center().x()),
                  (frame.width() - w().width()) / 2 + 1);
    }
    for (QPushButton* button : {w().NewBtn, w().LoadBtn, w().SaveBtn, w().SaveAsbtn, w().ExitBtn}) {
        // Button positions are relative to their parent, so the corner is mapped to the screen
        // first. The whole rectangle has to lie inside the area, not just a part of it.
        const QRect onScreen(button->mapToGlobal(QPoint(0, 0)), button->size());
        EXPECT_TRUE(area.contains(onScreen))
            << button->text().toStdString() << " at " << onScreen.x() << "," << onScreen.y() << " "
            << onScreen.width() << "x" << onScreen.height() << " outside " << area.width() << "x"
            << area.height();
    }
}
