#include "light/show_player.h"

#include <algorithm>
#include <cmath>

namespace light {

namespace {

constexpr std::int64_t kNsPerMs = 1'000'000;

// The k-th frame's offset from its step's start.
std::int64_t frameOffset(std::int64_t k, double fps) {
    return std::llround(static_cast<double>(k) * 1e9 / fps);
}

// How far apart the repeats of a frame are: a frame, or the DMX refresh of a full
// universe where frames are rarer, so that the end of a show is not held up.
std::int64_t repeatGap(double fps) {
    return frameOffset(1, std::max(fps, 44.0));
}

}  // namespace

std::uint8_t fadeValue(std::uint8_t from, std::uint8_t to, std::int64_t t, std::int64_t d) {
    if (d <= 0 || t >= d) {
        return to;
    }
    if (t <= 0) {
        return from;
    }
    const std::int64_t span = std::int64_t{to} - from;
    // from + span * t / d, rounded: floor((2 * span * t + d) / (2 * d)) for either sign.
    const std::int64_t num = 2 * span * t + d;
    const std::int64_t den = 2 * d;
    const std::int64_t q = num >= 0 ? num / den : -((-num + den - 1) / den);
    return static_cast<std::uint8_t>(std::clamp<std::int64_t>(from + q, 0, 255));
}

void ShowPlayer::send(std::int64_t dueNs, const ChannelValues& values) {
    if (!m_sentAny || values != m_shown) {
        m_repeatsLeft = m_repeats;
    } else if (m_repeatsLeft > 0) {
        --m_repeatsLeft;
    }
    m_sentAny = true;
    m_lastSent = dueNs;
    m_shown = values;
    m_sink(Frame{dueNs, values});
}

bool ShowPlayer::refreshUntil(std::int64_t endNs, const ShowOptions& options) {
    const auto next = [&] {
        return m_lastSent + (m_repeatsLeft > 0 ? repeatGap(options.fps) : options.refreshNs);
    };
    for (std::int64_t due = next(); due < endNs; due = next()) {
        if (!m_clock.waitUntil(due)) {
            return false;
        }
        // After a stall (a suspended machine, say) one frame now, not every one missed.
        const std::int64_t now = m_clock.now();
        send(now - due > options.refreshNs ? now : due, m_shown);
    }
    return true;
}

bool ShowPlayer::play(const std::vector<ShowStep>& steps, const ShowOptions& options) {
    return playFrom(steps, options, m_clock.now());
}

bool ShowPlayer::play(const std::vector<ShowStep>& steps, const ShowOptions& options,
                      std::int64_t startNs, const ChannelValues& fromValues) {
    // A run of its own, as a newly made player would play it.
    m_shown = fromValues;
    m_sentAny = false;
    return playFrom(steps, options, startNs);
}

bool ShowPlayer::playFrom(const std::vector<ShowStep>& steps, const ShowOptions& options,
                          std::int64_t startNs) {
    m_repeats = options.repeats;
    if (steps.empty()) {
        return true;
    }
    std::int64_t start = startNs;
    for (int loop = 0; options.loops == 0 || loop < options.loops; ++loop) {
        for (std::size_t i = 0; i < steps.size(); ++i) {
            if (!playStep(i, steps[i], options, start)) {
                return false;
            }
        }
    }
    return finishRun(options, start);
}

bool ShowPlayer::play(ShowFeed& feed, const ShowOptions& options, std::int64_t startNs,
                      const ChannelValues& fromValues) {
    m_shown = fromValues;
    m_sentAny = false;
    m_repeats = options.repeats;
    std::int64_t start = startNs;
    std::size_t i = 0;
    for (;; ++i) {
        bool cut = false;
        const ShowStep* step = feed.next(i, cut);
        if (cut) {
            return false;
        }
        if (!step) {
            break;
        }
        if (!playStep(i, *step, options, start)) {
            return false;
        }
    }
    return i == 0 || finishRun(options, start);
}

bool ShowPlayer::finishRun(const ShowOptions& options, std::int64_t endNs) {
    if (!m_clock.waitUntil(endNs)) {
        return false;
    }
    send(endNs, options.blackout ? ChannelValues{} : m_shown);
    return true;
}

bool ShowPlayer::playStep(std::size_t i, const ShowStep& step, const ShowOptions& options,
                          std::int64_t& start) {
    if (!m_clock.waitUntil(start)) {
        return false;
    }
    const std::int64_t length = std::int64_t{step.intervalMs} * kNsPerMs;
    // A step that begins a whole step late (the machine stalled) gets its full
    // length from now, as the window's playback timer does, instead of a burst.
    const std::int64_t now = m_clock.now();
    if (length > 0 && now - start >= length) {
        start = now;
    }
    if (m_stepStarted) {
        m_stepStarted(i);
    }
    const ChannelValues from = m_shown;
    bool fades = false;
    ChannelValues first = step.values;
    for (int c = 0; c < options.channels; ++c) {
        if (step.smooth[c]) {
            first[c] = from[c];
            fades |= from[c] != step.values[c];
        }
    }
    send(start, first);
    if (length <= 0) {
        // Held until the show is ended.
        while (refreshUntil(m_lastSent + 2 * options.refreshNs, options)) {
        }
        return false;
    }
    const std::int64_t end = start + length;
    if (fades && length > 0) {
        for (std::int64_t k = 1;; ++k) {
            std::int64_t due = start + frameOffset(k, options.fps);
            if (due >= end) {
                break;
            }
            if (!m_clock.waitUntil(due)) {
                return false;
            }
            // Frames whose time has passed are skipped, not sent in a burst.
            const std::int64_t at = m_clock.now();
            while (start + frameOffset(k + 1, options.fps) <= at &&
                   start + frameOffset(k + 1, options.fps) < end) {
                ++k;
                due = start + frameOffset(k, options.fps);
            }
            ChannelValues values = step.values;
            for (int c = 0; c < options.channels; ++c) {
                if (step.smooth[c]) {
                    values[c] = fadeValue(from[c], step.values[c], due - start, length);
                }
            }
            send(due, values);
        }
        m_shown = step.values;  // the fade ends at the step's end
    } else if (!refreshUntil(end, options)) {
        return false;
    }
    m_shown = step.values;
    start = end;
    return true;
}

void ShowPlayer::keepShowing(const ShowOptions& options) {
    if (!m_sentAny) {
        // Nothing shown, nothing to keep: only wait.
        while (m_clock.waitUntil(m_clock.now() + options.refreshNs)) {
        }
        return;
    }
    while (refreshUntil(m_lastSent + 2 * options.refreshNs, options)) {
    }
}

void ShowPlayer::finishRepeats(const ShowOptions& options) {
    while (m_repeatsLeft > 0) {
        const std::int64_t due = m_lastSent + repeatGap(options.fps);
        if (!m_clock.waitUntil(due)) {
            return;
        }
        send(due, m_shown);
    }
}

void ShowPlayer::blackout() {
    send(m_clock.now(), ChannelValues{});
}

}  // namespace light
