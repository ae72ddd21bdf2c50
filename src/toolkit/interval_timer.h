#pragma once

#include <functional>
#include <memory>

#include <Qt>

namespace toolkit {

// What makes an IntervalTimer tick: Qt's timers in the program, a clock that a
// test advances by hand in the tests.
class TickSource {
public:
    virtual ~TickSource() = default;
    // Starts a new period of the given length now (interval > 0), replacing any running one.
    virtual void start(int intervalMs) = 0;
    // From inside a tick: the next period, of the given length, starts where
    // the one that just ended was due, so that late ticks do not add up.
    virtual void continueWith(int intervalMs) = 0;
    virtual void stop() = 0;
    void setTickCallback(std::function<void()> callback) { m_callback = std::move(callback); }

protected:
    void tick() {
        if (m_callback) {
            m_callback();
        }
    }

private:
    std::function<void()> m_callback;
};

class TickSourceFactory {
public:
    virtual ~TickSourceFactory() = default;
    virtual std::unique_ptr<TickSource> create(Qt::TimerType type) = 0;
};

// The factory of real timers, built on QTimer.
TickSourceFactory& qtTickSources();

// A periodic timer with the behaviour the windows rely on:
// - an interval of 0 keeps the timer enabled but gives no ticks (a QTimer
//   of 0 would fire continuously);
// - setting the interval it already has changes nothing; a different one
//   restarts the period from now, or, from inside its own tick, from the
//   moment that tick was due, so a sequence of steps keeps its total time;
// - enabling an enabled timer, or disabling a disabled one, changes nothing,
//   so a running period is not restarted.
// Ticks reach the handler through the error guard.
class IntervalTimer {
public:
    IntervalTimer(TickSourceFactory& sources, int intervalMs, Qt::TimerType type = Qt::CoarseTimer);

    int interval() const { return m_interval; }
    void setInterval(int intervalMs);
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    void setTickHandler(std::function<void()> handler) { m_handler = std::move(handler); }

private:
    void restart();

    std::unique_ptr<TickSource> m_source;
    std::function<void()> m_handler;
    int m_interval;
    bool m_enabled = false;
    bool m_inTick = false;
};

}  // namespace toolkit
