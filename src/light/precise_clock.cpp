#include "light/precise_clock.h"

#include <algorithm>
#include <chrono>
#include <thread>

#ifdef _WIN32
#include <windows.h>
// After windows.h, whose types it uses.
#include <timeapi.h>
#else
#include <cerrno>
#include <ctime>
#endif

namespace light {

namespace {

#ifdef _WIN32
// Windows sleeps in whole timer periods of 1 ms at best (after timeBeginPeriod).
constexpr std::int64_t kLeadNs = 2'000'000;
#else
// Waking a sleeping thread takes some tens of microseconds, more on a busy machine.
// The whole stretch is waited on the clock, so that every frame, not most, leaves
// within microseconds of its time: a fraction of a per cent of a processor at the
// usual frame rates.
constexpr std::int64_t kLeadNs = 150'000;
#endif
// Long sleeps are cut into pieces so that an end of the show is noticed soon.
constexpr std::int64_t kLongestSleepNs = 50'000'000;

}  // namespace

PreciseClock::PreciseClock() {
#ifdef _WIN32
    timeBeginPeriod(1);
#endif
}

PreciseClock::~PreciseClock() {
#ifdef _WIN32
    timeEndPeriod(1);
#endif
}

std::int64_t PreciseClock::leadNs() {
    return kLeadNs;
}

std::int64_t PreciseClock::now() {
#ifdef _WIN32
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
#else
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::int64_t(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
#endif
}

void PreciseClock::sleepUntil(std::int64_t ns) {
#ifdef _WIN32
    const std::int64_t left = ns - now();
    if (left > 0) {
        Sleep(static_cast<DWORD>(left / 1'000'000));
    }
#else
    timespec ts{};
    ts.tv_sec = time_t(ns / 1'000'000'000);
    ts.tv_nsec = long(ns % 1'000'000'000);
    // A signal ends the sleep early; the caller looks at the clock again.
    ::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr);
#endif
}

bool PreciseClock::waitUntil(std::int64_t dueNs) {
    for (;;) {
        if (stopped()) {
            return false;
        }
        std::int64_t t = now();
        if (m_goOn && t >= m_nextPoll) {
            if (!m_goOn()) {
                return false;
            }
            t = now();
            m_nextPoll = t + m_pollNs;
        }
        if (dueNs - t <= kLeadNs) {
            break;
        }
        std::int64_t wake = std::min(dueNs - kLeadNs, t + kLongestSleepNs);
        if (m_goOn) {
            wake = std::min(wake, m_nextPoll);
        }
        sleepUntil(wake);
    }
    while (now() < dueNs) {
        if (stopped()) {
            return false;
        }
    }
    return !stopped();
}

}  // namespace light
