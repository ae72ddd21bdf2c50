#include "toolkit/frame_pacer.h"

#include <algorithm>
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
    m_frameEnd->setWakeCallback([this] { onFrameEnd(); });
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
    if (m_waiting) {
        // The held paint will show this change too.
        return true;
    }
    const std::int64_t now = m_frameEnd->now();
    m_letTickFirst = false;
    if (m_painted && now - m_lastPaint < frameNs()) {
        m_waiting = true;
        m_frameEnd->wakeAt(m_lastPaint + frameNs());
        return true;
    }
    std::int64_t due = 0;
    if (tickDuringPaint(now, due)) {
        waitForTick(due);
        return true;
    }
    paintNow();
    return true;
}

bool FramePacer::tickDuringPaint(std::int64_t now, std::int64_t& due) const {
    if (!m_nextTick || m_letTickFirst) {
        return false;
    }
    due = m_nextTick();
    // A paint may last longer than the longest lately on a busy machine, and
    // the tick's wake comes a little ahead of its time.
    constexpr std::int64_t kWakeAheadNs = 200'000;
    return due > now && due - now < 2 * m_paintNs + kWakeAheadNs;
}

void FramePacer::waitForTick(std::int64_t due) {
    m_waiting = true;
    m_letTickFirst = true;
    m_tickAwaited = due;
    // Just after it, so that the tick's own wake comes first.
    constexpr std::int64_t kAfterTickNs = 1'000;
    m_frameEnd->wakeAt(due + kAfterTickNs);
}

void FramePacer::onFrameEnd() {
    if (!m_waiting) {
        return;
    }
    const std::int64_t now = m_frameEnd->now();
    if (m_letTickFirst && now < m_tickAwaited) {
        // A coarse wake may come a little early.
        waitForTick(m_tickAwaited);
        return;
    }
    std::int64_t due = 0;
    if (tickDuringPaint(now, due)) {
        waitForTick(due);
        return;
    }
    paintNow();
}

void FramePacer::paintNow() {
    m_waiting = false;
    m_letTickFirst = false;
    m_painted = true;
    const std::int64_t start = m_frameEnd->now();
    m_lastPaint = start;
    // The window paints all that was asked for since the last paint.
    m_painting = true;
    QEvent request(QEvent::UpdateRequest);
    QCoreApplication::sendEvent(m_window, &request);
    m_painting = false;
    const std::int64_t took = m_frameEnd->now() - start;
    m_paintNs = std::max(took, m_paintNs - m_paintNs / 8);
}

}  // namespace toolkit
