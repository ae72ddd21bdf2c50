#pragma once

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <functional>

#include "light/show_player.h"

namespace light {

// How long before a due time a sleep is to end so that the thread wakes at about that
// time: learned from how late its wakes come (the system's wake-up delay, a few
// microseconds on an idle machine, tens on a busy or virtual one). It settles where one
// wake in eight comes before its time and waits the last microseconds on the clock;
// the others come a few microseconds late. A fixed stretch long enough for the slow
// wakes would be waited on the clock in full by every fast one.
class WakeLead {
public:
    WakeLead(std::int64_t firstNs, std::int64_t mostNs)
        : m_leadNs(std::clamp<std::int64_t>(firstNs, 0, mostNs)), m_mostNs(mostNs) {}
    std::int64_t ns() const { return m_leadNs; }
    // A sleep asked to end at askedNs ended at wokeNs. Small steps, so that one wake
    // held up by a busy moment moves the lead by half a microsecond only.
    void learn(std::int64_t askedNs, std::int64_t wokeNs) {
        if (wokeNs - askedNs > m_leadNs) {
            m_leadNs = std::min(m_leadNs + kUpNs, m_mostNs);
        } else {
            m_leadNs = std::max<std::int64_t>(m_leadNs - kDownNs, 0);
        }
    }

private:
    // Up seven times as often as down where one wake in eight comes early.
    static constexpr std::int64_t kUpNs = 500;
    static constexpr std::int64_t kDownNs = 7 * kUpNs;
    std::int64_t m_leadNs;
    std::int64_t m_mostNs;
};

// Real time for a show: sleeps until shortly before a frame is due and waits the
// last stretch on the clock, so a frame leaves within microseconds of its time
// rather than at the system timer's next tick. Between frames it asks `goOn`
// (at most every pollNs, never in the last stretch) whether the show is still wanted.
class PreciseClock : public ShowClock {
public:
    PreciseClock();
    ~PreciseClock() override;
    PreciseClock(const PreciseClock&) = delete;
    PreciseClock& operator=(const PreciseClock&) = delete;

    void setGoOn(std::function<bool()> goOn, std::int64_t pollNs) {
        m_goOn = std::move(goOn);
        m_pollNs = pollNs;
    }

    // A flag (set by a signal handler, say) that cuts every wait short at once: it is
    // looked at whenever the clock wakes, also in the last stretch, where goOn is not.
    void setStopFlag(const volatile std::sig_atomic_t* stop) { m_stop = stop; }

    std::int64_t now() override;
    bool waitUntil(std::int64_t dueNs) override;

    // How long ahead of a due time the sleep ends.
    static std::int64_t leadNs();

private:
    void sleepUntil(std::int64_t ns);

    bool stopped() const { return m_stop && *m_stop != 0; }

    std::function<bool()> m_goOn;
    const volatile std::sig_atomic_t* m_stop = nullptr;
    std::int64_t m_pollNs = 50'000'000;
    std::int64_t m_nextPoll = 0;
};

}  // namespace light
