#include "toolkit/interval_timer.h"

#include <algorithm>

#include <QElapsedTimer>
#include <QTimer>

#include "toolkit/guard.h"

namespace toolkit {

namespace {

// A periodic timer kept on a schedule of due times: each period is measured
// from when the previous one was due, not from when its tick got handled.
class QtTickSource : public TickSource {
public:
    explicit QtTickSource(Qt::TimerType type) {
        m_timer.setTimerType(type);
        m_timer.setSingleShot(true);
        m_clock.start();
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { onTimeout(); });
    }
    void start(int intervalMs) override { schedule(intervalMs, m_clock.nsecsElapsed()); }
    void continueWith(int intervalMs) override { schedule(intervalMs, m_lastDue); }
    void stop() override {
        ++m_generation;
        m_timer.stop();
    }

private:
    // After a stall longer than this the schedule starts afresh instead of
    // catching up with a burst of ticks.
    static constexpr qint64 kMaxCatchUpNs = 50'000'000;

    void schedule(int intervalMs, qint64 from) {
        ++m_generation;
        m_intervalNs = qint64(intervalMs) * 1'000'000;
        m_due = from + m_intervalNs;
        arm();
    }
    void arm() {
        const qint64 now = m_clock.nsecsElapsed();
        if (now - m_due > kMaxCatchUpNs) {
            m_due = now;
        }
        const qint64 remainingNs = std::max<qint64>(0, m_due - now);
        // Qt wakes at whole milliseconds and rather late than early: aim at the
        // millisecond the tick is due in, not the next one.
        m_timer.start(int(remainingNs / 1'000'000));
    }
    void onTimeout() {
        const quint64 generation = ++m_generation;
        m_lastDue = m_due;
        m_due += m_intervalNs;
        tick();
        // Unless the tick restarted or stopped the timer, the next period follows.
        if (generation == m_generation) {
            arm();
        }
    }

    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_intervalNs = 0;
    qint64 m_due = 0;
    qint64 m_lastDue = 0;
    quint64 m_generation = 0;
};

class QtTickSourceFactory : public TickSourceFactory {
public:
    std::unique_ptr<TickSource> create(Qt::TimerType type) override {
        return std::make_unique<QtTickSource>(type);
    }
};

}  // namespace

TickSourceFactory& qtTickSources() {
    static QtTickSourceFactory factory;
    return factory;
}

IntervalTimer::IntervalTimer(TickSourceFactory& sources, int intervalMs, Qt::TimerType type)
    : m_source(sources.create(type)), m_interval(std::max(intervalMs, 0)) {
    m_source->setTickCallback([this] {
        if (m_handler) {
            m_inTick = true;
            runGuarded(m_handler);
            m_inTick = false;
        }
    });
}

void IntervalTimer::setInterval(int intervalMs) {
    intervalMs = std::max(intervalMs, 0);
    if (intervalMs == m_interval) {
        return;
    }
    m_interval = intervalMs;
    if (!m_enabled) {
        return;
    }
    if (m_inTick && intervalMs > 0) {
        m_source->continueWith(intervalMs);
    } else {
        restart();
    }
}

void IntervalTimer::setEnabled(bool enabled) {
    if (enabled == m_enabled) {
        return;
    }
    m_enabled = enabled;
    if (enabled) {
        restart();
    } else {
        m_source->stop();
    }
}

void IntervalTimer::restart() {
    if (m_interval > 0) {
        m_source->start(m_interval);
    } else {
        m_source->stop();
    }
}

}  // namespace toolkit
