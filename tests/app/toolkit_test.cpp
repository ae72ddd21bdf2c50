#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

#ifdef __linux__
#include <sched.h>
#endif

#include <gtest/gtest.h>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QString>
#include <QStringList>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include "test_support.h"
#include "toolkit/guard.h"
#include "toolkit/interval_timer.h"
#include "toolkit/log_view.h"
#include "toolkit/processors.h"
#include "toolkit/prompts.h"
#include "toolkit/radio_pair.h"
#include "toolkit/static_text_label.h"
#include "toolkit/text_cache.h"
#include "toolkit/value_field.h"
#include "toolkit/widgets.h"

namespace {

using toolkit::AppError;

// ---- errorBoxText ----

struct BoxTextCase {
    const char* message;
    const char* shown;
};

TEST(ToolkitErrorBoxTest, AddsFullStopOnlyAfterCharactersAboveIt) {
    const BoxTextCase cases[] = {
        {"File does not exist.", "File does not exist."},
        {"Row index, 2, out of bounds", "Row index, 2, out of bounds."},
        {"'' is not a valid integer value", "'' is not a valid integer value."},
        {"Range 1-", "Range 1-"},  // '-' is 45, just below '.'
        {"Ends with a dot.", "Ends with a dot."},
        {"", ""},
        {"Folder /", "Folder /."},  // '/' is 47, just above '.'
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(toolkit::errorBoxText(QString::fromUtf8(c.message)), QString::fromUtf8(c.shown));
    }
}

// ---- runGuarded ----

struct GuardCase {
    const char* name;
    std::function<void()> fail;
    const char* shown;
};

TEST(ToolkitGuardTest, ReportsAThrowOnceAndKeepsWhatRanBefore) {
    const GuardCase cases[] = {
        {"AppError", [] { throw AppError("Row index, 7, out of bounds"); },
         "Row index, 7, out of bounds."},
        {"std::exception", [] { throw std::runtime_error("Disk full"); }, "Disk full."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ErrorRecorder errors;
        int stepsDone = 0;
        const bool finished = toolkit::runGuarded([&] {
            ++stepsDone;
            c.fail();
            ++stepsDone;
        });
        EXPECT_FALSE(finished);
        EXPECT_EQ(stepsDone, 1);
        EXPECT_EQ(errors.messages, QStringList{QString::fromUtf8(c.shown)});
    }
}

TEST(ToolkitGuardTest, HandlerThatSucceedsReportsNothing) {
    ErrorRecorder errors;
    int runs = 0;
    EXPECT_TRUE(toolkit::runGuarded([&] { ++runs; }));
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(errors.messages.isEmpty());
}

// ---- ValueField ----

class ValueFieldTest : public ::testing::Test {
protected:
    ValueFieldTest() {
        auto* layout = new QVBoxLayout(&host);
        field = new toolkit::ValueField(&host);
        other = new QLineEdit(&host);
        layout->addWidget(field);
        layout->addWidget(other);
        field->setAllowedCharacters(QStringLiteral("0123456789"));
        field->setLengthLimit(3);
        field->setChangeReaction([this] { seenByChange << field->text(); });
    }

    // Closing the window takes the focus away, which would commit typed text
    // into reactions whose captures are gone by then.
    ~ValueFieldTest() override {
        field->setChangeReaction({});
        field->setKeyReaction({});
    }

    // Shows the field in an active window with the keyboard focus on it.
    void showFocused() {
        host.show();
        host.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
        field->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([this] { return field->hasFocus(); }));
    }

    QStringList seenByChange;  // the text at each run of the change reaction
    QWidget host;
    toolkit::ValueField* field;
    QLineEdit* other;
};

struct SetTextCase {
    const char* before;
    const char* set;
    const char* after;
    bool reacts;
};

TEST_F(ValueFieldTest, SetValueTextConformsAndReactsOnlyToADifference) {
    const SetTextCase cases[] = {
        {"", "12a3", "123", true},    {"", "-5", "5", true},         {"", "2555", "255", true},
        {"255", "255", "255", false}, {"255", "2a55", "255", false}, {"7", "abc", "", true},
        {"", "abc", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("'%1' onto '%2'").arg(c.set, c.before).toStdString());
        field->setValueText(QString::fromUtf8(c.before));
        seenByChange.clear();
        field->setValueText(QString::fromUtf8(c.set));
        EXPECT_EQ(field->text(), QString::fromUtf8(c.after));
        // The reaction has run before the call returned, and saw the new text.
        EXPECT_EQ(seenByChange, c.reacts ? QStringList{QString::fromUtf8(c.after)} : QStringList{});
    }
}

TEST_F(ValueFieldTest, ChangeReactionErrorPassesToTheCallerAndTheTextStays) {
    ErrorRecorder errors;
    field->setChangeReaction([] { throw AppError("Value rejected"); });
    EXPECT_THROW(field->setValueText(QStringLiteral("42")), AppError);
    EXPECT_EQ(field->text(), QStringLiteral("42"));
    EXPECT_TRUE(errors.messages.isEmpty());
}

TEST_F(ValueFieldTest, TypingReactsOnceOnEnter) {
    showFocused();
    QTest::keyClicks(field, QStringLiteral("42"));
    EXPECT_TRUE(seenByChange.isEmpty());
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(seenByChange, QStringList{QStringLiteral("42")});
    // Nothing typed since: neither a second Enter nor leaving the field reacts.
    QTest::keyClick(field, Qt::Key_Return);
    other->setFocus();
    EXPECT_FALSE(field->hasFocus());
    EXPECT_EQ(seenByChange.size(), 1);
}

TEST_F(ValueFieldTest, TypingReactsOnceOnFocusLoss) {
    showFocused();
    QTest::keyClicks(field, QStringLiteral("7"));
    EXPECT_TRUE(seenByChange.isEmpty());
    other->setFocus();
    ASSERT_FALSE(field->hasFocus());
    EXPECT_EQ(seenByChange, QStringList{QStringLiteral("7")});
}

TEST_F(ValueFieldTest, TypingKeepsAllowedCharactersWithinTheLimit) {
    showFocused();
    QTest::keyClicks(field, QStringLiteral("4x2 56"));
    EXPECT_EQ(field->text(), QStringLiteral("425"));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(seenByChange, QStringList{QStringLiteral("425")});
}

TEST_F(ValueFieldTest, TypingBackTheOriginalTextRunsNothing) {
    field->setValueText(QStringLiteral("25"));
    seenByChange.clear();
    showFocused();
    QTest::keyClick(field, Qt::Key_5);
    QTest::keyClick(field, Qt::Key_Backspace);
    ASSERT_EQ(field->text(), QStringLiteral("25"));
    QTest::keyClick(field, Qt::Key_Return);
    other->setFocus();
    EXPECT_TRUE(seenByChange.isEmpty());
}

TEST_F(ValueFieldTest, KeyReactionSeesTextBeforePressAndAfterRelease) {
    QStringList seenByKey;
    field->setKeyReaction([&] { seenByKey << field->text(); });
    showFocused();
    QTest::keyClicks(field, QStringLiteral("1a2"));
    // Press and release of "1", of the refused "a", then of "2".
    const QStringList expected = {"", "1", "1", "1", "1", "12"};
    EXPECT_EQ(seenByKey, expected);
    EXPECT_TRUE(seenByChange.isEmpty());
}

TEST_F(ValueFieldTest, NoLengthLimitKeepsLongTexts) {
    field->setLengthLimit(0);
    const QString longText(1000, QLatin1Char('7'));
    field->setValueText(longText);
    EXPECT_EQ(field->text(), longText);
    showFocused();
    field->end(false);
    QTest::keyClicks(field, QStringLiteral("89"));
    EXPECT_EQ(field->text(), longText + QStringLiteral("89"));
}

TEST_F(ValueFieldTest, TypingReactsToAnyChangeFromTheTextShownBefore) {
    const struct {
        const char* name;
        const char* start;  // given as a window gives its fields their start texts
        std::function<void(toolkit::ValueField*)> edit;
        QStringList reactions;
    } cases[] = {
        {"emptied",
         "255",
         [](toolkit::ValueField* f) {
             f->selectAll();
             QTest::keyClick(f, Qt::Key_Backspace);
         },
         {""}},
        {"shortened",
         "255",
         [](toolkit::ValueField* f) {
             f->end(false);
             QTest::keyClick(f, Qt::Key_Backspace);
         },
         {"25"}},
        {"typed over with the same",
         "255",
         [](toolkit::ValueField* f) {
             f->selectAll();
             QTest::keyClicks(f, QStringLiteral("255"));
         },
         {}},
        {"typed and taken back",
         "",
         [](toolkit::ValueField* f) {
             QTest::keyClick(f, Qt::Key_1);
             QTest::keyClick(f, Qt::Key_Backspace);
         },
         {}},
    };
    showFocused();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        field->setText(QString::fromUtf8(c.start));
        seenByChange.clear();
        c.edit(field);
        QTest::keyClick(field, Qt::Key_Return);
        EXPECT_EQ(seenByChange, c.reactions);
    }
}

TEST_F(ValueFieldTest, TabRunsTheKeyReactionBeforeTheFocusMoves) {
    const struct {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool otherTakesFocus;
        QList<bool> focusedAtKey;  // Shift is a press of its own, before Tab
    } cases[] = {
        {"Tab", Qt::Key_Tab, Qt::NoModifier, true, {true}},
        {"Shift+Tab", Qt::Key_Backtab, Qt::ShiftModifier, true, {true, true}},
        {"Tab with Shift held", Qt::Key_Tab, Qt::ShiftModifier, true, {true, true}},
        {"Tab with nowhere to go", Qt::Key_Tab, Qt::NoModifier, false, {true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        other->setFocusPolicy(c.otherTakesFocus ? Qt::StrongFocus : Qt::NoFocus);
        showFocused();
        QList<bool> focusedAtKey;
        field->setKeyReaction([&] { focusedAtKey << field->hasFocus(); });
        QTest::keyPress(field, c.key, c.modifiers);
        EXPECT_EQ(focusedAtKey, c.focusedAtKey);
        EXPECT_EQ(other->hasFocus(), c.otherTakesFocus);
        field->setKeyReaction({});
    }
}

TEST_F(ValueFieldTest, PastedTextIsFilteredFirstAndCutSecond) {
    const auto dropText = [](toolkit::ValueField* f) {
        QMimeData data;
        data.setText(QStringLiteral("1a2b3c"));
        const QPoint at = f->rect().center();
        // The drop goes to the widget that took the drag's entry.
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(f, &enter);
        QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(f, &drop);
    };
    const auto ctrlV = [](toolkit::ValueField* f) {
        QTest::keyClick(f, Qt::Key_V, Qt::ControlModifier);
    };
    const struct {
        const char* name;
        const char* before;
        std::function<void(toolkit::ValueField*)> paste;
        const char* after;
        bool byTheUser = true;  // only the user's edits wait for Enter
    } cases[] = {
        {"Ctrl+V", "", ctrlV, "123"},
        {"Shift+Insert", "", [](auto* f) { QTest::keyClick(f, Qt::Key_Insert, Qt::ShiftModifier); },
         "123"},
        {"the context menu's Paste", "", [](auto* f) { f->paste(); }, "123"},
        {"a drop", "", dropText, "123"},
        {"Ctrl+V after a digit", "9", ctrlV, "912"},
        {"Ctrl+V over the selected text", "255",
         [&](auto* f) {
             f->selectAll();
             ctrlV(f);
         },
         "123"},
        {"a digit typed before a full text", "255",
         [](auto* f) {
             f->home(false);
             QTest::keyClick(f, Qt::Key_7);
         },
         "255"},
        {"the line edit's own setter", "", [](auto* f) { f->setText(QStringLiteral("1a2b3c")); },
         "123", false},
    };
    QGuiApplication::clipboard()->setText(QStringLiteral("1a2b3c"));
    showFocused();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        field->setText(QString::fromUtf8(c.before));
        field->end(false);
        seenByChange.clear();
        c.paste(field);
        EXPECT_EQ(field->text(), QString::fromUtf8(c.after));
        QTest::keyClick(field, Qt::Key_Return);
        const bool reacts =
            c.byTheUser && QString::fromUtf8(c.before) != QString::fromUtf8(c.after);
        EXPECT_EQ(seenByChange, reacts ? QStringList{QString::fromUtf8(c.after)} : QStringList{});
    }
}

TEST_F(ValueFieldTest, OpeningTheContextMenuCommitsNothing) {
    showFocused();
    QTest::keyClicks(field, QStringLiteral("7"));
    const QPoint at = field->rect().center();
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, at, field->mapToGlobal(at));
    QApplication::sendEvent(field, &menuEvent);
    QWidget* menu = QApplication::activePopupWidget();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(seenByChange.isEmpty());
    menu->close();
    EXPECT_TRUE(seenByChange.isEmpty());
    // The typed text still waits for Enter or a real departure.
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(seenByChange, QStringList{QStringLiteral("7")});
}

// ---- RadioPair ----

class RadioPairTest : public ::testing::Test {
protected:
    RadioPairTest() {
        auto* layout = new QVBoxLayout(&host);
        first = new QRadioButton(QStringLiteral("First"), &host);
        second = new QRadioButton(QStringLiteral("Second"), &host);
        layout->addWidget(first);
        layout->addWidget(second);
        pair = std::make_unique<toolkit::RadioPair>(first, second);
        pair->setChangeReaction([this] { ++changes; });
        pair->setClickReactions([this] { ++firstClicks; }, [this] { ++secondClicks; });
    }

    void showHost() {
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    }

    int changes = 0;
    int firstClicks = 0;
    int secondClicks = 0;
    QWidget host;
    QRadioButton* first;
    QRadioButton* second;
    std::unique_ptr<toolkit::RadioPair> pair;
};

TEST_F(RadioPairTest, StartsWithTheFirstSelected) {
    EXPECT_TRUE(pair->isFirstSelected());
    EXPECT_TRUE(first->isChecked());
    EXPECT_FALSE(second->isChecked());
}

TEST_F(RadioPairTest, ProgramSelectionReactsForBothButtonsAndClicksNothing) {
    pair->selectSecond();
    EXPECT_FALSE(pair->isFirstSelected());
    EXPECT_TRUE(second->isChecked());
    EXPECT_EQ(changes, 2);
    pair->selectSecond();
    EXPECT_EQ(changes, 2);
    pair->selectFirst();
    EXPECT_TRUE(pair->isFirstSelected());
    EXPECT_EQ(changes, 4);
    EXPECT_EQ(firstClicks + secondClicks, 0);
}

TEST_F(RadioPairTest, UserClickOnTheOtherButtonSelectsItAndRunsBothReactions) {
    showHost();
    QTest::mouseClick(second, Qt::LeftButton);
    EXPECT_TRUE(second->isChecked());
    EXPECT_FALSE(first->isChecked());
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(secondClicks, 1);
    EXPECT_EQ(firstClicks, 0);
}

TEST_F(RadioPairTest, UserClickOnTheSelectedButtonRunsOnlyItsClickReaction) {
    showHost();
    QTest::mouseClick(first, Qt::LeftButton);
    first->click();
    EXPECT_TRUE(first->isChecked());
    EXPECT_EQ(firstClicks, 2);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(secondClicks, 0);
}

// ---- IntervalTimer ----

class IntervalTimerTest : public ::testing::Test {
protected:
    IntervalTimerTest() : timer(clock, 100) {
        timer.setTickHandler([this] { ticks.push_back(clock.now()); });
    }

    ManualClock clock;
    toolkit::IntervalTimer timer;
    std::vector<long long> ticks;  // the clock's time at each tick
};

TEST_F(IntervalTimerTest, TicksAtEveryPeriodEndOnceEnabled) {
    EXPECT_FALSE(timer.isEnabled());
    clock.advance(500);
    EXPECT_TRUE(ticks.empty());
    timer.setEnabled(true);
    clock.advance(350);
    EXPECT_EQ(ticks, (std::vector<long long>{600, 700, 800}));
}

TEST_F(IntervalTimerTest, ZeroIntervalPausesTicksWhileStayingEnabled) {
    timer.setEnabled(true);
    clock.advance(30);
    timer.setInterval(0);
    clock.advance(100000);
    EXPECT_TRUE(ticks.empty());
    EXPECT_TRUE(timer.isEnabled());
    EXPECT_EQ(timer.interval(), 0);
    timer.setInterval(50);
    clock.advance(120);
    EXPECT_EQ(ticks, (std::vector<long long>{100080, 100130}));
}

struct TimerChangeCase {
    const char* name;
    std::function<void(toolkit::IntervalTimer&)> change;
    std::vector<long long> ticks;
};

TEST(IntervalTimerPeriodTest, ChangesInTheMiddleOfAPeriod) {
    const TimerChangeCase cases[] = {
        {"same interval", [](auto& t) { t.setInterval(100); }, {100, 200}},
        {"other interval", [](auto& t) { t.setInterval(80); }, {140, 220}},
        {"enabled again", [](auto& t) { t.setEnabled(true); }, {100, 200}},
        {"disabled", [](auto& t) { t.setEnabled(false); }, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ManualClock ownClock;
        toolkit::IntervalTimer t(ownClock, 100);
        std::vector<long long> seen;
        t.setTickHandler([&] { seen.push_back(ownClock.now()); });
        t.setEnabled(true);
        ownClock.advance(60);
        c.change(t);
        ownClock.advance(170);
        EXPECT_EQ(seen, c.ticks);
    }
}

TEST_F(IntervalTimerTest, HandlerErrorIsReportedAndTicksGoOn) {
    ErrorRecorder errors;
    timer.setTickHandler([this] {
        ticks.push_back(clock.now());
        throw AppError("Tick failed");
    });
    timer.setEnabled(true);
    clock.advance(250);
    EXPECT_EQ(ticks, (std::vector<long long>{100, 200}));
    EXPECT_EQ(errors.messages, (QStringList{"Tick failed.", "Tick failed."}));
    EXPECT_TRUE(timer.isEnabled());
}

struct StallCase {
    const char* name;
    int stallAt;     // ms after enabling a 100 ms timer
    int stallMs;     // the program stopped this long
    bool inHandler;  // the first tick's handler stalls, not the event loop
    std::vector<long long> ticks;
};

// Lateness below a period keeps the schedule; a whole period or more starts
// the next period afresh from the late tick, with no burst after it.
TEST(IntervalTimerStallTest, ALateTickKeepsTheScheduleUnlessAWholePeriodLate) {
    const StallCase cases[] = {
        {"late by less than a period", 90, 60, false, {150, 200, 300, 400}},
        {"late by a period", 90, 110, false, {200, 300, 400}},
        {"stopped for four periods", 90, 400, false, {490}},
        {"handler runs past the next due time", 100, 150, true, {100, 350, 450}},
        {"handler slow within its period", 100, 60, true, {100, 200, 300, 400}},
    };
    for (const StallCase& c : cases) {
        SCOPED_TRACE(c.name);
        ManualClock clock;
        toolkit::IntervalTimer timer(clock, 100, Qt::PreciseTimer);
        std::vector<long long> ticks;
        timer.setTickHandler([&] {
            ticks.push_back(clock.now());
            if (c.inHandler && ticks.size() == 1) {
                clock.stall(c.stallMs);
            }
        });
        timer.setEnabled(true);
        if (c.inHandler) {
            clock.advance(450);
        } else {
            clock.advance(c.stallAt);
            clock.stall(c.stallMs);
            clock.advance(450 - c.stallAt - std::min(c.stallMs, 360));
        }
        EXPECT_EQ(ticks, c.ticks);
    }
}

// The next period is armed before the handler runs: a modal box inside the
// handler (its own error box too) keeps getting ticks from its event loop.
TEST_F(IntervalTimerTest, TicksComeBehindTheHandlersOwnModalBox) {
    ErrorRecorder errors;
    errors.whileShown = [this] {
        if (ticks.size() == 1) {
            clock.advance(350);  // the box stays open for 350 ms
        }
    };
    timer.setTickHandler([this] {
        ticks.push_back(clock.now());
        if (ticks.size() == 1) {
            throw AppError("Tick failed");
        }
    });
    timer.setEnabled(true);
    clock.advance(500);
    EXPECT_EQ(ticks, (std::vector<long long>{100, 200, 300, 400, 500}));
    EXPECT_EQ(errors.messages, QStringList{"Tick failed."});
}

// A handler that opens a box at every tick nests its ticks only so deep; the
// ticks beyond are skipped and the schedule goes on.
TEST_F(IntervalTimerTest, NestedTicksStopAtAFixedDepth) {
    int depth = 0;
    int deepest = 0;
    timer.setTickHandler([&] {
        ticks.push_back(clock.now());
        ++depth;
        deepest = std::max(deepest, depth);
        clock.advance(100);  // a box open for one period
        --depth;
    });
    timer.setEnabled(true);
    clock.advance(1000);
    EXPECT_EQ(deepest, toolkit::IntervalTimer::kMaxNestedTicks);
    EXPECT_TRUE(timer.isEnabled());
    EXPECT_GE(ticks.size(), 5u);
    EXPECT_TRUE(std::is_sorted(ticks.begin(), ticks.end()));
}

// Coarse timers of the test clock wake early, as Qt's may: a tick still waits
// for its due time.
TEST(IntervalTimerCoarseTest, NoTickBeforeItsDueTime) {
    ManualClock clock;
    toolkit::IntervalTimer timer(clock, 5000, Qt::CoarseTimer);
    std::vector<long long> ticks;
    timer.setTickHandler([&] { ticks.push_back(clock.now()); });
    timer.setEnabled(true);
    clock.advance(4999);
    EXPECT_TRUE(ticks.empty());
    clock.advance(1);
    EXPECT_EQ(ticks, std::vector<long long>{5000});
}

// The one test on real time: Qt's timer of 0 would fire continuously.
TEST(ToolkitQtTimerTest, ZeroIntervalGivesNoTicksUntilAPeriodIsSet) {
    int ticks = 0;
    toolkit::IntervalTimer timer(toolkit::qtTickSources(), 0, Qt::PreciseTimer);
    timer.setTickHandler([&] { ++ticks; });
    timer.setEnabled(true);
    QTest::qWait(100);
    EXPECT_EQ(ticks, 0);
    timer.setInterval(10);
    EXPECT_TRUE(QTest::qWaitFor([&] { return ticks > 0; }, 2000));
}

// ---- nameProgram ----

TEST(ToolkitProgramNameTest, NamesTheProgramWithoutADisplayNameForTheTitles) {
    const QString before = QCoreApplication::applicationName();
    toolkit::nameProgram(QStringLiteral("Brevanto"));
    // The plain message box's caption.
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), "Brevanto");
    // Qt appends a display name to every window title once one is set; an
    // unset one only follows the application's name.
    QCoreApplication::setApplicationName(QStringLiteral("Other"));
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), "Other");
    QCoreApplication::setApplicationName(before);
}

// The real timers, coarse (QTimer) and precise (on Linux a timerfd). Only
// one-sided bounds are checked: a loaded machine may make ticks late, never early.
class ToolkitQtTimerKindsTest : public ::testing::TestWithParam<Qt::TimerType> {};

INSTANTIATE_TEST_SUITE_P(Kinds, ToolkitQtTimerKindsTest,
                         ::testing::Values(Qt::CoarseTimer, Qt::PreciseTimer));

TEST_P(ToolkitQtTimerKindsTest, NoTickComesBeforeItsDueTime) {
    constexpr int kPeriod = 150;
    QElapsedTimer clock;
    std::vector<qint64> ticks;
    toolkit::IntervalTimer timer(toolkit::qtTickSources(), kPeriod, GetParam());
    timer.setTickHandler([&] { ticks.push_back(clock.nsecsElapsed()); });
    clock.start();
    timer.setEnabled(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ticks.size() >= 3; }, 5000));
    for (size_t i = 0; i < ticks.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_GE(ticks[i], qint64(i + 1) * kPeriod * 1'000'000);
    }
}

TEST_P(ToolkitQtTimerKindsTest, TicksComeWhileTheHandlerRunsAModalLoop) {
    int ticks = 0;
    int nested = 0;
    bool inBox = false;
    toolkit::IntervalTimer timer(toolkit::qtTickSources(), 20, GetParam());
    timer.setTickHandler([&] {
        if (++ticks > 1) {
            nested += inBox ? 1 : 0;
            return;
        }
        // What a message box's exec() does: an event loop of its own.
        QEventLoop box;
        QTimer giveUp;
        QObject::connect(&giveUp, &QTimer::timeout, &box, &QEventLoop::quit);
        giveUp.start(3000);
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &box, [&] {
            if (nested >= 3) {
                box.quit();
            }
        });
        poll.start(5);
        inBox = true;
        box.exec();
        inBox = false;
    });
    timer.setEnabled(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ticks > 0 && !inBox; }, 5000));
    EXPECT_GE(nested, 3);
}

// A stall of the whole event loop (a slow picture decode) or of the tick's
// own handler: the step shown after it runs a full period.
TEST_P(ToolkitQtTimerKindsTest, AfterAStallTheNextPeriodIsAFullOne) {
    constexpr int kPeriod = 50;
    for (const bool inHandler : {false, true}) {
        SCOPED_TRACE(inHandler ? "in the handler" : "in the event loop");
        QElapsedTimer clock;
        std::vector<qint64> starts;
        std::vector<qint64> ends;
        toolkit::IntervalTimer timer(toolkit::qtTickSources(), kPeriod, GetParam());
        timer.setTickHandler([&] {
            starts.push_back(clock.nsecsElapsed());
            if (inHandler && starts.size() == 1) {
                QThread::msleep(3 * kPeriod);
            }
            ends.push_back(clock.nsecsElapsed());
        });
        clock.start();
        timer.setEnabled(true);
        if (!inHandler) {
            QTimer::singleShot(kPeriod + 10, [] { QThread::msleep(3 * kPeriod); });
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return starts.size() >= 3; }, 5000));
        timer.setEnabled(false);
        // The first tick after the stall and the one after it.
        const size_t late = inHandler ? 0 : 1;
        const qint64 gapMs = (starts[late + 1] - ends[late]) / 1'000'000;
        EXPECT_GE(gapMs, kPeriod - 10);
    }
}

// ---- LogView ----

// Lines appended to a shown log reach its scroll range within one refresh,
// not at every line.
TEST(ToolkitLogViewTest, AShownLogCatchesUpWithAppendedLines) {
    toolkit::LogView log;
    log.resize(120, 100);
    std::vector<std::string> lines;
    for (int i = 0; i < 1000; ++i) {
        lines.push_back(std::to_string(i) + "->" + std::to_string(i));
    }
    log.setLines(lines);
    log.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&log));
    QScrollBar* bar = log.verticalScrollBar();
    const int maximum = bar->maximum();
    EXPECT_EQ(maximum + bar->pageStep(), 1000);
    log.appendLine(QStringLiteral("1000->1000"));
    log.appendLine(QStringLiteral("1001->1001"));
    EXPECT_EQ(log.lines().size(), 1002u);
    EXPECT_EQ(log.lines()[log.lines().size() - 1], "1001->1001");
    EXPECT_TRUE(QTest::qWaitFor([&] { return bar->maximum() == maximum + 2; }, 2000));
    log.clear();
    EXPECT_EQ(bar->maximum(), 0);
    EXPECT_EQ(log.toPlainText(), "");
}

// The heading is the first row shown, drawn as a line of the log would be,
// and stays while the lines are replaced; it is never one of the lines.
TEST(ToolkitLogViewTest, TheHeadingShowsAboveTheLinesAndOutlastsThem) {
    toolkit::LogView withHeading;
    toolkit::LogView asLines;
    for (toolkit::LogView* log : {&withHeading, &asLines}) {
        log->resize(160, 90);
        log->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(log));
    }
    withHeading.setHeading(QStringLiteral("Light: off"));
    for (const std::vector<std::string>& lines :
         {std::vector<std::string>{}, std::vector<std::string>{"#0,Sun,1,#", "$,1,2$"}}) {
        SCOPED_TRACE(lines.size());
        withHeading.setLines(lines);
        std::vector<std::string> shown{"Light: off"};
        shown.insert(shown.end(), lines.begin(), lines.end());
        asLines.setLines(shown);
        EXPECT_TRUE(withHeading.lines() == lines);
        EXPECT_EQ(withHeading.heading(), QStringLiteral("Light: off"));
        EXPECT_EQ(withHeading.verticalScrollBar()->maximum(),
                  asLines.verticalScrollBar()->maximum());
        EXPECT_EQ(withHeading.grab().toImage(), asLines.grab().toImage());
    }
    withHeading.clear();
    EXPECT_EQ(withHeading.toPlainText(), "");
    EXPECT_EQ(withHeading.heading(), QStringLiteral("Light: off"));
}

// Playback appends a line at every step for as long as it runs: only the
// newest appended lines are kept, but every line given at once (a saved
// file's) stays.
TEST(ToolkitLogViewTest, OnlyTheNewestAppendedLinesAreKeptAndGivenOnesAllStay) {
    constexpr std::size_t kKept = toolkit::LogView::kKeptAppended;
    toolkit::LogView log;
    for (const std::size_t given : {std::size_t(0), std::size_t(3), kKept + 7}) {
        SCOPED_TRACE(given);
        std::vector<std::string> lines;
        for (std::size_t i = 0; i < given; ++i) {
            lines.push_back("$," + std::to_string(i) + "$");
        }
        log.appendLine(QStringLiteral("before"));
        log.setLines(lines);
        const std::size_t appended = 3 * kKept + 11;
        for (std::size_t i = 0; i < appended; ++i) {
            log.appendLine(QString::number(i) + QStringLiteral("->") + QString::number(i + 1));
        }
        const model::LineList& kept = log.lines();
        ASSERT_GE(kept.size(), given + kKept);
        ASSERT_LT(kept.size(), given + kKept + kKept / 10);
        for (std::size_t i = 0; i < given; ++i) {
            ASSERT_EQ(kept[i], lines[i]);
        }
        const std::size_t first = appended - (kept.size() - given);
        for (std::size_t i = given; i < kept.size(); ++i) {
            const std::size_t n = first + i - given;
            ASSERT_EQ(kept[i], std::to_string(n) + "->" + std::to_string(n + 1));
        }
    }
}

// ---- qtNameFilters ----

struct NameFilterCase {
    const char* filter;
    QStringList qtFilters;
};

TEST(ToolkitNameFilterTest, PairsBecomeQtEntries) {
    const NameFilterCase cases[] = {
        {"brev|*.brev", {"brev (*.brev)"}},
        {"jpg|*.jpg|png|*.png|bmp|*.bmp", {"jpg (*.jpg)", "png (*.png)", "bmp (*.bmp)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filter);
        EXPECT_EQ(toolkit::qtNameFilters(QString::fromUtf8(c.filter)), c.qtFilters);
    }
}

// ---- the Yes/No/Cancel question ----

TEST(ToolkitQuestionTest, YesIsTheDefaultAndEscapeOrClosingCallsItOff) {
    using toolkit::Answer;
    QWidget parent;
    toolkit::QtPrompts prompts(&parent);
    const struct {
        const char* name;
        std::function<void(QMessageBox*)> act;
        Answer answer;
    } cases[] = {
        {"Enter", [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Return); }, Answer::Yes},
        {"Escape", [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); }, Answer::Cancel},
        {"the box closed", [](QMessageBox* box) { box->close(); }, Answer::Cancel},
        {"No clicked", [](QMessageBox* box) { box->button(QMessageBox::No)->click(); }, Answer::No},
        {"Cancel clicked", [](QMessageBox* box) { box->button(QMessageBox::Cancel)->click(); },
         Answer::Cancel},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QString title = "no box";
        QString text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QMessageBox::StandardButtons buttons;
        bool yesDefault = false;
        bool cancelEscapes = false;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) {
                return;
            }
            title = box->windowTitle();
            text = box->text();
            icon = box->icon();
            buttons = box->standardButtons();
            yesDefault = box->defaultButton() == box->button(QMessageBox::Yes);
            cancelEscapes = box->escapeButton() == box->button(QMessageBox::Cancel);
            c.act(box);
        });
        EXPECT_EQ(prompts.askYesNoCancel("Information", "Save Changed ?"), c.answer);
        EXPECT_EQ(title, "Information");
        EXPECT_EQ(text, "Save Changed ?");
        EXPECT_EQ(icon, QMessageBox::Information);
        EXPECT_EQ(buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        EXPECT_TRUE(yesDefault);
        EXPECT_TRUE(cancelEscapes);
    }
}

// ---- clickable widgets ----

template <typename Widget>
class ToolkitClickTest : public ::testing::Test {};

using ClickableWidgets = ::testing::Types<toolkit::FilledRect, toolkit::PictureBox>;
TYPED_TEST_SUITE(ToolkitClickTest, ClickableWidgets);

TYPED_TEST(ToolkitClickTest, LeftClickRunsTheReactionOnce) {
    TypeParam widget;
    widget.resize(40, 30);
    int clicks = 0;
    widget.setClickReaction([&] { ++clicks; });
    widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    QTest::mouseClick(&widget, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
}

class ToolkitStatusBarTest : public ::testing::Test {
protected:
    ToolkitStatusBarTest() {
        bar.resize(300, 24);
        label = new QLabel(QStringLiteral("Steps: 12"));
        // Selectable text would take the pointer if the bar let it.
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        bar.addLabel(label);
        label->setGeometry(10, 2, 100, 20);
        bar.setDoubleClickReaction([this] { ++doubleClicks; });
        bar.show();
    }

    int doubleClicks = 0;
    toolkit::StatusBar bar;
    QLabel* label;
};

TEST_F(ToolkitStatusBarTest, DoubleClickOnTheBarRunsTheReaction) {
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    QTest::mouseDClick(&bar, Qt::LeftButton, {}, QPoint(200, 12));
    EXPECT_EQ(doubleClicks, 1);
}

// The bar and its labels fill themselves, so a new text repaints the label
// alone; the bar shows what it showed when they were drawn over it.
TEST_F(ToolkitStatusBarTest, ALabelFillsItselfAsTheBarBeneathWould) {
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    label->setText(QStringLiteral("Playing..12"));
    EXPECT_TRUE(bar.testAttribute(Qt::WA_OpaquePaintEvent));
    EXPECT_TRUE(label->autoFillBackground());
    const QImage own = bar.grab().toImage();
    bar.setAttribute(Qt::WA_OpaquePaintEvent, false);
    label->setAutoFillBackground(false);
    EXPECT_TRUE(bar.grab().toImage() == own);
}

// A status text on the bar, drawn into an image of either kind a window has,
// at the screen's scale, enabled or not, aligned either way, shows what a plain
// label of that text draws over the same background.
TEST_F(ToolkitStatusBarTest, ALabelsTextLooksAsAPlainLabelDrawsIt) {
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    // A label of plain text, as a status line is: the selectable one draws
    // through a text control.
    label->hide();
    auto* own = new toolkit::StaticTextLabel;
    bar.addLabel(own);
    own->setGeometry(label->geometry());
    own->show();
    auto* plain = new QLabel(&bar);
    plain->setAutoFillBackground(true);
    plain->setBackgroundRole(QPalette::Window);
    plain->setGeometry(label->geometry().translated(130, 0));
    plain->show();
    const qreal scale = bar.devicePixelRatioF();
    const struct {
        Qt::Alignment align;
        const char* name;
    } alignments[] = {{Qt::AlignLeft | Qt::AlignVCenter, "left"},
                      {Qt::AlignRight | Qt::AlignVCenter, "right"},
                      {Qt::AlignHCenter | Qt::AlignVCenter, "centred"}};
    for (const auto& alignment : alignments) {
        for (const bool enabled : {true, false}) {
            own->setAlignment(alignment.align);
            plain->setAlignment(alignment.align);
            own->setEnabled(enabled);
            plain->setEnabled(enabled);
            for (const QImage::Format format :
                 {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied}) {
                for (const char* text :
                     {"Playing..12", "Done:7", "Playing..12", "Steps: 12", "%"}) {
                    SCOPED_TRACE(std::string(text) + ", " + alignment.name +
                                 (enabled ? "" : ", disabled"));
                    own->setText(QString::fromLatin1(text));
                    plain->setText(QString::fromLatin1(text));
                    QImage shown(bar.size() * scale, format);
                    shown.setDevicePixelRatio(scale);
                    shown.fill(Qt::black);
                    bar.render(&shown);
                    const auto part = [&](const QWidget* widget) {
                        return shown.copy(
                            QRect(widget->geometry().topLeft() * scale, widget->size() * scale));
                    };
                    EXPECT_TRUE(part(own) == part(plain));
                }
            }
        }
    }
}

// A kept layout is of the font and width it is asked for: another font lays
// the text out afresh, and a width too small for it elides it as a label's
// metrics do.
TEST(ToolkitTextCacheTest, LayoutsFollowTheFontAndTheWidthAskedFor) {
    toolkit::TextCache cache;
    QFont small(QStringLiteral("Liberation Sans"));
    small.setPixelSize(10);
    QFont big = small;
    big.setPixelSize(20);
    const QString text = QStringLiteral("Playing..123");
    const qreal smallWidth = cache.laidOut(text, small).size().width();
    const qreal bigWidth = cache.laidOut(text, big).size().width();
    EXPECT_NEAR(smallWidth, QFontMetricsF(small).horizontalAdvance(text), 1.0);
    EXPECT_NEAR(bigWidth, QFontMetricsF(big).horizontalAdvance(text), 1.0);
    EXPECT_NEAR(cache.laidOut(text, small).size().width(), smallWidth, 0.01);
    const int narrow = int(smallWidth / 2);
    EXPECT_EQ(cache.laidOut(text, small, narrow).text(),
              QFontMetrics(small).elidedText(text, Qt::ElideRight, narrow));
    EXPECT_EQ(cache.laidOut(text, small, int(smallWidth) + 1).text(), text);
}

TEST_F(ToolkitStatusBarTest, DoubleClickOnALabelReachesTheBar) {
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    EXPECT_EQ(label->parentWidget(), &bar);
    // Through the window, so the pointer lands on whatever widget is under it.
    QTest::mouseDClick(bar.windowHandle(), Qt::LeftButton, {}, label->geometry().center());
    EXPECT_EQ(doubleClicks, 1);
}

// ---- drawing of the value field and the swatch ----

// A field draws the pixels a plain line edit of its text and font draws,
// framed or not, focused or not, and with a digits-only text laid out without
// the shaper.
// A value field beside a plain line edit of the same font and alignment, over
// a coloured background.
class ToolkitValueFieldDrawingTest : public ::testing::Test {
protected:
    ToolkitValueFieldDrawingTest() {
        host.resize(400, 140);
        host.setAutoFillBackground(true);
        QPalette palette = host.palette();
        palette.setColor(QPalette::Window, kBackground);
        host.setPalette(palette);
        QFont font(QStringLiteral("Liberation Sans"));
        font.setPixelSize(16);
        for (QLineEdit* edit : {static_cast<QLineEdit*>(field), plain}) {
            edit->setFont(font);
            edit->setAlignment(Qt::AlignCenter);
        }
        field->setGeometry(10, 10, 93, 28);
        plain->setGeometry(210, 10, 93, 28);
    }

    void show() {
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    }

    QImage drawn(QLineEdit* edit) {
        QApplication::processEvents();
        return host.grab(edit->geometry()).toImage();
    }

    const QColor kBackground{200, 120, 40};
    QWidget host;
    toolkit::ValueField* field = new toolkit::ValueField(&host);
    QLineEdit* plain = new QLineEdit(&host);
};

TEST_F(ToolkitValueFieldDrawingTest, LooksLikeAPlainLineEdit) {
    for (QLineEdit* edit : {static_cast<QLineEdit*>(field), plain}) {
        edit->setText(QStringLiteral("6500"));
        edit->setFocusPolicy(Qt::NoFocus);
    }
    field->setAllowedCharacters(QStringLiteral("0123456789"));
    EXPECT_TRUE(field->font().styleStrategy() & QFont::PreferNoShaping);
    EXPECT_FALSE(plain->font().styleStrategy() & QFont::PreferNoShaping);
    show();
    struct Look {
        const char* name;
        bool frame;
        bool focus;
    };
    for (const Look& look : {Look{"framed", true, false}, Look{"frameless", false, false},
                             Look{"framed with the focus", true, true}}) {
        SCOPED_TRACE(look.name);
        for (QLineEdit* edit : {static_cast<QLineEdit*>(field), plain}) {
            edit->setFrame(look.frame);
        }
        if (look.focus) {
            // A cursor that does not blink, so both show it.
            const int flashTime = QApplication::cursorFlashTime();
            QApplication::setCursorFlashTime(0);
            field->setFocusPolicy(Qt::StrongFocus);
            plain->setFocusPolicy(Qt::StrongFocus);
            host.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
            field->setFocus();
            const QImage focusedField = drawn(field);
            plain->setFocus();
            EXPECT_TRUE(focusedField == drawn(plain));
            QApplication::setCursorFlashTime(flashTime);
        } else {
            EXPECT_TRUE(drawn(field) == drawn(plain));
        }
    }
}

// Given with its font, a field's character set decides the font's shaping at
// once: digits alone drop the shaper, any other character keeps it.
TEST_F(ToolkitValueFieldDrawingTest, TakesItsFontWithItsCharacters) {
    const struct {
        const char* characters;
        bool unshaped;
    } cases[] = {{"0123456789", true}, {"0123456789,", false}, {"", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.characters);
        toolkit::ValueField field(&host);
        QFont font = field.font();
        font.setPixelSize(20);
        field.setAllowedCharacters(QString::fromLatin1(c.characters), font);
        EXPECT_EQ(field.font().pixelSize(), 20);
        EXPECT_EQ(bool(field.font().styleStrategy() & QFont::PreferNoShaping), c.unshaped);
        // The same as the characters first and the font after.
        toolkit::ValueField apart(&host);
        apart.setAllowedCharacters(QString::fromLatin1(c.characters));
        apart.setFont(font);
        EXPECT_EQ(field.font(), apart.font());
    }
}

// A field over a backdrop that showed a longer text before looks like a plain
// line edit of its text, and a click into it puts the cursor where the plain
// line edit puts it.
TEST_F(ToolkitValueFieldDrawingTest, AFieldOverABackdropLooksAndClicksLikeALineEdit) {
    field->setAllowedCharacters(QStringLiteral("0123456789"));
    field->setBackdrop([this] { return kBackground; });
    for (QLineEdit* edit : {static_cast<QLineEdit*>(field), plain}) {
        edit->setFocusPolicy(Qt::ClickFocus);
    }
    plain->setFont(field->font());  // unshaped, as the field's digits
    show();
    for (const char* text : {"7", "123456789", "7", "123456789", "7"}) {
        SCOPED_TRACE(text);
        field->setValueText(QString::fromLatin1(text));
        plain->setText(QString::fromLatin1(text));
        EXPECT_TRUE(drawn(field) == drawn(plain));
    }
    // On the left half of the centred "7": before it.
    const QPoint click(field->width() / 2 - 3, field->height() / 2);
    QTest::mouseClick(field, Qt::LeftButton, {}, click);
    QTest::mouseClick(plain, Qt::LeftButton, {}, click);
    EXPECT_EQ(plain->cursorPosition(), 0);
    EXPECT_EQ(field->cursorPosition(), plain->cursorPosition());
}

// The outline drawn as four fills covers the pixels the stroked rectangle did,
// at the scale the tests run at.
TEST(ToolkitFilledRectTest, OutlineCoversTheRectanglesEdge) {
    const QColor fill(10, 200, 30);
    for (const QColor& border : {QColor(192, 192, 192), QColor(0, 0, 255, 128)}) {
        SCOPED_TRACE(border.name(QColor::HexArgb).toStdString());
        toolkit::FilledRect swatch;
        swatch.resize(31, 17);
        swatch.setFill(fill);
        swatch.setBorder(border);
        // At the screen's scale, as the window draws it.
        const qreal scale = swatch.devicePixelRatioF();
        QImage expected(swatch.size() * scale, QImage::Format_ARGB32_Premultiplied);
        expected.setDevicePixelRatio(scale);
        expected.fill(Qt::transparent);
        {
            QPainter painter(&expected);
            painter.fillRect(swatch.rect(), fill);
            painter.setPen(border);
            painter.drawRect(swatch.rect().adjusted(0, 0, -1, -1));
        }
        QImage actual(swatch.size() * scale, QImage::Format_ARGB32_Premultiplied);
        actual.setDevicePixelRatio(scale);
        actual.fill(Qt::transparent);
        swatch.render(&actual, QPoint(), QRegion(), QWidget::RenderFlags());
        EXPECT_TRUE(actual == expected);
    }
}

#ifdef __linux__
// The processors counted are those the process may run on (as taskset gives
// them), not all the machine has: on one of them no helper thread is started.
TEST(FreeProcessors, CountsTheProcessorsThisThreadMayRunOnButOne) {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    std::vector<int> cpus;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &allowed)) {
            cpus.push_back(cpu);
        }
    }
    ASSERT_FALSE(cpus.empty());
    EXPECT_EQ(toolkit::freeProcessors(), int(cpus.size()) - 1);
    for (std::size_t count : {std::size_t(1), std::size_t(2)}) {
        if (count > cpus.size()) {
            continue;
        }
        SCOPED_TRACE(count);
        cpu_set_t some;
        CPU_ZERO(&some);
        for (std::size_t i = 0; i < count; ++i) {
            CPU_SET(cpus[i], &some);
        }
        ASSERT_EQ(sched_setaffinity(0, sizeof some, &some), 0);
        EXPECT_EQ(toolkit::freeProcessors(), int(count) - 1);
    }
    ASSERT_EQ(sched_setaffinity(0, sizeof allowed, &allowed), 0);
}
#endif

// ---- Button ----

// Buttons that look alike are drawn alike: each of these draws, in every state,
// what a plain push button of the same text, size, palette and state draws,
// whether its palette equals another button's, was changed after it was first
// drawn, or equals one drawn earlier in another colour group.
TEST(ToolkitButtonTest, DrawsWhatAPlainPushButtonDrawsInEveryState) {
    // A widget's style is not its own: it outlives the widget.
    const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    QWidget host;
    host.setStyle(fusion.get());
    host.resize(300, 200);
    const auto withText = [](QRgb colour) {
        QPalette palette = QApplication::palette();
        palette.setColor(QPalette::ButtonText, QColor::fromRgb(colour));
        // Each colour group of its own, so that drawing in the wrong one shows.
        palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor::fromRgb(0xFFB0B0B0u));
        palette.setColor(QPalette::Disabled, QPalette::Button, QColor::fromRgb(0xFFE0E0E0u));
        return palette;
    };
    struct Pair {
        toolkit::Button* own;
        QPushButton* plain;
    };
    std::vector<Pair> pairs;
    // Two alike palettes, set apart; one of another colour.
    for (const QRgb colour : {0xFF708090u, 0xFF708090u, 0xFFFF0000u}) {
        // Away from the corner, where the pointer may rest and light one up.
        const int y = 40 + static_cast<int>(pairs.size()) * 20;
        auto* own = new toolkit::Button(QStringLiteral("▲"), &host);
        auto* plain = new QPushButton(QStringLiteral("▲"), &host);
        own->setGeometry(40, y, 19, 14);
        plain->setGeometry(80, y, 19, 14);
        own->setPalette(withText(colour));
        plain->setPalette(withText(colour));
        // The focus frame would tell the first of them apart.
        own->setFocusPolicy(Qt::NoFocus);
        plain->setFocusPolicy(Qt::NoFocus);
        pairs.push_back({own, plain});
    }
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));

    const struct {
        const char* name;
        std::function<void(QPushButton*, int)> set;
    } states[] = {
        {"enabled", [](QPushButton*, int) {}},
        // The first button, enabled, was drawn first with a palette equal to
        // the second's; the second, disabled, draws in the disabled colours.
        {"second disabled", [](QPushButton* b, int i) { b->setEnabled(i != 1); }},
        {"all disabled", [](QPushButton* b, int) { b->setEnabled(false); }},
        {"pressed",
         [](QPushButton* b, int) {
             b->setEnabled(true);
             b->setDown(true);
         }},
        {"palette changed after drawing",
         [&](QPushButton* b, int i) {
             b->setDown(false);
             if (i == 0) {
                 b->setPalette(withText(0xFF0000FFu));
             }
         }},
        {"text changed", [](QPushButton* b, int) { b->setText(QStringLiteral("▼")); }},
    };
    for (const auto& state : states) {
        SCOPED_TRACE(state.name);
        for (int i = 0; i < static_cast<int>(pairs.size()); ++i) {
            state.set(pairs[i].own, i);
            state.set(pairs[i].plain, i);
        }
        for (int i = 0; i < static_cast<int>(pairs.size()); ++i) {
            SCOPED_TRACE(i);
            EXPECT_TRUE(pairs[i].own->grab().toImage() == pairs[i].plain->grab().toImage());
        }
    }
    // The one changed after drawing shows its new colour: it no longer draws as
    // its old twin does.
    EXPECT_FALSE(pairs[0].own->grab().toImage() == pairs[1].own->grab().toImage());
}

}  // namespace
