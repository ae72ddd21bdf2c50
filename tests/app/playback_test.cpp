// Playback on a hand-moved clock: each row stays selected for its duration.

#include <map>

#include <QLabel>
#include <QPaintEvent>
#include <QScrollBar>

#include "window_fixture.h"

namespace {

WindowTest::Row step(const char* duration, const char* red = "1") {
    return {duration, red, "SMOOTH", "2", "SMOOTH", "3", "SMOOTH", "2700", "SMOOTH", "4", ""};
}

}  // namespace

class PlaybackTest : public WindowTest {
protected:
    void SetUp() override { showWindow(); }

    void play() { QTest::mouseClick(w().PlayImg1, Qt::LeftButton); }
    void stop() { QTest::mouseClick(w().StopImg, Qt::LeftButton); }
    int row() { return w().StringGrid1->selectedRow(); }
    QString status() { return w().StatusLabel->text(); }
    bool playing() { return w().PlayTimer.isEnabled(); }
};

TEST_F(PlaybackTest, AnEmptyTableHasNothingToPlay) {
    play();
    EXPECT_EQ(status(), "No Record to Play");
    EXPECT_FALSE(playing());
    EXPECT_TRUE(w().PlayImg2->isHidden());
    clock.advance(5000);
    EXPECT_EQ(status(), "");
}

TEST_F(PlaybackTest, OneRowPlaysForItsDurationThenDone) {
    setRows({step("500")});
    play();
    EXPECT_EQ(row(), 0);
    EXPECT_EQ(status(), "Playing..1");
    EXPECT_TRUE(w().PlayImg2->isVisible());
    EXPECT_FALSE(w().InfoTimer.isEnabled());  // progress is no status message
    clock.advance(499);
    EXPECT_TRUE(playing());
    clock.advance(1);
    EXPECT_EQ(status(), "Done:1");
    EXPECT_FALSE(playing());
    EXPECT_TRUE(w().PlayImg2->isHidden());
    clock.advance(5000);
    EXPECT_EQ(status(), "");
}

TEST_F(PlaybackTest, StepsFollowTheirDurationsAndZeroHoldsUntilStop) {
    setRows({step("200"), step("0"), step("300")});
    play();
    clock.advance(199);
    EXPECT_EQ(row(), 0);
    clock.advance(1);
    EXPECT_EQ(row(), 1);
    EXPECT_EQ(status(), "Playing..2");
    clock.advance(60000);
    EXPECT_EQ(row(), 1);
    EXPECT_TRUE(playing());
    EXPECT_TRUE(w().PlayImg2->isVisible());
    stop();
    EXPECT_FALSE(playing());
    EXPECT_TRUE(w().PlayImg2->isHidden());
    EXPECT_EQ(status(), "Playing..2");
}

TEST_F(PlaybackTest, ADurationThatIsNoNumberPlaysOneSecond) {
    setRows({step("abc"), step("")});
    play();
    clock.advance(999);
    EXPECT_EQ(row(), 0);
    clock.advance(1);
    EXPECT_EQ(row(), 1);
    // An empty duration is not loaded but still plays its second.
    clock.advance(999);
    EXPECT_TRUE(playing());
    clock.advance(1);
    EXPECT_EQ(status(), "Done:2");
}

TEST_F(PlaybackTest, PlayDoesNotReloadAnAlreadySelectedFirstRow) {
    setRows({step("100", "10"), step("100", "20")});
    w().StringGrid1->selectRow(0);
    w().RedLabel->setValueText("99");
    play();
    EXPECT_EQ(w().RedLabel->text(), "99");
    EXPECT_EQ(w().PreviewColorRECT->fill(), QColor(99, 2, 3));
    clock.advance(100);
    EXPECT_EQ(w().RedLabel->text(), "20");
}

TEST_F(PlaybackTest, SelectingAnotherRowWhilePlayingContinuesAfterIt) {
    setRows({step("100"), step("100"), step("100"), step("100"), step("100"), step("100")});
    play();
    clock.advance(100);
    ASSERT_EQ(row(), 1);
    toolkit::StepGrid* grid = w().StringGrid1;
    const QPoint third = grid->visualRect(grid->gridModel()->index(3, 0)).center();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, third);
    clock.advance(100);
    EXPECT_EQ(row(), 4);
    EXPECT_EQ(status(), "Playing..5");
    clock.advance(100);
    EXPECT_EQ(status(), "Playing..6");
    clock.advance(100);
    EXPECT_EQ(status(), "Done:6");
}

TEST_F(PlaybackTest, StopThenPlayStartsAgainAtTheFirstRow) {
    setRows({step("100"), step("100"), step("100")});
    play();
    clock.advance(200);
    ASSERT_EQ(row(), 2);
    stop();
    play();
    EXPECT_EQ(row(), 0);
    EXPECT_EQ(status(), "Playing..1");
    clock.advance(100);
    EXPECT_EQ(row(), 1);
}

TEST_F(PlaybackTest, RowsDeletedWhilePlayingEndItAtTheNextTick) {
    setRows({step("100"), step("100"), step("100")});
    play();
    clock.advance(200);
    ASSERT_EQ(row(), 2);
    QTest::mouseClick(w().DelBtn, Qt::LeftButton);
    clock.advance(100);
    EXPECT_EQ(status(), "Done:3");
    EXPECT_FALSE(playing());
}

TEST_F(PlaybackTest, AFailingLoadInATickKeepsTheTimerOnThePreviousInterval) {
    setRows({step("100"), step("250", ""), step("100")});
    play();
    clock.advance(100);
    EXPECT_EQ(errors.messages, QStringList{"'' is not a valid integer value."});
    EXPECT_EQ(row(), 1);
    EXPECT_EQ(status(), "Playing..1");
    EXPECT_EQ(w().PlayTimer.interval(), 100);
    clock.advance(100);
    EXPECT_EQ(row(), 2);
    EXPECT_EQ(status(), "Playing..3");
}

TEST_F(PlaybackTest, AFailingLoadInPlayLeavesTheTimerOff) {
    setRows({step("100", ""), step("100")});
    play();
    EXPECT_EQ(errors.messages, QStringList{"'' is not a valid integer value."});
    EXPECT_TRUE(w().PlayImg2->isVisible());
    EXPECT_FALSE(playing());
    EXPECT_EQ(status(), "");
    stop();
    EXPECT_TRUE(w().PlayImg2->isHidden());
    // Row 0 is selected already now: nothing is loaded and the timer starts.
    play();
    EXPECT_TRUE(playing());
    EXPECT_EQ(status(), "Playing..1");
    EXPECT_EQ(errors.messages.size(), 1);
}

TEST_F(PlaybackTest, TheViewJumpsWhenTheSelectionReachesTheBottomRowShown) {
    std::vector<Row> rows(60, step("10"));
    setRows(rows);
    toolkit::StepGrid* grid = w().StringGrid1;
    play();
    EXPECT_EQ(grid->topRow(), 0);
    int jumps = 0;
    for (int i = 1; i < 60; ++i) {
        const int top = grid->topRow();
        const int bottom = grid->bottomRow();
        clock.advance(10);
        ASSERT_EQ(row(), i);
        if (i >= bottom) {
            ++jumps;
            // The row becomes the top row, as far as the rows below it allow.
            const int most = grid->verticalScrollBar()->maximum();
            EXPECT_EQ(grid->verticalScrollBar()->value(), std::min(i, most));
            EXPECT_EQ(i <= most ? grid->topRow() : grid->bottomRow(), i <= most ? i : 59);
        } else {
            EXPECT_EQ(grid->topRow(), top);
        }
    }
    EXPECT_GE(jumps, 3);
}

TEST_F(PlaybackTest, ClicksOnThePlayingPictureDoNothing) {
    setRows({step("100"), step("100")});
    play();
    clock.advance(100);
    // A click where the play picture is meets the picture of the running playback.
    const QPoint at = w().PlayImg1->geometry().center();
    QWidget* top = w().Panel2->childAt(at);
    ASSERT_EQ(top, w().PlayImg2);
    QTest::mouseClick(top, Qt::LeftButton);
    EXPECT_EQ(row(), 1);
    EXPECT_EQ(status(), "Playing..2");
}

struct StallCase {
    const char* name;
    int stallAt;  // ms after Play, inside row 0's 300 ms
    int stallMs;  // the program stopped this long
    int row1At;   // when row 1 is shown
    int row2At;   // and when row 2 follows it
};

// A stop of the program longer than what is left of a step: the step shown
// after it runs its full duration; a shorter lateness keeps the schedule.
TEST_F(PlaybackTest, AfterAStallEveryStepIsShownForItsDuration) {
    const StallCase cases[] = {
        {"stopped 400 ms", 250, 400, 650, 950},
        {"late by less than a step", 290, 60, 350, 600},
    };
    for (const StallCase& c : cases) {
        SCOPED_TRACE(c.name);
        setRows({step("300", "10"), step("300", "11"), step("300", "12"), step("300", "13")});
        stop();
        const long long start = clock.now();
        play();
        clock.advance(c.stallAt);
        clock.stall(c.stallMs);
        clock.advance(0);
        ASSERT_EQ(clock.now() - start, c.stallAt + c.stallMs);
        EXPECT_EQ(row(), 1);
        EXPECT_EQ(w().PreviewColorRECT->fill(), QColor(11, 2, 3));
        clock.advance(int(c.row2At - (clock.now() - start)) - 1);
        EXPECT_EQ(row(), 1);
        clock.advance(1);
        EXPECT_EQ(row(), 2);
        EXPECT_EQ(status(), "Playing..3");
    }
}

namespace {

// How often each widget was painted while it was installed.
class PaintCounter : public QObject {
public:
    PaintCounter() { qApp->installEventFilter(this); }
    ~PaintCounter() override { qApp->removeEventFilter(this); }
    int operator[](const QObject* widget) const {
        const auto found = m_paints.find(widget);
        return found == m_paints.end() ? 0 : found->second;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++m_paints[watched];
        }
        return false;
    }

private:
    std::map<const QObject*, int> m_paints;
};

}  // namespace

// A step repaints the fields, swatches and the status line, which changed; the
// fields and the status line paint their own backgrounds, so nothing beneath
// them is repainted with them. (The steps keep their transition kinds: a radio
// button that changes repaints the panel beneath it.)
TEST_F(PlaybackTest, AStepRepaintsWhatChangedAndNothingBeneathIt) {
    setRows({{"100", "1", "SMOOTH", "2", "SMOOTH", "3", "SMOOTH", "2700", "SMOOTH", "4", ""},
             {"200", "11", "SMOOTH", "12", "SMOOTH", "13", "SMOOTH", "3000", "SMOOTH", "40", ""}});
    play();
    QApplication::processEvents();
    // What Play changed is painted, at the latest at the end of its frame.
    clock.advance(50);
    QApplication::processEvents();
    PaintCounter paints;
    clock.advance(50);
    ASSERT_EQ(row(), 1);
    QApplication::processEvents();
    for (QWidget* changed : std::initializer_list<QWidget*>{
             w().DurationEdit, w().RedLabel, w().GreenLabel, w().BlueLabel, w().WhiteLabel,
             w().RGBPercentLabel, w().WhitePercentLabel, w().PreviewColorRECT, w().PreviewWhiteRECT,
             w().StatusLabel}) {
        SCOPED_TRACE(changed->objectName().toStdString());
        EXPECT_EQ(paints[changed], 1);
    }
    for (QWidget* beneath :
         std::initializer_list<QWidget*>{&w(), w().MainPanel, w().RedRECT, w().GreenRECT,
                                         w().BlueRECT, w().StatusBar1, w().Label3, w().Label9}) {
        SCOPED_TRACE(beneath->objectName().toStdString());
        EXPECT_EQ(paints[beneath], 0);
    }
}

// The "Error" box of a tick whose row fails stays open while playback goes on
// behind it with the previous row's interval.
TEST_F(PlaybackTest, PlaybackGoesOnBehindATicksOwnErrorBox) {
    setRows({step("100"), step("100", ""), step("100"), step("100")});
    QStringList behindTheBox;
    errors.whileShown = [&] {
        clock.advance(250);
        behindTheBox << QString::number(row()) << status();
    };
    play();
    clock.advance(100);
    EXPECT_EQ(errors.messages, QStringList{"'' is not a valid integer value."});
    EXPECT_EQ(behindTheBox, (QStringList{"3", "Playing..4"}));
    EXPECT_EQ(clock.now(), 350);
    clock.advance(49);
    EXPECT_TRUE(playing());
    clock.advance(1);
    EXPECT_EQ(status(), "Done:4");
}
