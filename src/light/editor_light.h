#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "light/dmx_packets.h"
#include "light/effect_show.h"
#include "light/fixture.h"
#include "light/light_settings.h"

// The editor's light: a thread of its own sends the frames on the precise clock, so
// that painting, a modal box or a slow X server never hold a frame back. While
// nothing plays the fixture shows the value fields; during playback it plays the
// show the window plays, from the moment the window's playback started it.
namespace light {

// Where the editor's frames go: one universe, on the light's thread only.
class FrameOutput {
public:
    virtual ~FrameOutput() = default;
    // Sends a whole universe; false with error() set when it could not.
    virtual bool send(const DmxData& data) = 0;
    // Ends the stream as its protocol asks (sACN's stream-terminated packets).
    virtual bool finish() = 0;
    virtual std::string error() const = 0;
};

// Makes the output for the settings; none, with `error` set, when it cannot be made
// now (a host whose address is not found), and is asked again later.
using OutputMaker =
    std::function<std::unique_ptr<FrameOutput>(const LightSettings& settings, std::string& error)>;

// The output over the network: Art-Net or sACN to the settings' host or group.
std::unique_ptr<FrameOutput> makeNetworkOutput(const LightSettings& settings, std::string& error);

class EditorLight {
public:
    // How often the same fault is told at most.
    static constexpr std::int64_t kFaultGapNs = 1'000'000'000;

    // `fault` is called on the light's thread with one line for people, at most once
    // every kFaultGapNs.
    EditorLight(const LightSettings& settings, std::function<void(const std::string&)> fault,
                OutputMaker makeOutput = makeNetworkOutput);
    // Ends the show: the last frame's repeats, zeros when the settings ask for a
    // blackout, and the end of an sACN stream.
    ~EditorLight();
    EditorLight(const EditorLight&) = delete;
    EditorLight& operator=(const EditorLight&) = delete;

    // What the value fields show; on the wire within a frame while nothing plays.
    void showLook(const Look& look);
    // Plays the show from startNs (on now()'s clock), as brev play plays it. A show
    // that is not `complete` goes on with the steps playMore() hands on.
    void play(EffectShow show, std::int64_t startNs, bool complete = true);
    // The next steps of the show the last play() began, and whether they end it.
    void playMore(std::vector<ShowStep> steps, bool complete);
    // Back to the value fields.
    void stop();

    // Now on the light's clock, in nanoseconds (the monotonic clock).
    static std::int64_t now();
    const LightSettings& settings() const { return m_settings; }

private:
    class Clock;
    class Feed;
    enum Wake : unsigned { kQuit = 1, kStop = 2, kPlay = 4, kLook = 8 };
    void run();
    void sendFrame(const ChannelValues& values, std::int64_t dueNs);
    void tell(const std::string& line);
    // Wakes the light's thread to look at m_pending or m_more again.
    void wake();

    const LightSettings m_settings;
    const std::function<void(const std::string&)> m_fault;
    const OutputMaker m_makeOutput;

    // Shared with the light's thread, under m_mutex.
    std::mutex m_mutex;
    std::condition_variable m_changed;
    // Counts wake() calls: between frames the light's thread sleeps on it (on Linux).
    std::atomic<std::uint32_t> m_wakes{0};
    unsigned m_pending = 0;     // Wake bits
    unsigned m_waitsEndOn = 0;  // the Wake bits that end the light's present wait
    Look m_look;
    bool m_hasLook = false;
    std::optional<EffectShow> m_show;
    std::int64_t m_showStart = 0;
    std::deque<std::vector<ShowStep>> m_more;  // the show's next steps, in order
    bool m_showComplete = true;
    bool m_feedWaits = false;  // the light's thread waits for m_more

    // The light's thread alone.
    std::unique_ptr<FrameOutput> m_output;
    std::int64_t m_nextOpen = 0;
    std::int64_t m_lastFault = 0;
    bool m_toldAny = false;
    std::string m_lastFaultText;
    std::int64_t m_lastFrameNs = 0;
    bool m_sentAny = false;
    ChannelValues m_wire{};

    std::thread m_thread;  // last: started once everything it uses is made
};

}  // namespace light
