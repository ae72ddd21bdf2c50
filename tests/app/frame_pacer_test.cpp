// The window's painting paced to its screen: at once after a quiet frame,
// otherwise once at the frame's end, showing the newest state.

#include <algorithm>
#include <functional>

#include <gtest/gtest.h>
#include <QApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QTest>
#include <QWidget>

#include "test_support.h"
#include "toolkit/frame_pacer.h"
#include "toolkit/interval_timer.h"

namespace {

// A window that paints a number and records what it painted.
class NumberWindow : public QWidget {
public:
    void setNumber(int number) {
        m_number = number;
        update();
    }
    std::vector<int> painted;
    std::function<void()> whilePainting;

protected:
    void paintEvent(QPaintEvent*) override {
        if (whilePainting) {
            whilePainting();
        }
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        painter.drawText(rect(), Qt::AlignCenter, QString::number(m_number));
        painted.push_back(m_number);
    }

private:
    int m_number = 0;
};

class FramePacerTest : public ::testing::Test {
protected:
    FramePacerTest() {
        window.resize(120, 40);
        window.show();
        pacer = new toolkit::FramePacer(&window, clock);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        settle();
    }

    // Lets any paint that is due happen, and a frame pass without one.
    void settle() {
        QApplication::processEvents();
        clock.advance(frameMs() + 1);
        QApplication::processEvents();
        clock.advance(frameMs() + 1);
        window.painted.clear();
    }

    int frameMs() const { return int(pacer->frameNs() / 1'000'000); }

    // Changes the number and runs the event loop as the program does.
    void change(int number) {
        window.setNumber(number);
        QApplication::processEvents();
    }

    ManualClock clock;
    NumberWindow window;
    toolkit::FramePacer* pacer;
};

TEST_F(FramePacerTest, AFrameIsTheScreensRefresh) {
    const qreal hz = window.screen()->refreshRate();
    ASSERT_GT(hz, 0);
    EXPECT_NEAR(double(pacer->frameNs()), 1e9 / hz, 1.0);
}

TEST_F(FramePacerTest, AChangeAfterAQuietFrameIsPaintedAtOnce) {
    change(1);
    EXPECT_EQ(window.painted, std::vector<int>{1});
    clock.advance(frameMs() + 1);
    change(2);
    EXPECT_EQ(window.painted, (std::vector<int>{1, 2}));
}

// Changes within a frame of the last paint are painted together at its end,
// with the newest state, and nothing is painted before.
TEST_F(FramePacerTest, ChangesWithinAFrameArePaintedOnceAtItsEnd) {
    change(1);
    ASSERT_EQ(window.painted, std::vector<int>{1});
    for (int number = 2; number <= 8; ++number) {
        clock.advance(1);
        change(number);
    }
    EXPECT_EQ(window.painted, std::vector<int>{1});
    clock.advance(frameMs() + 1 - 7);
    QApplication::processEvents();
    EXPECT_EQ(window.painted, (std::vector<int>{1, 8}));
    // Nothing new: no further paint.
    clock.advance(3 * frameMs());
    QApplication::processEvents();
    EXPECT_EQ(window.painted, (std::vector<int>{1, 8}));
}

// A change every millisecond paints no more often than once a frame, and the
// last state shows when the changes stop.
TEST_F(FramePacerTest, SteadyChangesPaintAtTheScreensRate) {
    constexpr int kChanges = 200;
    for (int number = 1; number <= kChanges; ++number) {
        change(number);
        clock.advance(1);
    }
    clock.advance(frameMs() + 1);
    QApplication::processEvents();
    ASSERT_FALSE(window.painted.empty());
    EXPECT_EQ(window.painted.back(), kChanges);
    EXPECT_LE(int(window.painted.size()), kChanges / (frameMs() - 1) + 2);
    EXPECT_GE(int(window.painted.size()), kChanges / (frameMs() + 1) - 1);
}

// Steps of 3 ms against paints of 2 ms: a paint that would begin shortly
// before a step falls due waits until that step has changed, so every step
// changes on time, and the paints still follow the screen's rate and show the
// newest step.
TEST_F(FramePacerTest, APaintLetsAStepDueDuringItGoFirst) {
    constexpr int kStepMs = 3;
    constexpr int kSteps = 100;
    window.whilePainting = [this] { clock.stall(2); };
    toolkit::IntervalTimer steps(clock, kStepMs, Qt::PreciseTimer);
    pacer->setNextTick([&steps] { return steps.nextDueNs(); });
    std::vector<long long> lateMs;
    const long long start = clock.now();
    steps.setTickHandler([&] {
        const long long due = start + kStepMs * static_cast<long long>(lateMs.size() + 1);
        lateMs.push_back(clock.now() - due);
        change(int(lateMs.size()));
    });
    steps.setEnabled(true);
    while (lateMs.size() < size_t(kSteps)) {
        clock.advance(1);
    }
    steps.setEnabled(false);
    clock.advance(2 * frameMs());
    QApplication::processEvents();

    EXPECT_EQ(*std::max_element(lateMs.begin(), lateMs.end()), 0);
    ASSERT_FALSE(window.painted.empty());
    EXPECT_EQ(window.painted.back(), kSteps);
    const int runMs = int(clock.now() - start);
    EXPECT_LE(int(window.painted.size()), runMs / frameMs() + 1);
    EXPECT_GE(int(window.painted.size()), kSteps * kStepMs / (frameMs() + kStepMs) - 1);
}

}  // namespace
