#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include <Qt>

namespace toolkit {

// What wakes an IntervalTimer: a steady clock with one alarm. The program's
// sources are built on the system's timers; the tests use a clock they move by hand.
class TickSource {
public:
    virtual ~TickSource() = default;
    // Now, in nanoseconds on the source's steady clock.
    virtual std::int64_t now() const = 0;
    // Sets the one alarm to the given time on that clock, replacing any earlier
    // one. The wake may come late, and a coarse source may wake a little early:
    // the timer checks the clock itself.
    virtual void wakeAt(std::int64_t dueNs) = 0;
    virtual void cancel() = 0;
    void setWakeCallback(std::function<void()> callback) { m_callback = std::move(callback); }

protected:
    void wake() {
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

// The factory of real timers. On Linux a precise timer is a timerfd on the
// monotonic clock, watched by the event loop, which wakes a little ahead and
// waits the last microseconds on the clock, so a tick lands within microseconds
// instead of Qt's whole milliseconds; elsewhere, and for coarse timers, it is a
// single-shot QTimer of the given type.
TickSourceFactory& qtTickSources();

// A periodic timer with the behaviour the windows rely on:
// - an interval of 0 keeps the timer enabled but gives no ticks (a QTimer
//   of 0 would fire continuously);
// - setting the interval it already has changes nothing; a different one
//   restarts the period from now, or, from inside its own tick, from the
//   moment that tick was due, so a sequence of steps keeps its total time;
// - enabling an enabled timer, or disabling a disabled one, changes nothing,
//   so a running period is not restarted;
// - no tick comes before its due time;
// - a tick late by less than the period that follows it keeps the schedule;
//   one late by that period or more (a stall) starts that period afresh from
//   itself, so the step it shows runs its full length and no burst of ticks
//   follows; so does a handler that itself runs past the next due time;
// - the next period is armed before the tick's handler runs, so ticks keep
//   coming while the handler sits in a modal box (its own error box too): the
//   box's event loop runs them nested. Such nesting stops at kMaxNestedTicks
//   handlers of one timer; a tick beyond that is skipped and its schedule goes on.
// Ticks reach the handler through the error guard.
class IntervalTimer {
public:
    // Each nested tick of a handler stuck in its error box opens another box;
    // past this depth the boxes would only pile up.
    static constexpr int kMaxNestedTicks = 4;

    IntervalTimer(TickSourceFactory& sources, int intervalMs, Qt::TimerType type = Qt::CoarseTimer);

    int interval() const { return m_interval; }
    void setInterval(int intervalMs);
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    void setTickHandler(std::function<void()> handler) { m_handler = std::move(handler); }
    // When the next tick falls due, on the clock of the factory the timer was
    // made from; -1 while no tick is coming.
    std::int64_t nextDueNs() const { return m_enabled && m_interval > 0 ? m_due : -1; }

private:
    void onWake();
    void armFrom(std::int64_t startNs);
    // Where a period of the given length starts that follows the latest tick.
    std::int64_t periodStartAfterTick(int intervalMs) const;

    std::unique_ptr<TickSource> m_source;
    std::function<void()> m_handler;
    int m_interval;
    bool m_enabled = false;
    int m_depth = 0;             // handlers of this timer's ticks now running
    std::int64_t m_due = 0;      // when the armed period ends
    std::int64_t m_tickDue = 0;  // when the latest tick was due
    std::int64_t m_tickAt = 0;   // and when it came
    std::uint64_t m_ticks = 0;   // ticks so far, to tell nested ones
};

}  // namespace toolkit
