#pragma once

#include <csignal>
#include <cstdint>
#include <functional>

#include "light/show_player.h"

namespace light {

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
