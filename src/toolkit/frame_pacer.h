#pragma once

#include <cstdint>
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
// Works on the window's update requests; the window's paint events themselves
// are Qt's.
class FramePacer : public QObject {
public:
    FramePacer(QWidget* window, TickSourceFactory& sources);
    ~FramePacer() override;

    // The length of a frame on the window's screen, in nanoseconds.
    std::int64_t frameNs() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void paintNow();

    QWidget* m_window;
    std::unique_ptr<TickSource> m_frameEnd;
    std::int64_t m_lastPaint = 0;
    bool m_painted = false;   // the window has painted through the pacer
    bool m_waiting = false;   // a paint is held for the frame's end
    bool m_painting = false;  // the held paint is running
};

}  // namespace toolkit
