#include "toolkit/frame_pacer.h"

#include <cmath>

#include <QCoreApplication>
#include <QEvent>
#include <QScreen>
#include <QWidget>

namespace toolkit {

namespace {

// Where a platform reports no rate.
constexpr qreal kFallbackHz = 60;

}  // namespace

FramePacer::FramePacer(QWidget* window, TickSourceFactory& sources)
    : QObject(window), m_window(window), m_frameEnd(sources.create(Qt::CoarseTimer)) {
    m_frameEnd->setWakeCallback([this] { paintNow(); });
    window->installEventFilter(this);
}

FramePacer::~FramePacer() {
    m_frameEnd->cancel();
}

std::int64_t FramePacer::frameNs() const {
    const QScreen* screen = m_window->screen();
    qreal hz = screen ? screen->refreshRate() : 0;
    if (!(hz >= 1)) {
        hz = kFallbackHz;
    }
    return std::llround(1e9 / hz);
}

bool FramePacer::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_window || event->type() != QEvent::UpdateRequest || m_painting) {
        return QObject::eventFilter(watched, event);
    }
    const std::int64_t now = m_frameEnd->now();
    if (m_waiting) {
        // The held paint will show this change too.
        return true;
    }
    if (m_painted && now - m_lastPaint < frameNs()) {
        m_waiting = true;
        m_frameEnd->wakeAt(m_lastPaint + frameNs());
        return true;
    }
    m_painted = true;
    m_lastPaint = now;
    return false;
}

void FramePacer::paintNow() {
    m_waiting = false;
    m_painted = true;
    m_lastPaint = m_frameEnd->now();
    // The window paints all that was asked for since the last paint.
    m_painting = true;
    QEvent request(QEvent::UpdateRequest);
    QCoreApplication::sendEvent(m_window, &request);
    m_painting = false;
}

}  // namespace toolkit
