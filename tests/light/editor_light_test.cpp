// The editor's light on its own thread, into an output that records what it is given:
// the value fields within a frame, a show as brev play plays it, Stop, the faults told
// at most once a second, and what is sent at the end.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "light/editor_light.h"
#include "light/effect_show.h"
#include "light/show_player.h"

namespace {

using light::ChannelValues;
using light::DmxData;
using light::EditorLight;

constexpr std::int64_t kMs = 1'000'000;

// What the outputs were given, shared with the test.
struct Wire {
    struct Sent {
        std::int64_t at;
        DmxData data;
    };
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Sent> frames;
    std::vector<std::string> faults;
    int made = 0;       // outputs made
    int refused = 0;    // times a maker was asked and made none
    int finished = 0;   // finish() calls
    int failSends = 0;  // the next this many sends fail
    int failMakes = 0;  // the next this many makes fail

    // Waits (at most 10 s) until the predicate holds; its result.
    template <typename Pred>
    bool waitFor(Pred pred) {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(10), [&] { return pred(); });
    }
    std::vector<ChannelValues> valuesAt(int address, int channels) {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<ChannelValues> out;
        for (const Sent& s : frames) {
            ChannelValues v{};
            for (int c = 0; c < channels; ++c) {
                v[static_cast<size_t>(c)] = s.data[static_cast<size_t>(address - 1 + c)];
            }
            out.push_back(v);
        }
        return out;
    }
};

class RecordingOutput : public light::FrameOutput {
public:
    explicit RecordingOutput(Wire& wire) : m_wire(wire) {}
    bool send(const DmxData& data) override {
        std::lock_guard<std::mutex> lock(m_wire.mutex);
        if (m_wire.failSends > 0) {
            --m_wire.failSends;
            m_wire.changed.notify_all();
            return false;
        }
        m_wire.frames.push_back({EditorLight::now(), data});
        m_wire.changed.notify_all();
        return true;
    }
    bool finish() override {
        std::lock_guard<std::mutex> lock(m_wire.mutex);
        ++m_wire.finished;
        m_wire.changed.notify_all();
        return true;
    }
    std::string error() const override { return "cannot send to 192.0.2.1: Network unreachable"; }

private:
    Wire& m_wire;
};

struct Rig {
    Wire wire;
    std::unique_ptr<EditorLight> light;

    explicit Rig(light::LightSettings settings) {
        light = std::make_unique<EditorLight>(
            settings,
            [this](const std::string& line) {
                std::lock_guard<std::mutex> lock(wire.mutex);
                wire.faults.push_back(line);
                wire.changed.notify_all();
            },
            [this](const light::LightSettings&,
                   std::string& error) -> std::unique_ptr<light::FrameOutput> {
                std::lock_guard<std::mutex> lock(wire.mutex);
                if (wire.failMakes > 0) {
                    --wire.failMakes;
                    ++wire.refused;
                    error = "cannot find the IPv4 address of \"lamp.invalid\"";
                    return nullptr;
                }
                ++wire.made;
                return std::make_unique<RecordingOutput>(wire);
            });
    }
    size_t frameCount() {
        std::lock_guard<std::mutex> lock(wire.mutex);
        return wire.frames.size();
    }
};

light::Look look(int r, int g, int b, int share) {
    light::Look l;
    l.red = r;
    l.green = g;
    l.blue = b;
    l.whiteShare = share;
    return l;
}

light::LightSettings settings(std::vector<int> addresses = {1}, bool blackout = false) {
    light::LightSettings s;
    s.addresses = std::move(addresses);
    s.blackout = blackout;
    s.fps = 40;
    return s;
}

light::ShowStep showStep(std::int32_t ms, ChannelValues values, bool smooth) {
    light::ShowStep s;
    s.intervalMs = ms;
    s.values = values;
    s.smooth.fill(smooth);
    return s;
}

// What ShowPlayer sends for the steps from a dark fixture on a clock that is never late:
// the frames brev play sends for them.
class ExactClock : public light::ShowClock {
public:
    std::int64_t now() override { return m_now; }
    bool waitUntil(std::int64_t due) override {
        if (due > m_end) {
            return false;
        }
        m_now = std::max(m_now, due);
        return true;
    }
    std::int64_t m_now = 0;
    std::int64_t m_end = 0;
};

std::vector<light::Frame> brevPlayFrames(const std::vector<light::ShowStep>& steps,
                                         const light::ShowOptions& options) {
    ExactClock clock;
    std::vector<light::Frame> frames;
    light::ShowPlayer player(clock, [&](const light::Frame& f) { frames.push_back(f); });
    std::int64_t total = 0;
    for (const auto& s : steps) {
        total += s.intervalMs * kMs;
    }
    clock.m_end = total;
    player.play(steps, options);
    return frames;
}

}  // namespace

TEST(EditorLight, TheFieldsReachEveryFixtureOfTheRowAndEachChangeIsSent) {
    Rig rig(settings({1, 10, 509}));
    struct Case {
        light::Look look;
        ChannelValues expected;
    } cases[] = {
        {look(255, 0, 0, 0), {255, 0, 0, 0}},
        {look(255, 128, 0, 50), {128, 64, 0, 128}},
        {look(0, 0, 0, 100), {0, 0, 0, 255}},
        {look(10, 20, 30, 0), {10, 20, 30, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.expected));
        rig.light->showLook(c.look);
        ASSERT_TRUE(rig.wire.waitFor([&] {
            if (rig.wire.frames.empty()) {
                return false;
            }
            const DmxData& d = rig.wire.frames.back().data;
            return d[0] == c.expected[0] && d[1] == c.expected[1] && d[2] == c.expected[2] &&
                   d[3] == c.expected[3];
        }));
        for (const int address : {1, 10, 509}) {
            EXPECT_EQ(rig.wire.valuesAt(address, 4).back(), c.expected) << "address " << address;
        }
        const DmxData last = rig.wire.frames.back().data;
        EXPECT_EQ(std::count(last.begin(), last.end(), 0),
                  512 - 3 * 4 + 3 * std::count(c.expected.begin(), c.expected.begin() + 4, 0));
    }
}

TEST(EditorLight, ChangesWithinAFrameGoOutTogetherAFrameApart) {
    Rig rig(settings());
    rig.light->showLook(look(1, 0, 0, 0));
    ASSERT_TRUE(rig.wire.waitFor([&] { return !rig.wire.frames.empty(); }));
    // Many changes at once: the light sends the last, never one frame per change.
    for (int red = 2; red <= 200; ++red) {
        rig.light->showLook(look(red, 0, 0, 0));
    }
    ASSERT_TRUE(rig.wire.waitFor(
        [&] { return !rig.wire.frames.empty() && rig.wire.frames.back().data[0] == 200; }));
    const auto reds = rig.wire.valuesAt(1, 1);
    std::vector<int> changes;
    for (size_t i = 0; i < reds.size(); ++i) {
        if (i == 0 || reds[i][0] != reds[i - 1][0]) {
            changes.push_back(reds[i][0]);
        }
    }
    EXPECT_LT(changes.size(), 10U) << testing::PrintToString(changes);
    EXPECT_EQ(changes.back(), 200);
    // Changed values are never sent closer than a frame (1/40 s) after the one before.
    std::lock_guard<std::mutex> lock(rig.wire.mutex);
    for (size_t i = 1; i < rig.wire.frames.size(); ++i) {
        if (rig.wire.frames[i].data[0] != rig.wire.frames[i - 1].data[0]) {
            EXPECT_GE(rig.wire.frames[i].at - rig.wire.frames[i - 1].at, 25 * kMs - kMs / 10);
        }
    }
}

TEST(EditorLight, AValueThatStopsChangingIsRepeatedAndKeptAlive) {
    Rig rig(settings());
    rig.light->showLook(look(7, 0, 0, 0));
    // The frame, its two repeats and a keep-alive 900 ms later.
    ASSERT_TRUE(rig.wire.waitFor([&] { return rig.wire.frames.size() >= 4; }));
    for (const auto& v : rig.wire.valuesAt(1, 4)) {
        EXPECT_EQ(v, (ChannelValues{7, 0, 0, 0, 0}));
    }
    std::lock_guard<std::mutex> lock(rig.wire.mutex);
    EXPECT_GE(rig.wire.frames[3].at - rig.wire.frames[2].at, 800 * kMs);
}

TEST(EditorLight, PlaybackSendsTheFramesBrevPlaySendsAndStopGivesBackTheFields) {
    light::LightSettings s = settings();
    s.fps = 20;
    Rig rig(s);
    const light::Look fields = look(9, 9, 9, 0);
    rig.light->showLook(fields);
    ASSERT_TRUE(rig.wire.waitFor([&] { return !rig.wire.frames.empty(); }));
    const size_t before = rig.frameCount();

    light::EffectShow show;
    show.steps = {showStep(300, {255, 0, 0, 0}, false), showStep(400, {0, 128, 0, 128}, true),
                  showStep(200, {0, 0, 255, 0}, false)};
    light::ShowOptions options;
    options.channels = 4;
    options.fps = 20;
    const auto expected = brevPlayFrames(show.steps, options);
    const std::int64_t start = EditorLight::now() + 50 * kMs;
    rig.light->play(show, start);
    ASSERT_TRUE(
        rig.wire.waitFor([&] { return rig.wire.frames.size() >= before + expected.size(); }));
    std::vector<Wire::Sent> got;
    {
        std::lock_guard<std::mutex> lock(rig.wire.mutex);
        got.assign(rig.wire.frames.begin() + static_cast<long>(before),
                   rig.wire.frames.begin() + static_cast<long>(before + expected.size()));
    }
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        for (int c = 0; c < 4; ++c) {
            EXPECT_EQ(got[i].data[static_cast<size_t>(c)],
                      expected[i].values[static_cast<size_t>(c)]);
        }
        // Sent at the frame's time; how close is the benchmark's business.
        EXPECT_GE(got[i].at, start + expected[i].dueNs);
    }

    // A held show, stopped: the fields again within a frame.
    light::EffectShow held;
    held.steps = {showStep(0, {50, 60, 70, 80}, false)};
    rig.light->play(held, EditorLight::now());
    ASSERT_TRUE(rig.wire.waitFor(
        [&] { return !rig.wire.frames.empty() && rig.wire.frames.back().data[0] == 50; }));
    rig.light->stop();
    ASSERT_TRUE(rig.wire.waitFor(
        [&] { return !rig.wire.frames.empty() && rig.wire.frames.back().data[0] == 9; }));
    EXPECT_EQ(rig.wire.valuesAt(1, 4).back(), (ChannelValues{9, 9, 9, 0, 0}));
}

TEST(EditorLight, AStopBeforeThePlayBeganCallsItOff) {
    Rig rig(settings());
    rig.light->showLook(look(3, 0, 0, 0));
    ASSERT_TRUE(rig.wire.waitFor([&] { return !rig.wire.frames.empty(); }));
    light::EffectShow held;
    held.steps = {showStep(0, {50, 60, 70, 80}, false)};
    rig.light->play(held, EditorLight::now() + 200 * kMs);
    rig.light->stop();
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    for (const auto& v : rig.wire.valuesAt(1, 4)) {
        EXPECT_EQ(v[0], 3);
    }
}

TEST(EditorLight, AHostNotFoundIsToldAtMostOnceASecondAndLookedUpAgain) {
    light::LightSettings s = settings();
    Wire* wire = nullptr;
    {
        Rig rig(s);
        wire = &rig.wire;
        {
            std::lock_guard<std::mutex> lock(rig.wire.mutex);
            rig.wire.failMakes = 2;
        }
        const auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < 40; ++i) {
            rig.light->showLook(look(i, 0, 0, 0));
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // Looked up again (at most once a second) until found; then the light goes on.
        ASSERT_TRUE(rig.wire.waitFor([&] { return !rig.wire.frames.empty(); }));
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        std::lock_guard<std::mutex> lock(rig.wire.mutex);
        EXPECT_EQ(rig.wire.refused, 2);
        EXPECT_EQ(rig.wire.made, 1);
        ASSERT_GE(rig.wire.faults.size(), 1U);
        EXPECT_LE(static_cast<double>(rig.wire.faults.size()), seconds + 1);
        EXPECT_EQ(rig.wire.faults.front(), "cannot find the IPv4 address of \"lamp.invalid\"");
        EXPECT_EQ(rig.wire.frames.back().data[0], 39);
    }
    (void)wire;
}

TEST(EditorLight, SendErrorsAreToldAtMostOnceASecondAndTheLightGoesOn) {
    Rig rig(settings());
    {
        std::lock_guard<std::mutex> lock(rig.wire.mutex);
        rig.wire.failSends = 30;
    }
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < 60; ++i) {
        rig.light->showLook(look(i, 0, 0, 0));
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(rig.wire.waitFor(
        [&] { return !rig.wire.frames.empty() && rig.wire.frames.back().data[0] == 59; }));
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::lock_guard<std::mutex> lock(rig.wire.mutex);
    ASSERT_GE(rig.wire.faults.size(), 1U);
    EXPECT_LE(static_cast<double>(rig.wire.faults.size()), seconds + 1);
    EXPECT_EQ(rig.wire.faults.front(), "cannot send to 192.0.2.1: Network unreachable");
}

TEST(EditorLight, TheEndSendsTheLastFrameAgainOrZerosAndEndsTheStream) {
    for (const bool blackout : {false, true}) {
        SCOPED_TRACE(blackout);
        auto rig = std::make_unique<Rig>(settings({1}, blackout));
        rig->light->showLook(look(100, 0, 0, 0));
        ASSERT_TRUE(rig->wire.waitFor([&] { return !rig->wire.frames.empty(); }));
        const size_t before = rig->frameCount();
        rig->light.reset();  // the editor ends
        const auto values = rig->wire.valuesAt(1, 4);
        EXPECT_EQ(rig->wire.finished, 1);
        if (blackout) {
            ASSERT_EQ(values.size(), before + 3);  // zeros and their two repeats
            for (size_t i = before; i < values.size(); ++i) {
                EXPECT_EQ(values[i], ChannelValues{});
            }
        } else {
            ASSERT_GE(values.size(), 3U);  // the frame's repeats are sent before it ends
            EXPECT_EQ(values.back(), (ChannelValues{100, 0, 0, 0, 0}));
        }
    }
}
