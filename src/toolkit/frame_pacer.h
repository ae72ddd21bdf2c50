#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include <QObject>

#include "toolkit/interval_timer.h"

class QWidget;

namespace toolkit {

// Paints a top-level window at most once per refresh of the screen it is on
// (QScreen::refreshRate). The program changes its state whenever it likes; the
// widgets ask for repaints as usual, and the pacer lets the window paint them:
// - at once, when the window has not painted for a frame or longer;
// - otherwise together at the end of the frame that began with the last paint,
//   so the window shows the newest state then, and never more paints than the
//   screen can show.
// A paint that would run into a tick falling due during it waits for that tick
// (once, and only when the tick is nearer than a paint lasts), so that steps
// shorter than a paint still change on time; the tick's change is then painted
// with the rest.
// Works on the window's update requests; the window's paint events themselves
// are Qt's.
class FramePacer : public QObject {
public:
    FramePacer(QWidget* window, TickSourceFactory& sources);
    ~FramePacer() override;

    // The length of a frame on the window's screen, in nanoseconds.
    std::int64_t frameNs() const;

    // When the next tick that a paint must not delay falls due, on the clock
    // of the factory the pacer was made from, or -1 when none is coming.
    void setNextTick(std::function<std::int64_t()> nextDueNs) { m_nextTick = std::move(nextDueNs); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onFrameEnd();
    // Whether a tick falls due before a paint begun now would end; if so,
    // when it does.
    bool tickDuringPaint(std::int64_t now, std::int64_t& due) const;
    // Holds the paint until just after the tick due then.
    void waitForTick(std::int64_t due);
    void paintNow();

    QWidget* m_window;
    std::unique_ptr<TickSource> m_frameEnd;
    std::function<std::int64_t()> m_nextTick;
    std::int64_t m_lastPaint = 0;
    std::int64_t m_paintNs = 0;  // how long paints last lately: the longest, fading
    std::int64_t m_tickAwaited = 0;
    bool m_letTickFirst = false;  // the held paint waits, or waited, for the tick due then
    bool m_painted = false;       // the window has painted through the pacer
    bool m_waiting = false;       // a paint is held for the frame's end
    bool m_painting = false;      // the pacer's own paint is running
};

}  // namespace toolkit
