#include "toolkit/interval_timer.h"

#include <algorithm>
#include <chrono>
#include <climits>

#include <QTimer>

#ifdef Q_OS_LINUX
#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>

#include <QSocketNotifier>
#endif

#include "toolkit/guard.h"

namespace toolkit {

namespace {

constexpr std::int64_t kNsPerMs = 1'000'000;

std::int64_t steadyNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A single-shot QTimer: whole milliseconds, rounded up so that a precise timer
// never wakes early. A coarse one may still wake up to 5 % early; the timer
// then waits for the rest.
class QtTimerSource : public TickSource {
public:
    explicit QtTimerSource(Qt::TimerType type) {
        m_timer.setTimerType(type);
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { wake(); });
    }
    std::int64_t now() const override { return steadyNs(); }
    void wakeAt(std::int64_t dueNs) override {
        const std::int64_t remainingNs = std::max<std::int64_t>(0, dueNs - now());
        const std::int64_t ms = (remainingNs + kNsPerMs - 1) / kNsPerMs;
        m_timer.start(int(std::min<std::int64_t>(ms, INT_MAX)));
    }
    void cancel() override { m_timer.stop(); }

private:
    QTimer m_timer;
};

#ifdef Q_OS_LINUX
// A timerfd on the monotonic clock (the clock of std::chrono::steady_clock),
// set to absolute times; the event loop's poll wakes when it expires. Waking a
// sleeping thread takes some tens of microseconds, more on a busy machine, so
// the fd expires a lead ahead and the rest is waited on the clock: a spin of
// at most that long per tick buys step changes within a few microseconds. The
// lead is the lateness that nine wakes in ten have kept to lately, and a little
// room, between kMinLeadNs and kMaxLeadNs. Wakes mostly come within some tens
// of microseconds and now and then much later: a lead of the longest lateness
// would be mostly spun away, a tenth of a core for steps of a millisecond, and
// one of twice the mean lateness is pulled up by the slow wakes too (40 us of
// every millisecond spun on a quiet machine). A wake later than the lead is
// late by a few microseconds, one in ten.
class TimerFdSource : public TickSource {
public:
    static constexpr std::int64_t kMinLeadNs = 20'000;
    static constexpr std::int64_t kMaxLeadNs = 150'000;
    // Beyond the lateness estimate, for a wake a little slower than those.
    static constexpr std::int64_t kRoomNs = 5'000;
    // A wake later than this after the fd's expiry found the thread busy (a
    // long handler or paint): it says nothing of how fast wakes come.
    static constexpr std::int64_t kBusyNs = 2 * kMaxLeadNs;

    explicit TimerFdSource(int fd) : m_fd(fd), m_notifier(fd, QSocketNotifier::Read) {
        QObject::connect(&m_notifier, &QSocketNotifier::activated, &m_notifier,
                         [this] { onExpiry(); });
    }
    ~TimerFdSource() override {
        m_notifier.setEnabled(false);
        ::close(m_fd);
    }
    std::int64_t now() const override {
        timespec ts{};
        ::clock_gettime(CLOCK_MONOTONIC, &ts);
        return std::int64_t(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
    }
    void wakeAt(std::int64_t dueNs) override {
        m_due = dueNs;
        // A time of zero would disarm: a time in the past expires at once.
        const std::int64_t at = std::max<std::int64_t>(dueNs - lead(), 1);
        m_expiry = at;
        itimerspec spec{};
        spec.it_value.tv_sec = time_t(at / 1'000'000'000);
        spec.it_value.tv_nsec = long(at % 1'000'000'000);
        ::timerfd_settime(m_fd, TFD_TIMER_ABSTIME, &spec, nullptr);
    }
    void cancel() override {
        const itimerspec off{};
        ::timerfd_settime(m_fd, TFD_TIMER_ABSTIME, &off, nullptr);
        drain();
    }

private:
    // Reading clears the expiry, so that a nested event loop inside the tick
    // does not see it again.
    bool drain() {
        std::uint64_t expirations = 0;
        bool expired = false;
        while (::read(m_fd, &expirations, sizeof expirations) > 0) {
            expired = true;
        }
        return expired;
    }
    std::int64_t lead() const {
        return std::clamp<std::int64_t>(m_lateness + kRoomNs, kMinLeadNs, kMaxLeadNs);
    }
    // A running estimate of the lateness nine wakes in ten keep to: a later
    // wake raises it by a step, an earlier one lowers it by a ninth of that,
    // so it settles where one wake in ten is later. Steps of an eighth of it
    // follow a busier or quieter machine within some tens of wakes.
    void learnLateness(std::int64_t late) {
        const std::int64_t step = std::max<std::int64_t>(m_lateness / 8, 1'000);
        if (late > m_lateness) {
            m_lateness = std::min(m_lateness + step, kMaxLeadNs);
        } else {
            m_lateness = std::max<std::int64_t>(m_lateness - step / 9, 0);
        }
    }
    void onExpiry() {
        if (!drain()) {
            return;
        }
        const std::int64_t woken = now();
        const std::int64_t late = std::max<std::int64_t>(woken - m_expiry, 0);
        if (late < kBusyNs) {
            learnLateness(late);
        }
        while (now() < m_due && m_due - now() <= kMaxLeadNs) {
        }
        wake();
    }

    int m_fd;
    QSocketNotifier m_notifier;
    std::int64_t m_due = 0;
    std::int64_t m_expiry = 0;                 // when the fd is set to expire
    std::int64_t m_lateness = kMaxLeadNs / 2;  // how late nine wakes in ten come after that
};
#endif

class QtTickSourceFactory : public TickSourceFactory {
public:
    std::unique_ptr<TickSource> create(Qt::TimerType type) override {
#ifdef Q_OS_LINUX
        if (type == Qt::PreciseTimer) {
            const int fd = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
            if (fd >= 0) {
                return std::make_unique<TimerFdSource>(fd);
            }
        }
#endif
        return std::make_unique<QtTimerSource>(type);
    }
};

}  // namespace

TickSourceFactory& qtTickSources() {
    static QtTickSourceFactory factory;
    return factory;
}

IntervalTimer::IntervalTimer(TickSourceFactory& sources, int intervalMs, Qt::TimerType type)
    : m_source(sources.create(type)), m_interval(std::max(intervalMs, 0)) {
    m_source->setWakeCallback([this] { onWake(); });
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
    if (intervalMs == 0) {
        m_source->cancel();
    } else if (m_depth > 0) {
        armFrom(periodStartAfterTick(intervalMs));
    } else {
        armFrom(m_source->now());
    }
}

void IntervalTimer::setEnabled(bool enabled) {
    if (enabled == m_enabled) {
        return;
    }
    m_enabled = enabled;
    if (enabled && m_interval > 0) {
        armFrom(m_source->now());
    } else {
        m_source->cancel();
    }
}

void IntervalTimer::armFrom(std::int64_t startNs) {
    m_due = startNs + m_interval * kNsPerMs;
    m_source->wakeAt(m_due);
}

std::int64_t IntervalTimer::periodStartAfterTick(int intervalMs) const {
    const bool stalled = m_tickAt - m_tickDue >= intervalMs * kNsPerMs;
    return stalled ? m_tickAt : m_tickDue;
}

void IntervalTimer::onWake() {
    if (!m_enabled || m_interval <= 0) {
        return;
    }
    const std::int64_t now = m_source->now();
    if (now < m_due) {
        m_source->wakeAt(m_due);
        return;
    }
    m_tickDue = m_due;
    m_tickAt = now;
    const std::uint64_t tick = ++m_ticks;
    armFrom(periodStartAfterTick(m_interval));
    if (!m_handler || m_depth >= kMaxNestedTicks) {
        return;
    }
    ++m_depth;
    runGuarded(m_handler);
    --m_depth;
    // A handler that stalled past the next due time, with no tick nested in
    // it, is a stall too: what it showed gets its full period from now on,
    // instead of being replaced at once.
    if (tick == m_ticks && m_enabled && m_interval > 0) {
        const std::int64_t end = m_source->now();
        if (end >= m_due) {
            m_tickDue = m_tickAt = end;
            armFrom(end);
        }
    }
}

}  // namespace toolkit
