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

// Times in these tests are 64-bit counts of nanoseconds, and this is one millisecond of them.
constexpr std::int64_t kMs = 1'000'000;

// What the outputs were given, shared with the test.
struct Wire {
    // One frame that was sent, with the time at which the output received it.
    struct Sent {
        std::int64_t at;
        DmxData data;
    };
    // The light's thread records while the test's thread waits and reads. The recording code
    // changes the fields under this mutex and then signals changed, so that a waiting test looks
    // again.
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Sent> frames;
    std::vector<std::string> faults;
    int made = 0;       // outputs made
    int refused = 0;    // times a maker was asked and made none
    int finished = 0;   // finish() calls
    // The test sets this and send() counts it down; a send that fails this way leaves nothing in
    // frames.
    int failSends = 0;  // the next this many sends fail
    int failMakes = 0;  // the next this many makes fail

    // Waits (at most 10 s) until the predicate holds; its result.
    template <typename Pred>
    bool waitFor(Pred pred) {
        // The predicate runs with the mutex held, so it must read the fields directly. Calling
        // valuesAt or frameCount from it would lock the same mutex twice.
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(10), [&] { return pred(); });
    }
    // Picks one fixture's channels out of each frame. DMX addresses count from 1 and the array
    // from 0, so address 10 with four channels reads indexes 9 to 12, and address 509 reads 508 to
    // 511, the last of the 512. Channels not asked for stay 0 in the result, which is why tests
    // compare with a fifth value of 0.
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

// Keeps only a reference to the Wire, because the light owns its output and may destroy it while
// the test still needs the record.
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
        // Stamped with the light's own clock, so that the time can be compared with the start
        // given to play().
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
    // A fixed text, which the test of send errors expects to be told word for word.
    std::string error() const override { return "cannot send to 192.0.2.1: Network unreachable"; }

private:
    Wire& m_wire;
};

// Joins a light to a Wire. The order of the members matters: they are destroyed last to first, so
// the light and its thread end, with their final sends, while the Wire is still there.
struct Rig {
    Wire wire;
    std::unique_ptr<EditorLight> light;

    explicit Rig(light::LightSettings settings) {
        // Both callbacks capture this, so a Rig must stay where it was built; a test that needs to
        // hold it by pointer makes it on the heap.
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
                // Returning no output with an error set plays the part of a host that cannot be
                // found. The count lets a test choose how many lookups fail before one succeeds.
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

// At 40 frames a second one frame lasts 25 ms, the spacing that the timing checks below count on.
light::LightSettings settings(std::vector<int> addresses = {1}, bool blackout = false) {
    light::LightSettings s;
    s.addresses = std::move(addresses);
    s.blackout = blackout;
    s.fps = 40;
    return s;
}

// Gives every channel the same kind of transition, whereas the type itself allows one for each
// channel.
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
    // Jumps to the due time instead of sleeping, so a show of many seconds is worked out at once.
    // A time past m_end is refused with false, which keeps the player from going on beyond the
    // show.
    bool waitUntil(std::int64_t due) override {
        if (due > m_end) {
            return false;
        }
        // A due time already past must not turn the clock back.
        m_now = std::max(m_now, due);
        return true;
    }
    std::int64_t m_now = 0;
    std::int64_t m_end = 0;
};

// Gives the expected frames by running the real ShowPlayer on the exact clock. The clock starts at
// 0, so a frame's dueNs is its distance from the start of the show, and tests add their own start
// to it.
std::vector<light::Frame> brevPlayFrames(const std::vector<light::ShowStep>& steps,
                                         const light::ShowOptions& options) {
    ExactClock clock;
    std::vector<light::Frame> frames;
    light::ShowPlayer player(clock, [&](const light::Frame& f) { frames.push_back(f); });
    std::int64_t total = 0;
    for (const auto& s : steps) {
        // The product is 64 bits wide because kMs is; in 32 bits a step of 3000 ms would already
        // overflow. Steps of 300, 400 and 200 ms set the clock's end at 900,000,000.
        total += s.intervalMs * kMs;
    }
    clock.m_end = total;
    player.play(steps, options);
    return frames;
}

}  // namespace

TEST(EditorLight, TheFieldsReachEveryFixtureOfTheRowAndEachChangeIsSent) {
    // Three fixtures of four channels each: at the first address, in the middle, and at 509, which
    // fills the universe to its last channel.
    Rig rig(settings({1, 10, 509}));
    // The last argument is the white share in percent. With 255, 128, 0 and 50, half the red is
    // 127.5, sent as 128, half the green is 64, and white gets half of 255, again 128.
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
        // showLook only hands the look over and the light's thread sends it later, so the test
        // waits for the values instead of reading at once.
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
        // Checks that nothing is written outside the fixtures. The 500 channels that belong to
        // none are 0, and each zero of the look appears three times: 255, 0, 0, 0 gives 500 + 9 =
        // 509 zeros.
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
        // No pause here, so many looks fall within one frame and replace one another before they
        // can be sent.
        rig.light->showLook(look(red, 0, 0, 0));
    }
    ASSERT_TRUE(rig.wire.waitFor(
        [&] { return !rig.wire.frames.empty() && rig.wire.frames.back().data[0] == 200; }));
    const auto reds = rig.wire.valuesAt(1, 1);
    // The light also repeats unchanged frames, so only changes are counted: reds of 1, 1, 200, 200
    // become 1, 200.
    std::vector<int> changes;
    for (size_t i = 0; i < reds.size(); ++i) {
        if (i == 0 || reds[i][0] != reds[i - 1][0]) {
            changes.push_back(reds[i][0]);
        }
    }
    // The bound is loose because the loop may stretch over several frames on a slow machine, yet
    // it is far below the 200 looks that were set.
    EXPECT_LT(changes.size(), 10U) << testing::PrintToString(changes);
    EXPECT_EQ(changes.back(), 200);
    // Changed values are never sent closer than a frame (1/40 s) after the one before.
    std::lock_guard<std::mutex> lock(rig.wire.mutex);
    for (size_t i = 1; i < rig.wire.frames.size(); ++i) {
        if (rig.wire.frames[i].data[0] != rig.wire.frames[i - 1].data[0]) {
            // The time is taken when the output gets the frame, not when it was due, hence the
            // allowance of a tenth of a millisecond.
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
    // Taken only after valuesAt has returned, since that locks the same mutex itself.
    std::lock_guard<std::mutex> lock(rig.wire.mutex);
    // The gap is measured from the arrival of the last repeat. If that came late the gap shrinks,
    // so 800 ms is asked for rather than the full 900.
    EXPECT_GE(rig.wire.frames[3].at - rig.wire.frames[2].at, 800 * kMs);
}

TEST(EditorLight, PlaybackSendsTheFramesBrevPlaySendsAndStopGivesBackTheFields) {
    light::LightSettings s = settings();
    s.fps = 20;
    Rig rig(s);
    const light::Look fields = look(9, 9, 9, 0);
    rig.light->showLook(fields);
    ASSERT_TRUE(rig.wire.waitFor([&] { return !rig.wire.frames.empty(); }));
    // The fields' frames come first in the record; those from this index on are compared with the
    // show's.
    const size_t before = rig.frameCount();

    light::EffectShow show;
    show.steps = {showStep(300, {255, 0, 0, 0}, false), showStep(400, {0, 128, 0, 128}, true),
                  showStep(200, {0, 0, 255, 0}, false)};
    light::ShowOptions options;
    options.channels = 4;
    options.fps = 20;
    const auto expected = brevPlayFrames(show.steps, options);
    // A start slightly ahead gives the light time to take the show before its first frame is due.
    const std::int64_t start = EditorLight::now() + 50 * kMs;
    rig.light->play(show, start);
    ASSERT_TRUE(
        rig.wire.waitFor([&] { return rig.wire.frames.size() >= before + expected.size(); }));
    std::vector<Wire::Sent> got;
    {
        std::lock_guard<std::mutex> lock(rig.wire.mutex);
        // Copied under the lock, so that the comparison can run without holding up the light.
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
    // The only step lasts 0 ms and nothing follows it, so its values stay until stop() is called.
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
    // The start lies 200 ms ahead, so the stop on the next line comes while the show is still
    // waiting to begin.
    rig.light->play(held, EditorLight::now() + 200 * kMs);
    rig.light->stop();
    // Twice the delay of the start: a show that had not been called off would have sent its red of
    // 50 by now.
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
        // Forty looks in about 200 ms, well within a second, so a light that looked the host up
        // for each new look would soon use up both refusals.
        for (int i = 0; i < 40; ++i) {
            rig.light->showLook(look(i, 0, 0, 0));
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // Looked up again (at most once a second) until found; then the light goes on.
        ASSERT_TRUE(rig.wire.waitFor([&] { return !rig.wire.frames.empty(); }));
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        // Declared after the Rig and so released before the Rig is destroyed. The order is needed
        // because the light's end calls finish(), which takes this mutex.
        std::lock_guard<std::mutex> lock(rig.wire.mutex);
        EXPECT_EQ(rig.wire.refused, 2);
        EXPECT_EQ(rig.wire.made, 1);
        ASSERT_GE(rig.wire.faults.size(), 1U);
        // One fault may be told at once and then one for each second that passes: after 2.1
        // seconds the limit is 3.1, so three are allowed and four are not.
        EXPECT_LE(static_cast<double>(rig.wire.faults.size()), seconds + 1);
        EXPECT_EQ(rig.wire.faults.front(), "cannot find the IPv4 address of \"lamp.invalid\"");
        // The looks set while there was no output are not queued; the first frame to get through
        // carries the last of them.
        EXPECT_EQ(rig.wire.frames.back().data[0], 39);
    }
    (void)wire;
}

TEST(EditorLight, SendErrorsAreToldAtMostOnceASecondAndTheLightGoesOn) {
    Rig rig(settings());
    {
        std::lock_guard<std::mutex> lock(rig.wire.mutex);
        // Set before the first look, so that the light's sends fail from the start and the first
        // fault is told early in the run.
        rig.wire.failSends = 30;
    }
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < 60; ++i) {
        rig.light->showLook(look(i, 0, 0, 0));
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Waiting for the last red shows that failed sends neither stop the light nor make it lose the
    // newest look.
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
        // Destroying the light must not return before its thread has sent the final frames and
        // called finish(), because the record is read straight afterwards. The Wire belongs to the
        // Rig and is still there.
        rig->light.reset();  // the editor ends
        const auto values = rig->wire.valuesAt(1, 4);
        EXPECT_EQ(rig->wire.finished, 1);
        if (blackout) {
            ASSERT_EQ(values.size(), before + 3);  // zeros and their two repeats
            // From the count taken before the end, every frame has to be dark, so the old look
            // must not be sent again after the zeros.
            for (size_t i = before; i < values.size(); ++i) {
                EXPECT_EQ(values[i], ChannelValues{});
            }
        } else {
            ASSERT_GE(values.size(), 3U);  // the frame's repeats are sent before it ends
            EXPECT_EQ(values.back(), (ChannelValues{100, 0, 0, 0, 0}));
        }
    }
}

namespace {

// Hands a show's steps out in parts of the given sizes, as the window hands them on.
class PartsFeed : public light::ShowFeed {
public:
    // Cuts the steps by the sizes and puts the rest in one more part. Six steps with sizes 0, 2,
    // 0, 0, 3 give parts of 0, 2, 0, 0, 3 and 1, and no sizes at all give a single part of six.
    // The std::min keeps sizes that add up to too much within the steps.
    PartsFeed(const std::vector<light::ShowStep>& steps, std::vector<size_t> sizes) {
        size_t at = 0;
        for (const size_t size : sizes) {
            m_parts.emplace_back(
                steps.begin() + static_cast<long>(at),
                steps.begin() + static_cast<long>(std::min(at + size, steps.size())));
            at = std::min(at + size, steps.size());
        }
        m_parts.emplace_back(steps.begin() + static_cast<long>(at), steps.end());
    }
    // The index counts from the start of the whole show and must not go back before the current
    // part: those steps are gone, and the unsigned subtraction below would wrap. The pointer
    // returned holds until a call moves on to a later part.
    const light::ShowStep* next(size_t index, bool& cut) override {
        // This feed is never broken off, so a null result always means that the show is over.
        cut = false;
        // A loop rather than a single test, because empty parts may follow one another. With parts
        // of 0, 2, 0, 0, 3 and 1, index 2 leaves the part of two, passes both empty ones and finds
        // the first step of the part of three.
        while (index - m_base >= m_parts[m_part].size()) {
            if (m_part + 1 == m_parts.size()) {
                return nullptr;
            }
            // Must come before the clearing, which sets the part's size to 0.
            m_base += m_parts[m_part].size();
            m_parts[m_part].clear();  // a part played is gone
            ++m_part;
        }
        return &m_parts[m_part][index - m_base];
    }

private:
    std::vector<std::vector<light::ShowStep>> m_parts;
    size_t m_part = 0;
    size_t m_base = 0;
};

}  // namespace

TEST(ShowFeed, AShowHandedOnInPartsSendsTheFramesOfTheWholeShow) {
    // The steps of 20 ms and 1 ms are shorter than a frame at 44 a second, about 22.7 ms, so part
    // borders also fall between steps that end within one frame.
    const std::vector<light::ShowStep> steps = {
        showStep(300, {255, 0, 0, 0}, false), showStep(400, {0, 128, 0, 128}, true),
        showStep(20, {0, 0, 255, 0}, false),  showStep(35, {9, 0, 255, 7}, true),
        showStep(200, {0, 0, 0, 0}, true),    showStep(1, {1, 2, 3, 4}, false)};
    light::ShowOptions options;
    options.channels = 4;
    options.fps = 44;
    const auto expected = brevPlayFrames(steps, options);
    struct Case {
        const char* name;
        std::vector<size_t> sizes;
    } cases[] = {{"all at once", {}},
                 {"one by one", {1, 1, 1, 1, 1}},
                 {"empty parts between", {0, 2, 0, 0, 3}},
                 {"all in the last", {0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExactClock clock;
        // The clock allows waits up to the last expected frame and refuses any later one.
        clock.m_end = expected.back().dueNs;
        std::vector<light::Frame> got;
        light::ShowPlayer player(clock, [&](const light::Frame& f) { got.push_back(f); });
        PartsFeed feed(steps, c.sizes);
        // Starts at time 0 with all channels dark, the same ground from which the expected frames
        // were worked out.
        EXPECT_TRUE(player.play(feed, options, 0, ChannelValues{}));
        ASSERT_EQ(got.size(), expected.size());
        for (size_t i = 0; i < got.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(got[i].dueNs, expected[i].dueNs);
            EXPECT_EQ(got[i].values, expected[i].values);
        }
    }
}

TEST(EditorLight, AShowHandedOnInPartsPlaysAsAWholeAndAStopEndsItsWaitForMore) {
    light::LightSettings s = settings();
    s.fps = 20;
    Rig rig(s);
    const light::Look fields = look(9, 9, 9, 0);
    rig.light->showLook(fields);
    ASSERT_TRUE(rig.wire.waitFor([&] { return !rig.wire.frames.empty(); }));
    const size_t before = rig.frameCount();

    const std::vector<light::ShowStep> steps = {
        showStep(300, {255, 0, 0, 0}, false), showStep(400, {0, 128, 0, 128}, true),
        showStep(200, {0, 0, 255, 0}, false), showStep(150, {40, 0, 0, 0}, true)};
    light::ShowOptions options;
    options.channels = 4;
    options.fps = 20;
    const auto expected = brevPlayFrames(steps, options);
    const std::int64_t start = EditorLight::now() + 50 * kMs;
    light::EffectShow first;
    first.steps = {steps[0]};
    // The false says that more steps will follow, so the light must not take the end of this part
    // for the end of the show.
    rig.light->play(first, start, false);
    rig.light->playMore({steps[1], steps[2]}, false);
    // The last part while the light plays the ones before it.
    std::this_thread::sleep_until(
        std::chrono::steady_clock::time_point(std::chrono::nanoseconds(start + 500 * kMs)));
    // Half a second in, the light is within the second step, which runs from 300 to 700 ms. This
    // part is first needed at 900 ms, so it arrives in time, and true marks it as the last.
    rig.light->playMore({steps[3]}, true);
    ASSERT_TRUE(
        rig.wire.waitFor([&] { return rig.wire.frames.size() >= before + expected.size(); }));
    {
        std::lock_guard<std::mutex> lock(rig.wire.mutex);
        for (size_t i = 0; i < expected.size(); ++i) {
            SCOPED_TRACE(i);
            const Wire::Sent& sent = rig.wire.frames[before + i];
            for (int c = 0; c < 4; ++c) {
                EXPECT_EQ(sent.data[static_cast<size_t>(c)],
                          expected[i].values[static_cast<size_t>(c)]);
            }
            EXPECT_GE(sent.at, start + expected[i].dueNs);
        }
    }
    // The run's end gives the light back to the fields.
    ASSERT_TRUE(rig.wire.waitFor(
        [&] { return !rig.wire.frames.empty() && rig.wire.frames.back().data[0] == 9; }));

    // A show whose next part never comes: the light waits for it on the last step's
    // values, and Stop gives back the fields at once.
    light::EffectShow unfinished;
    unfinished.steps = {showStep(30, {50, 60, 70, 80}, false)};
    rig.light->play(unfinished, EditorLight::now(), false);
    ASSERT_TRUE(rig.wire.waitFor(
        [&] { return !rig.wire.frames.empty() && rig.wire.frames.back().data[0] == 50; }));
    // The step lasts 30 ms, so after this pause the light has played it and is waiting for the
    // next part when Stop comes.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    rig.light->stop();
    ASSERT_TRUE(rig.wire.waitFor(
        [&] { return !rig.wire.frames.empty() && rig.wire.frames.back().data[0] == 9; }));

    // And the light ends (the window closes) while it waits for a part.
    rig.light->play(unfinished, EditorLight::now(), false);
    ASSERT_TRUE(rig.wire.waitFor(
        [&] { return !rig.wire.frames.empty() && rig.wire.frames.back().data[0] == 50; }));
    // The end has to wake the light from its wait for a part; otherwise the destructor would never
    // return and the test would hang here.
    rig.light.reset();
}

#ifdef __linux__

#include <arpa/inet.h>
#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace {

// The exit status by which the child reports that it could not run. It differs from 0 for a pass,
// 1 for a failed test and 127 for a failed exec.
constexpr int kSkipped = 77;

bool writeText(const char* path, const std::string& text) {
    std::ofstream file(path);
    file << text;
    // Flushed before the state is tested, because the kernel's refusal of a value shows only when
    // the text is really written.
    file.flush();
    return bool(file);
}

// A network of this process's own: only the loopback, and one port to send from.
bool ownNetworkWithOnePort(std::uint16_t port) {
    // A new network needs privileges. Without them the process first makes a user namespace, in
    // which it may act as root.
    if (::unshare(CLONE_NEWNET) != 0) {
        // Read before the namespace changes: until the maps are written, the new one does not show
        // the real ids.
        const uid_t uid = ::getuid();
        const gid_t gid = ::getgid();
        // The order is fixed. An unprivileged process may write gid_map only after setgroups has
        // been denied, and the chain stops at the first step that fails.
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0 ||
            !writeText("/proc/self/setgroups", "deny") ||
            !writeText("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
            !writeText("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")) {
            return false;
        }
    }
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    ifreq lo{};
    std::strcpy(lo.ifr_name, "lo");
    // The loopback of a new network starts down. Its flags are read first so that only the up flag
    // is added to them, and a failure at any point leaves up false.
    const bool up = fd >= 0 && ::ioctl(fd, SIOCGIFFLAGS, &lo) == 0 &&
                    (lo.ifr_flags |= IFF_UP, ::ioctl(fd, SIOCSIFFLAGS, &lo) == 0);
    if (fd >= 0) {
        ::close(fd);
    }
    // The lowest and highest port are the same, so a socket that does not name its port can get
    // only this one.
    const std::string range = std::to_string(port) + " " + std::to_string(port);
    return up && writeText("/proc/sys/net/ipv4/ip_local_port_range", range);
}

// Makes a UDP socket bound to the loopback, or gives -1. It does not block, so the receiver can be
// emptied until recv finds nothing.
int udpSocketOn(std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(port);
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0) {
        return -1;
    }
    return fd;
}

// Returns 1 from the function around it, so it fits only where an int is returned. It is used
// instead of the test macros so that the run ends at the first failure with a status for its
// caller.
#define CHILD_CHECK(condition)                                                   \
    do {                                                                         \
        if (!(condition)) {                                                      \
            std::fprintf(stderr, "%s:%d: %s\n", __FILE__, __LINE__, #condition); \
            return 1;                                                            \
        }                                                                        \
    } while (0)

// In a process of its own: every port to send from is held on 127.0.0.1 first.
int portInUseRun() {
    constexpr std::uint16_t kOnlyPort = 40000;
    constexpr std::uint16_t kReceiverPort = 6454;
    // Done before the light exists, for two reasons: a process with several threads may not make a
    // user namespace, and a socket stays in the network in which it was created.
    if (!ownNetworkWithOnePort(kOnlyPort)) {
        return kSkipped;
    }
    // Takes the one port open to unnamed senders. The receiver names its own port, which the range
    // does not limit.
    const int held = udpSocketOn(kOnlyPort);
    const int receiver = udpSocketOn(kReceiverPort);
    CHILD_CHECK(held >= 0 && receiver >= 0);

    // Declared before the light, so that they outlive it even when a check returns early: the
    // light's callback uses both.
    std::mutex mutex;
    std::vector<std::pair<std::int64_t, std::string>> faults;
    light::LightSettings s;
    s.host = "127.0.0.1";
    s.port = kReceiverPort;
    s.fps = 40;
    // No maker is passed here, so the light makes its own output and really sends over the
    // network.
    auto lamp = std::make_unique<EditorLight>(s, [&](const std::string& line) {
        std::lock_guard<std::mutex> lock(mutex);
        faults.emplace_back(EditorLight::now(), line);
    });
    const std::int64_t began = EditorLight::now();
    lamp->showLook(look(200, 0, 0, 0));
    // Told when the light began and again when it tried again a second or so later.
    for (int i = 0; i < 50; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        std::lock_guard<std::mutex> lock(mutex);
        if (faults.size() >= 2) {
            break;
        }
    }
    // Reads everything that has arrived and tells whether any packet carried the red of 200 at
    // byte 18. Emptying the queue each time means that a later call sees only newer packets.
    const auto received = [&] {
        unsigned char data[600];
        bool red = false;
        for (ssize_t got; (got = ::recv(receiver, data, sizeof data, 0)) >= 0;) {
            red |= got > 18 && data[18] == 200;
        }
        return red;
    };
    CHILD_CHECK(!received());
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Whole seconds, rounded down: after 2.4 seconds at most three faults are allowed, the
        // first one and one for each full second.
        const std::int64_t seconds = (EditorLight::now() - began) / 1'000'000'000;
        CHILD_CHECK(faults.size() >= 2);
        CHILD_CHECK(faults.size() <= static_cast<size_t>(seconds) + 1);
        for (size_t i = 0; i < faults.size(); ++i) {
            std::fprintf(stderr, "fault: %s\n", faults[i].second.c_str());
            CHILD_CHECK(faults[i].second.rfind("cannot send to 127.0.0.1: ", 0) == 0);
            CHILD_CHECK(faults[i].second.find("in use") != std::string::npos);
            // The time is taken in the callback, so 10 ms of a second are left for a call that
            // came late.
            CHILD_CHECK(i == 0 || faults[i].first - faults[i - 1].first >= 990 * kMs);
        }
    }
    // The port is free again: the light's next try reaches the receiver.
    ::close(held);
    bool reached = false;
    // Waits up to four seconds, which leaves room for a try that comes about a second after the
    // last.
    for (int i = 0; i < 40 && !reached; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        reached = received();
    }
    CHILD_CHECK(reached);
    lamp.reset();
    ::close(receiver);
    return 0;
}

}  // namespace

TEST(EditorLight, NoPortToSendFromIsToldAtMostOnceASecondAndTriedAgain) {
    // The run needs a process of its own with one thread, made afresh: this program
    // again, for this test alone.
    if (std::getenv("BREVANTO_TEST_OWN_NETWORK")) {
        const int result = portInUseRun();
        if (result == kSkipped) {
            // Leaves at once with the special status. A plain return would let the test program
            // end with 0, and the parent would count the run as passed.
            std::_Exit(kSkipped);
        }
        EXPECT_EQ(result, 0) << "see the lines above";
        return;
    }
    // The filter is built from the running test's own names, so renaming the test cannot make the
    // child run another or none.
    std::string filter = "--gtest_filter=";
    filter += testing::UnitTest::GetInstance()->current_test_info()->test_suite_name();
    filter += ".";
    filter += testing::UnitTest::GetInstance()->current_test_info()->name();
    // Made before the fork: the child only calls exec.
    std::vector<char*> environment;
    // Copies only pointers to the parent's strings, which stay in place until exec replaces the
    // process.
    for (char** e = environ; *e; ++e) {
        environment.push_back(*e);
    }
    std::string own = "BREVANTO_TEST_OWN_NETWORK=1";
    environment.push_back(own.data());
    // execve finds the end of the list by this null pointer.
    environment.push_back(nullptr);
    char* const argv[] = {const_cast<char*>("light_tests"), filter.data(), nullptr};
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::execve("/proc/self/exe", argv, environment.data());
        ::_exit(127);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child killed by a signal has no exit status to read, so that case fails here.
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == kSkipped) {
        GTEST_SKIP() << "no network namespace of the test's own here";
    }
    // Also catches a failed exec, which leaves the child with 127.
    EXPECT_EQ(WEXITSTATUS(status), 0) << "see the lines above";
}

#endif
