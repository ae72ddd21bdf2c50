#include "toolkit/interval_timer.h"

#include <algorithm>

#include <QTimer>

#include "toolkit/guard.h"

namespace toolkit {

namespace {

class QtTickSource : public TickSource {
public:
    explicit QtTickSource(Qt::TimerType type) {
        m_timer.setTimerType(type);
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { tick(); });
    }
    void start(int intervalMs) override { m_timer.start(intervalMs); }
    void stop() override { m_timer.stop(); }

private:
    QTimer m_timer;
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
            runGuarded(m_handler);
        }
    });
}

void IntervalTimer::setInterval(int intervalMs) {
    intervalMs = std::max(intervalMs, 0);
    if (intervalMs == m_interval) {
        return;
    }
    m_interval = intervalMs;
    if (m_enabled) {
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
