#include "light/editor_light.h"

#include "light/precise_clock.h"

#include <algorithm>
#include <chrono>
#include <vector>

#ifdef __linux__
#include <linux/futex.h>
#include <pthread.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <ctime>
#endif

namespace light {

namespace {

// The wake-up delay the light's thread starts from, and the most it sleeps ahead of a
// frame (a wake later than that is a busy machine's, not the system's usual delay).
constexpr std::int64_t kFirstLeadNs = 20'000;
constexpr std::int64_t kMostLeadNs = 100'000;

}  // namespace

// The show's time: waits end early when the light is wanted for something else.
class EditorLight::Clock : public ShowClock {
public:
    explicit Clock(EditorLight& light) : m_light(light) {}
    // What ends a wait: Wake bits.
    void endWaitsOn(unsigned wakes) {
        std::lock_guard<std::mutex> lock(m_light.m_mutex);
        m_light.m_waitsEndOn = wakes;
    }

    std::int64_t now() override { return EditorLight::now(); }
    // Sleeps until the frame's time less the learned wake-up delay, and waits what is
    // left, if anything, on the clock: a frame never leaves before its time.
    bool waitUntil(std::int64_t dueNs) override {
        for (;;) {
            // Read before the check: a wake() after it ends the sleep below at once.
            const std::uint32_t wakes = m_light.m_wakes.load(std::memory_order_acquire);
            std::unique_lock<std::mutex> lock(m_light.m_mutex);
            if (m_light.m_pending & m_light.m_waitsEndOn) {
                return false;
            }
            const std::int64_t wakeNs = dueNs - m_lead.ns();
            if (now() >= wakeNs) {
                break;
            }
            if (sleepUntil(lock, wakeNs, wakes)) {
                if (m_light.m_pending & m_light.m_waitsEndOn) {
                    return false;
                }
                m_lead.learn(wakeNs, now());
                break;
            }
        }
        while (now() < dueNs) {
        }
        return true;
    }

private:
    // Sleeps until wakeNs, or until a wake() after the count read as `wakes`; true when
    // the time came. The lock is held again on return.
    bool sleepUntil(std::unique_lock<std::mutex>& lock, std::int64_t wakeNs, std::uint32_t wakes) {
#ifdef __linux__
        // On a word of its own rather than on the condition variable, whose mutex is taken
        // back at each wake as if contended and then costs a system call more to let go.
        lock.unlock();
        timespec at{};
        at.tv_sec = static_cast<time_t>(wakeNs / 1'000'000'000);
        at.tv_nsec = static_cast<long>(wakeNs % 1'000'000'000);
        const bool timedOut =
            ::syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&m_light.m_wakes),
                      FUTEX_WAIT_BITSET_PRIVATE, wakes, &at, nullptr,
                      FUTEX_BITSET_MATCH_ANY) != 0 &&
            errno == ETIMEDOUT;
        lock.lock();
        return timedOut;
#else
        (void)wakes;
        return m_light.m_changed.wait_until(
                   lock, std::chrono::steady_clock::time_point(std::chrono::nanoseconds(wakeNs))) ==
               std::cv_status::timeout;
#endif
    }

    EditorLight& m_light;
    WakeLead m_lead{kFirstLeadNs, kMostLeadNs};
};

// The steps of the show being played: the first ones came with Play, the window hands
// on the others ahead of the playback as it makes them.
class EditorLight::Feed : public ShowFeed {
public:
    Feed(EditorLight& light, std::vector<ShowStep> first)
        : m_light(light), m_steps(std::move(first)) {}

    const ShowStep* next(std::size_t index, bool& cut) override {
        cut = false;
        while (index - m_base >= m_steps.size()) {
            std::unique_lock<std::mutex> lock(m_light.m_mutex);
            for (;;) {
                if (m_light.m_pending & (kQuit | kStop | kPlay)) {
                    m_light.m_feedWaits = false;
                    cut = true;
                    return nullptr;
                }
                if (!m_light.m_more.empty()) {
                    break;
                }
                if (m_light.m_showComplete) {
                    m_light.m_feedWaits = false;
                    return nullptr;
                }
                // The window is behind (a long stall of its own): the step comes late.
                m_light.m_feedWaits = true;
                m_light.m_changed.wait(lock);
            }
            m_light.m_feedWaits = false;
            m_base += m_steps.size();
            m_steps = std::move(m_light.m_more.front());
            m_light.m_more.pop_front();
        }
        return &m_steps[index - m_base];
    }

private:
    EditorLight& m_light;
    std::vector<ShowStep> m_steps;  // from step m_base on
    std::size_t m_base = 0;
};

std::int64_t EditorLight::now() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

EditorLight::EditorLight(const LightSettings& settings,
                         std::function<void(const std::string&)> fault, OutputMaker makeOutput)
    : m_settings(settings), m_fault(std::move(fault)), m_makeOutput(std::move(makeOutput)) {
    m_thread = std::thread([this] { run(); });
}

EditorLight::~EditorLight() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_pending |= kQuit;
    }
    wake();
    m_thread.join();
}

void EditorLight::showLook(const Look& look) {
    bool wanted = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_look = look;
        m_hasLook = true;
        m_pending |= kLook;
        wanted = (m_waitsEndOn & kLook) != 0;
    }
    // During playback every step sets the fields: the light takes them only at its end,
    // and is not woken for each.
    if (wanted) {
        wake();
    }
}

void EditorLight::play(EffectShow show, std::int64_t startNs, bool complete) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_show = std::move(show);
        m_showStart = startNs;
        m_more.clear();
        m_showComplete = complete;
        m_pending |= kPlay;
        m_pending &= ~static_cast<unsigned>(kStop);
    }
    wake();
}

void EditorLight::playMore(std::vector<ShowStep> steps, bool complete) {
    bool waits = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!steps.empty()) {
            m_more.push_back(std::move(steps));
        }
        m_showComplete = complete;
        waits = m_feedWaits;
    }
    if (waits) {
        wake();
    }
}

void EditorLight::stop() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_more.clear();
        m_showComplete = true;
        m_pending |= kStop;
        // A Play not begun yet is called off with it.
        m_pending &= ~static_cast<unsigned>(kPlay);
        m_show.reset();
    }
    wake();
}

void EditorLight::wake() {
    m_changed.notify_all();
#ifdef __linux__
    m_wakes.fetch_add(1, std::memory_order_release);
    ::syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&m_wakes), FUTEX_WAKE_PRIVATE, INT_MAX,
              nullptr, nullptr, 0);
#endif
}

void EditorLight::tell(const std::string& line) {
    const std::int64_t t = now();
    if (m_toldAny && t - m_lastFault < kFaultGapNs) {
        return;
    }
    m_toldAny = true;
    m_lastFault = t;
    if (m_fault) {
        m_fault(line);
    }
}

void EditorLight::sendFrame(const ChannelValues& values, std::int64_t dueNs) {
    m_sentAny = true;
    m_wire = values;
    // The frame leaves at its time (the clock's wait saw to it): not read again.
    m_lastFrameNs = dueNs;
    if (!m_output) {
        // A host not found yet: looked up again at most once a second, by a frame.
        if (m_lastFrameNs < m_nextOpen) {
            return;
        }
        m_nextOpen = m_lastFrameNs + kFaultGapNs;
        std::string error;
        m_output = m_makeOutput(m_settings, error);
        if (!m_output) {
            tell(error);
            return;
        }
    }
    DmxData data{};
    const int channels = footprint(m_settings.layout);
    for (const int address : m_settings.addresses) {
        for (int c = 0; c < channels; ++c) {
            const int slot = address - 1 + c;
            if (slot >= 0 && slot < kDmxSlots) {
                data[static_cast<std::size_t>(slot)] = values[static_cast<std::size_t>(c)];
            }
        }
    }
    if (!m_output->send(data)) {
        tell(m_output->error());
    }
}

void EditorLight::run() {
#ifdef __linux__
    // Named for the system's tools (top -H, /proc/PID/task).
    ::pthread_setname_np(::pthread_self(), "brevanto-light");
    // Wake at the time asked, not up to the default 50 us later.
    ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    // Where the system allows it (RLIMIT_RTPRIO, or the right to raise priorities), the
    // light's thread goes before the painting and the X server on a busy machine: it
    // sleeps nearly all the time, and a frame waiting for another thread's time slice
    // would leave milliseconds late. Elsewhere it runs as any other thread.
    sched_param realtime{};
    realtime.sched_priority = 1;
    if (::pthread_setschedparam(::pthread_self(), SCHED_FIFO, &realtime) != 0) {
        ::setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), -10);
    }
#endif
    // Real-time or not, the clock learns how late the thread wakes.
    Clock clock(*this);
    ShowPlayer player(clock, [this](const Frame& frame) { sendFrame(frame.values, frame.dueNs); });
    ShowOptions options;
    options.channels = footprint(m_settings.layout);
    options.fps = m_settings.fps;
    options.loops = 1;
    const std::int64_t frameGap = static_cast<std::int64_t>(1e9 / m_settings.fps);
    constexpr unsigned kUrgent = kQuit | kStop | kPlay;

    for (;;) {
        std::optional<EffectShow> show;
        std::int64_t showStart = 0;
        Look look;
        bool hasLook = false;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_pending & kQuit) {
                break;
            }
            if (m_pending & kPlay) {
                show = std::move(m_show);
                m_show.reset();
                showStart = m_showStart;
            }
            m_pending &= ~static_cast<unsigned>(kPlay | kStop | kLook);
            look = m_look;
            hasLook = m_hasLook;
        }
        if (show) {
            // As brev play runs an effect: from a dark fixture, the Smooth channels of
            // the first step fading in.
            clock.endWaitsOn(kUrgent);
            Feed feed(*this, std::move(show->steps));
            show.reset();
            player.play(feed, options, showStart, ChannelValues{});
            continue;  // the end of the run, Stop or another Play: the fields again
        }
        const ChannelValues values =
            hasLook ? channelValues(m_settings.layout, look) : ChannelValues{};
        if (hasLook && (!m_sentAny || values != m_wire)) {
            // Changes within a frame of the last one go out together, a frame after it.
            clock.endWaitsOn(kUrgent);
            if (m_sentAny && !clock.waitUntil(m_lastFrameNs + frameGap)) {
                continue;
            }
            Look latest;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                latest = m_look;
                m_pending &= ~static_cast<unsigned>(kLook);
            }
            ShowStep held;
            held.intervalMs = 0;
            held.values = channelValues(m_settings.layout, latest);
            clock.endWaitsOn(kUrgent | kLook);
            player.play({held}, options);
        } else {
            clock.endWaitsOn(kUrgent | kLook);
            player.keepShowing(options);
        }
    }
    // The end, sent in full.
    clock.endWaitsOn(0);
    if (m_settings.blackout) {
        player.blackout();
    }
    if (m_sentAny) {
        player.finishRepeats(options);
    }
    if (m_output && !m_output->finish()) {
        tell(m_output->error());
    }
}

}  // namespace light
