#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "light/fixture.h"

// Plays a list of steps as DMX frames at their times: a frame at each step's start,
// frames every 1/fps while a Smooth channel fades, a refresh while nothing changes,
// and a last frame at the end of the run.
namespace light {

struct ShowStep {
    std::int32_t intervalMs = 0;               // 0 holds the show on this step
    ChannelValues values{};                    // what the fixture's channels reach
    std::array<bool, kMaxFootprint> smooth{};  // per channel: fade, else jump at the start
};

struct ShowOptions {
    int channels = 4;
    double fps = 44;
    int loops = 1;          // 0: for ever
    bool blackout = false;  // zeros as the last frame
    // When the values stop changing, the frame that brought them is sent twice more,
    // a frame apart (at most 1/44 s), and then again this often (E1.31 asks for three packets
    // before it goes quiet and a keep-alive every 800 to 1000 ms; receivers drop a source they have
    // not heard from for a few seconds).
    int repeats = 2;
    std::int64_t refreshNs = 900'000'000;
};

// The time the show runs on, and its waits.
class ShowClock {
public:
    virtual ~ShowClock() = default;
    // Nanoseconds on a steady clock.
    virtual std::int64_t now() = 0;
    // Waits until the time; false when the wait was cut short (the show is to end).
    virtual bool waitUntil(std::int64_t dueNs) = 0;
};

// The steps of a show that is still being made, handed out one by one.
class ShowFeed {
public:
    virtual ~ShowFeed() = default;
    // The step at `index` (asked in order, from 0), valid until the next call; none
    // at the show's end, or with `cut` set when the show is to end before it.
    virtual const ShowStep* next(std::size_t index, bool& cut) = 0;
};

struct Frame {
    std::int64_t dueNs;
    ChannelValues values;
};

class ShowPlayer {
public:
    using FrameSink = std::function<void(const Frame&)>;
    using StepStarted = std::function<void(std::size_t step)>;

    ShowPlayer(ShowClock& clock, FrameSink sink) : m_clock(clock), m_sink(std::move(sink)) {}
    void setStepStarted(StepStarted callback) { m_stepStarted = std::move(callback); }

    // Plays the steps from now; true when the run ended, false when a wait was cut
    // short. A Smooth channel fades from what the fixture shows when its step starts.
    bool play(const std::vector<ShowStep>& steps, const ShowOptions& options);
    // Plays the steps as a player just made would, from startNs (which may have passed),
    // the first step's Smooth channels fading from `fromValues`.
    bool play(const std::vector<ShowStep>& steps, const ShowOptions& options, std::int64_t startNs,
              const ChannelValues& fromValues);
    // The same, once, for steps that come from a feed as they are made.
    bool play(ShowFeed& feed, const ShowOptions& options, std::int64_t startNs,
              const ChannelValues& fromValues);
    // Refreshes the last frame until a wait is cut short (between runs).
    void keepShowing(const ShowOptions& options);
    // Sends zeros at once, as the fixture's last frame.
    void blackout();
    // Sends what is left of the repeats of the last frame, before the show ends.
    void finishRepeats(const ShowOptions& options);

    // What the fixture shows now, and when the last frame was sent.
    const ChannelValues& shown() const { return m_shown; }

private:
    bool playFrom(const std::vector<ShowStep>& steps, const ShowOptions& options,
                  std::int64_t startNs);
    // One step from `start`, which it moves to the step's end; false when a wait was
    // cut short or the step holds the show.
    bool playStep(std::size_t i, const ShowStep& step, const ShowOptions& options,
                  std::int64_t& start);
    // The run's last frame, at its end.
    bool finishRun(const ShowOptions& options, std::int64_t endNs);
    void send(std::int64_t dueNs, const ChannelValues& values);
    bool refreshUntil(std::int64_t endNs, const ShowOptions& options);

    ShowClock& m_clock;
    FrameSink m_sink;
    StepStarted m_stepStarted;
    ChannelValues m_shown{};  // dark until the first frame
    std::int64_t m_lastSent = 0;
    bool m_sentAny = false;
    int m_repeats = 2;
    int m_repeatsLeft = 0;  // of the last frame's values, a frame apart
};

// A fade's value at t of d nanoseconds, from `from` to `to`, rounded halves up.
std::uint8_t fadeValue(std::uint8_t from, std::uint8_t to, std::int64_t t, std::int64_t d);

}  // namespace light
