// brev play: the effect on a real fixture, over Art-Net or sACN, with the steps and
// timing of the editor's playback.

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <thread>

#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>

#ifndef _WIN32
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

#include "brev/brev.h"
#include "brev/command_line.h"
#include "brev/play.h"
#include "light/dmx_sender.h"
#include "light/effect_show.h"
#include "light/light_settings.h"
#include "light/network_target.h"
#include "light/precise_clock.h"
#include "model/app_error.h"
#include "model/playback_run.h"
#include "model/text_rules.h"

namespace brev {

namespace {

const char kPlayUsage[] =
    "Usage: brev play FILE (--artnet HOST | --sacn [HOST]) [OPTION]...\n"
    "Plays FILE on a DMX fixture over the network, with the steps and the timing of\n"
    "the editor's playback after loading the file: each step for its duration, a\n"
    "duration of 0 holding the show on its step until Ctrl+C.\n"
    "\n"
    "  --artnet HOST     ArtDmx packets to HOST (UDP port 6454)\n"
    "  --sacn [HOST]     E1.31 (sACN) packets to HOST (UDP port 5568); without HOST\n"
    "                    to the universe's multicast group 239.255.hi.lo\n"
    "  --universe N      Art-Net Port-Address 0 to 32767 (0), sACN universe 1 to\n"
    "                    63999 (1)\n"
    "  --address A[,A]   each fixture's first channel, 1 to 512 (1); a list for a\n"
    "                    row of identical fixtures, each showing the same values\n"
    "  --layout L        the fixture's channels from A on (rgbw):\n"
    "                      rgbw      red, green, blue, white\n"
    "                      rgbww     red, green, blue, warm white, cold white\n"
    "                      rgb       red, green, blue\n"
    "                      rgbw-cct  red, green, blue, white dimmer, colour temperature\n"
    "  --loops N         play N times in a row (1)\n"
    "  --forever         play again and again until Ctrl+C\n"
    "  --fps F           frames a second while a Smooth channel fades, 1 to 1000 (44)\n"
    "  --blackout        send zeros at the end (also after Ctrl+C)\n"
    "  --watch           play again from the start each time FILE is saved; runs\n"
    "                    until Ctrl+C\n"
    "  --port P          send to UDP port P instead of the protocol's own\n"
    "\n"
    "HOST is a dotted quad (four numbers from 0 to 255), an IPv6 address (sACN) or a\n"
    "host name; shorter numeric forms such as 1.2.3 are refused.\n"
    "\n"
    "What the fixture shows, for the colour share c = 100 - white share:\n"
    "R, G, B = level x c / 100 and W = 255 x white share / 100 (rounded, halves up);\n"
    "rgbww splits W between warm (2700 K) and cold (6500 K) linearly in mireds;\n"
    "rgbw-cct sends W as the dimmer and the temperature as 0 (2700 K) to 255 (6500 K).\n"
    "An Edge channel takes its new value when its step starts; a Smooth one fades\n"
    "linearly from the value it has then to the step's value over the step. The\n"
    "first run starts from zeros. The other channels of the universe are sent as 0.\n"
    "\n"
    "Ctrl+C or SIGTERM end the run in every state, also while FILE, a named pipe,\n"
    "waits for its writer. A packet the system refuses for good (no route, an\n"
    "unreachable host, no permission) ends the run at once with the system's reason;\n"
    "one refused for a while (a full buffer) is tried again. With --watch a changed\n"
    "FILE is played once it is whole: renamed into place, or unchanged in size and\n"
    "time for 200 ms.\n"
    "\n"
    "Exit status: 0 when the run ended (or Ctrl+C or SIGTERM ended it), 1 when a step\n"
    "could not be shown (the rows brev check reports as failing) or a packet could\n"
    "not be sent, 2 for a usage error or a file that cannot be read.\n";

// Set by Ctrl+C (or a request to terminate) while brev play runs, or when a packet
// cannot be sent for good; the show's clock looks at it whenever it wakes.
volatile std::sig_atomic_t g_stopRequested = 0;

extern "C" void requestStop(int) {
    g_stopRequested = 1;
}

// Catches Ctrl+C and SIGTERM for as long as it lives, so the show ends cleanly. The
// handler does not restart what it interrupts: a sleep or a wait ends at once.
class StopOnInterrupt {
public:
    StopOnInterrupt() {
        g_stopRequested = 0;
#ifdef _WIN32
        m_int = std::signal(SIGINT, requestStop);
        m_term = std::signal(SIGTERM, requestStop);
#else
        struct sigaction action {};
        action.sa_handler = requestStop;
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0;
        ::sigaction(SIGINT, &action, &m_int);
        ::sigaction(SIGTERM, &action, &m_term);
#endif
    }
    ~StopOnInterrupt() {
#ifdef _WIN32
        std::signal(SIGINT, m_int == SIG_ERR ? SIG_DFL : m_int);
        std::signal(SIGTERM, m_term == SIG_ERR ? SIG_DFL : m_term);
#else
        ::sigaction(SIGINT, &m_int, nullptr);
        ::sigaction(SIGTERM, &m_term, nullptr);
#endif
    }
    StopOnInterrupt(const StopOnInterrupt&) = delete;
    StopOnInterrupt& operator=(const StopOnInterrupt&) = delete;
    static bool requested() {
        return g_stopRequested != 0;
    }

private:
#ifdef _WIN32
    void (*m_int)(int);
    void (*m_term)(int);
#else
    struct sigaction m_int {};
    struct sigaction m_term {};
#endif
};

// What tells one saved version of the file from the next; an atomic save replaces
// the file by another, so its identity counts as well as its time and size.
struct FileStamp {
    bool exists = false;
    qint64 size = 0;
    qint64 modifiedMs = 0;
    qint64 bornMs = 0;  // a file put in another's place has a birth of its own
    unsigned long long identity = 0;
    long long modifiedNs = 0;
    // Renamed into place: its content was complete before its name was (a file being
    // written has its status changed with each write, never after the last).
    bool renamedWhole = false;

    bool operator==(const FileStamp& o) const {
        return exists == o.exists && size == o.size && modifiedMs == o.modifiedMs &&
               bornMs == o.bornMs && identity == o.identity && modifiedNs == o.modifiedNs;
    }
    bool operator!=(const FileStamp& o) const { return !(*this == o); }
};

FileStamp stampOf(const std::string& path) {
    FileStamp stamp;
    const QFileInfo info(fileNameFromArgument(path));
    stamp.exists = info.exists();
    if (!stamp.exists) {
        return stamp;
    }
    stamp.size = info.size();
    stamp.modifiedMs = info.lastModified().toMSecsSinceEpoch();
    const QDateTime born = info.birthTime();
    stamp.bornMs = born.isValid() ? born.toMSecsSinceEpoch() : 0;
#ifndef _WIN32
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        stamp.identity = static_cast<unsigned long long>(st.st_ino);
        stamp.modifiedNs = static_cast<long long>(st.st_mtim.tv_nsec);
        const long long modified =
            static_cast<long long>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
        const long long changed =
            static_cast<long long>(st.st_ctim.tv_sec) * 1'000'000'000 + st.st_ctim.tv_nsec;
        stamp.renamedWhole = changed > modified;
    }
#endif
    return stamp;
}

// How long a file changed in place must rest, neither its size nor its time changing,
// before it counts as whole.
constexpr qint64 kRestMs = 200;

// Whether a file that a save may still be writing is whole: the --watch poll.
class SaveWatch {
public:
    explicit SaveWatch(std::string path) : m_path(std::move(path)), m_played(stampOf(m_path)) {}

    // True once the file differs from the version played last and is whole.
    bool changedAndWhole() {
        const FileStamp now = stampOf(m_path);
        if (now == m_played) {
            m_seen.reset();
            return false;
        }
        if (!now.exists) {
            m_seen.reset();
            return false;  // between the removal of the old and the new in its place
        }
        if (now.identity != m_played.identity && now.renamedWhole) {
            return take(now);  // a new file renamed into place, as the editor saves
        }
        if (!m_seen || *m_seen != now) {
            m_seen = now;
            m_since.start();
            return false;
        }
        return m_since.elapsed() >= kRestMs ? take(now) : false;
    }

private:
    bool take(const FileStamp& now) {
        m_played = now;
        m_seen.reset();
        return true;
    }

    std::string m_path;
    FileStamp m_played;
    std::optional<FileStamp> m_seen;  // a change seen, resting since m_since
    QElapsedTimer m_since;
};

struct LookedUp {
    std::optional<light::DmxSender::Target> target;
    std::string error;
    bool stopped = false;  // asked to stop before the resolver answered
};

// Where the packets go. A name's lookup may wait seconds for a name server that
// does not answer, and the resolver cannot be interrupted: it runs on a thread of its
// own, left to finish alone when the run is asked to stop meanwhile.
LookedUp lookUpTarget(const light::LightSettings& light) {
    struct Shared {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
        LookedUp result;
    };
    auto shared = std::make_shared<Shared>();
    std::thread([shared, light] {
#ifndef _WIN32
        // The signals are the main thread's, whose waits they cut short.
        sigset_t stopSignals;
        sigemptyset(&stopSignals);
        sigaddset(&stopSignals, SIGINT);
        sigaddset(&stopSignals, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
#endif
        LookedUp result;
        result.target = light::targetOf(light, &result.error);
        const std::lock_guard<std::mutex> lock(shared->mutex);
        shared->result = std::move(result);
        shared->finished = true;
        shared->done.notify_all();
    }).detach();
    std::unique_lock<std::mutex> lock(shared->mutex);
    while (!shared->done.wait_for(lock, std::chrono::milliseconds(20),
                                  [&] { return shared->finished; })) {
        if (StopOnInterrupt::requested()) {
            LookedUp stopped;
            stopped.stopped = true;
            return stopped;
        }
    }
    return std::move(shared->result);
}

// Holds what the reading of one effect file gives, as Load reads it.
class EffectCollector {
public:
    EffectCollector() : m_file(std::make_unique<EffectFile>()) {}

    HeadVisit head() {
        return [this](const std::string* line0, const model::ParsedEffect& head) {
            if (line0) {
                m_file->lines.push_back(*line0);
            }
            m_file->head = head;
        };
    }
    BatchVisit batch() {
        return [this](const LineBatch& batch) {
            for (size_t k = 0; k < batch.size(); ++k) {
                m_file->lines.push_back(batch.line(k));
            }
            return true;
        };
    }
    std::unique_ptr<EffectFile> take(const FileEnd& end) {
        m_file->nulLine = end.nulLine;
        return std::move(m_file);
    }

private:
    std::unique_ptr<EffectFile> m_file;
};

// What reading the effect gave: the file, or nothing because reading failed (and
// said why) or because the run was asked to stop meanwhile.
struct PlayRead {
    std::unique_ptr<EffectFile> file;
    bool stopped = false;
};

#ifndef _WIN32
// Reads FILE as readEffectFile() does, but never past a request to stop: a named pipe
// is opened without waiting for its writer, and every wait for bytes (for a writer to
// come, or to write) looks at the stop flag at least every 50 ms, whatever thread the
// signal reached.
PlayRead readForPlay(const std::string& path, Streams io) {
    PlayRead result;
    int fd = 0;
    const bool standardInput = path == "-";
    if (standardInput) {
        if (&io.in != &std::cin) {
            result.file = readEffectFile(path, io, "play");  // a stream of the caller's
            result.stopped = StopOnInterrupt::requested();
            return result;
        }
    } else {
        do {
            fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        } while (fd < 0 && errno == EINTR && !StopOnInterrupt::requested());
        if (fd < 0) {
            if (StopOnInterrupt::requested()) {
                result.stopped = true;
                return result;
            }
            io.err << "brev play: Cannot open file \"" << path << "\". " << std::strerror(errno)
                   << "\n";
            return result;
        }
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
            ::close(fd);
            io.err << "brev play: Cannot open file \"" << path << "\". " << std::strerror(EISDIR)
                   << "\n";
            return result;
        }
    }
    const auto source = [fd, &path](char* data, size_t size) -> size_t {
        for (;;) {
            if (StopOnInterrupt::requested()) {
                return 0;  // the end, as far as this run goes
            }
            pollfd readable{fd, POLLIN, 0};
            const int ready = ::poll(&readable, 1, 50);
            if (ready < 0 && errno != EINTR) {
                throw model::AppError("Cannot read \"" + path + "\": " + std::strerror(errno));
            }
            if (ready <= 0) {
                continue;  // no writer yet, or nothing written yet
            }
            const ssize_t got = ::read(fd, data, size);
            if (got >= 0) {
                return static_cast<size_t>(got);
            }
            if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
                throw model::AppError("Cannot read \"" + path + "\": " + std::strerror(errno));
            }
        }
    };
    EffectCollector collector;
    const auto end = readEffectFrom(source, standardInput ? "standard input" : path, io, "play",
                                    collector.head(), collector.batch());
    if (!standardInput) {
        ::close(fd);
    }
    if (StopOnInterrupt::requested()) {
        result.stopped = true;
        return result;
    }
    if (end) {
        result.file = collector.take(*end);
    }
    return result;
}
#else
PlayRead readForPlay(const std::string& path, Streams io) {
    PlayRead result;
    result.file = readEffectFile(path, io, "play");
    result.stopped = StopOnInterrupt::requested();
    if (result.stopped) {
        result.file.reset();
    }
    return result;
}
#endif

}  // namespace

int runPlay(const std::vector<std::string>& args, Streams io) {
    light::CommandLineShape shape;
    shape.valueOptions = {"--loops"};
    shape.flags = {"--forever", "--watch"};
    shape.fileRequired = true;
    const light::ParsedCommandLine parsed = light::parseCommandLine(args, shape);
    if (!parsed.error.empty()) {
        return usageError(io, "play", parsed.error);
    }
    if (parsed.help) {
        io.out << kPlayUsage;
        return kOk;
    }
    if (parsed.operands.size() != 1) {
        return usageError(io, "play", "needs exactly one FILE");
    }
    if (!parsed.light) {
        return usageError(io, "play", "needs where to send: --artnet HOST or --sacn [HOST]");
    }
    const std::string path = parsed.operands.front();
    const light::LightSettings& light = *parsed.light;
    const bool loopForever = parsed.has("--forever");
    const bool watch = parsed.has("--watch");

    const int channels = light::footprint(light.layout);
    light::ShowOptions options;
    options.channels = channels;
    options.blackout = light.blackout;
    options.fps = light.fps;
    if (const auto text = parsed.value("--loops")) {
        if (loopForever) {
            return usageError(io, "play", "--loops and --forever exclude each other");
        }
        const auto value = wholeNumber(*text, 1, 1'000'000'000);
        if (!value) {
            return usageError(io, "play", "--loops takes a whole number from 1");
        }
        options.loops = static_cast<int>(*value);
    }
    if (loopForever) {
        options.loops = 0;
    }
    if (watch && path == "-") {
        return usageError(io, "play", "--watch needs a FILE, not standard input");
    }
    // From here on Ctrl+C and SIGTERM end the run, also while a name is looked up or
    // the file is opened or read (a named pipe waits for its writer).
    StopOnInterrupt interrupt;
    const LookedUp lookedUp = lookUpTarget(light);
    if (lookedUp.stopped) {
        return kOk;
    }
    const std::optional<light::DmxSender::Target>& target = lookedUp.target;
    if (!target) {
        io.err << "brev play: " << lookedUp.error << "\n";
        return kUsage;
    }
    std::optional<SaveWatch> saves;
    if (watch) {
        saves.emplace(path);  // the first version of the file; each saved one after it
    }
    PlayRead read = readForPlay(path, io);
    if (read.stopped) {
        return kOk;
    }
    if (!read.file) {
        return kUsage;
    }
    std::unique_ptr<EffectFile> file = std::move(read.file);

    light::DmxSender sender(*target);
    const std::string destination = target->address.toString().toStdString();
    bool sendFailed = false;
    bool sendLasting = false;
    bool finalFrames = false;  // the run's end: the blackout and the repeats of the last frame
    const auto tellSendFailure = [&] {
        if (sender.failure() == light::SendFailure::Lasting) {
            if (!sendLasting) {
                io.err << "brev play: cannot send to " << destination << ": "
                       << sender.errorString().toStdString() << "\n";
            }
            sendLasting = true;
            sendFailed = true;
            g_stopRequested = 1;  // the next packet would meet the same: the run ends now
            return;
        }
        if (!sendFailed) {
            io.err << "brev play: cannot send to " << destination
                   << " for now: " << sender.errorString().toStdString() << "; playing on\n";
        }
        sendFailed = true;
    };
    const auto sink = [&](const light::Frame& frame) {
        // After a request to stop only the end goes out, never another step's frame.
        if (sendLasting || (StopOnInterrupt::requested() && !finalFrames)) {
            return;
        }
        light::DmxData data{};
        for (const int address : light.addresses) {
            for (int c = 0; c < channels; ++c) {
                data[static_cast<size_t>(address - 1 + c)] = frame.values[static_cast<size_t>(c)];
            }
        }
        // The whole universe, as consoles send it: some receivers and analysers take a
        // short frame badly, though both standards allow it.
        if (!sender.send(data, light::kDmxSlots)) {
            tellSendFailure();
        }
    };

    light::PreciseClock clock;
    clock.setStopFlag(&g_stopRequested);
    bool changed = false;
    clock.setGoOn(
        [&] {
            if (StopOnInterrupt::requested()) {
                return false;
            }
            if (!saves || !saves->changedAndWhole()) {
                return true;
            }
            changed = true;
            return false;
        },
        50'000'000);
    light::ShowPlayer player(clock, sink);

    bool failed = false;
    bool ended = false;
    while (true) {
        const Show show = buildShow(*file, light.layout);
        failed = false;
        if (show.steps.empty()) {
            io.err << "brev play: " << path << ": the effect has no steps; nothing to play\n";
            failed = true;
        }
        std::vector<bool> told(show.steps.size(), false);
        player.setStepStarted([&](size_t step) {
            const auto failure = show.failures.find(step);
            if (failure == show.failures.end()) {
                return;
            }
            failed = true;
            if (!told[step]) {
                told[step] = true;
                io.err << path << ":" << show.rows[step] + 2
                       << ": showing this step stops with the error '" << failure->second
                       << "': the fixture shows what the swatches still show\n";
                io.err.flush();
            }
        });
        changed = false;
        ended = player.play(show.steps, options);
        if (ended && !watch) {
            break;
        }
        if (ended) {
            player.keepShowing(options);
            ended = false;
        }
        if (!changed || StopOnInterrupt::requested()) {
            break;  // Ctrl+C, or a packet that cannot be sent
        }
        PlayRead next = readForPlay(path, io);
        while (!next.file && !next.stopped && !StopOnInterrupt::requested()) {
            // Saved again in a moment, perhaps; until then the light keeps its state.
            changed = false;
            player.keepShowing(options);
            if (!changed) {
                break;
            }
            next = readForPlay(path, io);
        }
        if (!next.file) {
            break;
        }
        file = std::move(next.file);
    }
    if (sendLasting) {
        return kProblems;  // nothing more can reach the light
    }
    // However the show stopped, its end is sent in full.
    finalFrames = true;
    clock.setStopFlag(nullptr);
    clock.setGoOn(nullptr, 0);
    if (options.blackout && !ended) {
        player.blackout();  // cut short: the run's own last frame was not sent
    }
    player.finishRepeats(options);
    if (!sendLasting && !sender.finish()) {
        tellSendFailure();
    }
    return failed || sendFailed ? kProblems : kOk;
}

}  // namespace brev
