// brev play: the effect on a real fixture, over Art-Net or sACN, with the steps and
// timing of the editor's playback.

#include <csignal>
#include <optional>
#include <ostream>
#include <string>

#include <QDateTime>
#include <QFileInfo>
#include <QHostAddress>
#include <QHostInfo>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "brev/brev.h"
#include "brev/play.h"
#include "light/dmx_sender.h"
#include "light/effect_show.h"
#include "light/precise_clock.h"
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
    "  --address A       the fixture's first channel, 1 to 512 (1)\n"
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
    "What the fixture shows, for the colour share c = 100 - white share:\n"
    "R, G, B = level x c / 100 and W = 255 x white share / 100 (rounded, halves up);\n"
    "rgbww splits W between warm (2700 K) and cold (6500 K) linearly in mireds;\n"
    "rgbw-cct sends W as the dimmer and the temperature as 0 (2700 K) to 255 (6500 K).\n"
    "An Edge channel takes its new value when its step starts; a Smooth one fades\n"
    "linearly from the value it has then to the step's value over the step. The\n"
    "first run starts from zeros. The other channels of the universe are sent as 0.\n"
    "\n"
    "Exit status: 0 when the run ended (or Ctrl+C ended it), 1 when a step could not\n"
    "be shown (the rows brev check reports as failing) or a packet could not be\n"
    "sent, 2 for a usage error or a file that cannot be read.\n";

// Set by Ctrl+C (or a request to terminate) while a show runs.
volatile std::sig_atomic_t g_stopRequested = 0;

extern "C" void requestStop(int) {
    g_stopRequested = 1;
}

// Catches Ctrl+C for as long as it lives, so the show ends cleanly.
class StopOnInterrupt {
public:
    StopOnInterrupt() {
        g_stopRequested = 0;
        m_int = std::signal(SIGINT, requestStop);
        m_term = std::signal(SIGTERM, requestStop);
    }
    ~StopOnInterrupt() {
        std::signal(SIGINT, m_int == SIG_ERR ? SIG_DFL : m_int);
        std::signal(SIGTERM, m_term == SIG_ERR ? SIG_DFL : m_term);
    }
    StopOnInterrupt(const StopOnInterrupt&) = delete;
    StopOnInterrupt& operator=(const StopOnInterrupt&) = delete;
    static bool requested() { return g_stopRequested != 0; }

private:
    void (*m_int)(int);
    void (*m_term)(int);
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

    bool operator==(const FileStamp& o) const {
        return exists == o.exists && size == o.size && modifiedMs == o.modifiedMs &&
               bornMs == o.bornMs && identity == o.identity && modifiedNs == o.modifiedNs;
    }
    bool operator!=(const FileStamp& o) const { return !(*this == o); }
};

FileStamp stampOf(const std::string& path) {
    FileStamp stamp;
    const QFileInfo info(QFile::decodeName(path.c_str()));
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
    }
#endif
    return stamp;
}

std::optional<double> frameRate(const std::string& text) {
    if (text.empty() || text.size() > 16) {
        return std::nullopt;
    }
    size_t digits = 0;
    size_t points = 0;
    for (const char c : text) {
        if (c >= '0' && c <= '9') {
            ++digits;
        } else if (c == '.') {
            ++points;
        } else {
            return std::nullopt;
        }
    }
    if (digits == 0 || points > 1) {
        return std::nullopt;
    }
    const double value = std::stod(text);
    if (!(value >= 1 && value <= 1000)) {
        return std::nullopt;
    }
    return value;
}

// The flags and the optional host of --sacn, taken out before the value options are
// parsed: --sacn takes the next argument as its host unless that is an option, or is
// the only argument left for FILE.
struct PlayFlags {
    bool sacn = false;
    std::optional<std::string> sacnHost;
    bool sacnTookOperand = false;
    bool loopForever = false;
    bool blackout = false;
    bool watch = false;
    std::vector<std::string> rest;
};

const std::vector<std::vector<std::string>> kPlayValueOptions = {
    {"--artnet"}, {"--universe"}, {"--address"}, {"--layout"}, {"--loops"}, {"--fps"}, {"--port"}};

PlayFlags takeFlags(const std::vector<std::string>& args) {
    PlayFlags flags;
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (optionsEnded) {
            flags.rest.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            flags.rest.push_back(arg);
            continue;
        }
        bool valueOption = false;
        for (const auto& names : kPlayValueOptions) {
            valueOption |= arg == names.front();
        }
        if (valueOption) {
            flags.rest.push_back(arg);
            if (i + 1 < args.size()) {
                flags.rest.push_back(args[++i]);
            }
        } else if (arg == "--forever") {
            flags.loopForever = true;
        } else if (arg == "--blackout") {
            flags.blackout = true;
        } else if (arg == "--watch") {
            flags.watch = true;
        } else if (arg == "--sacn") {
            flags.sacn = true;
            flags.sacnHost.reset();
            flags.sacnTookOperand = false;
            if (i + 1 < args.size() && (args[i + 1].empty() || args[i + 1][0] != '-')) {
                flags.sacnHost = args[++i];
                flags.sacnTookOperand = true;
            }
        } else if (arg.rfind("--sacn=", 0) == 0) {
            flags.sacn = true;
            flags.sacnHost = arg.substr(7);
            flags.sacnTookOperand = false;
        } else {
            flags.rest.push_back(arg);
        }
    }
    return flags;
}

std::optional<QHostAddress> resolveHost(const std::string& name, bool ipv4Only) {
    QHostAddress address;
    if (address.setAddress(QString::fromStdString(name))) {
        if (ipv4Only && address.protocol() != QAbstractSocket::IPv4Protocol) {
            return std::nullopt;
        }
        return address;
    }
    const QHostInfo info = QHostInfo::fromName(QString::fromStdString(name));
    std::optional<QHostAddress> other;
    for (const QHostAddress& found : info.addresses()) {
        if (found.protocol() == QAbstractSocket::IPv4Protocol) {
            return found;
        }
        if (!other) {
            other = found;
        }
    }
    if (ipv4Only) {
        return std::nullopt;
    }
    return other;
}

}  // namespace

int runPlay(const std::vector<std::string>& args, Streams io) {
    const PlayFlags flags = takeFlags(args);
    int exitCode = kOk;
    auto parsed = parseArgs(flags.rest, kPlayValueOptions, io, "play", kPlayUsage, exitCode);
    if (!parsed) {
        return exitCode;
    }
    std::optional<std::string> sacnHost = flags.sacnHost;
    if (parsed->operands.empty() && flags.sacnTookOperand) {
        // `--sacn FILE`: the argument was the file, and the packets go to the group.
        parsed->operands.push_back(*sacnHost);
        sacnHost.reset();
    }
    if (parsed->operands.size() != 1) {
        return usageError(io, "play", "needs exactly one FILE");
    }
    const std::string path = parsed->operands.front();
    const auto artnetHost = optionValue(*parsed, {"--artnet"});
    if (artnetHost && flags.sacn) {
        return usageError(io, "play", "--artnet and --sacn exclude each other");
    }
    if (!artnetHost && !flags.sacn) {
        return usageError(io, "play", "needs where to send: --artnet HOST or --sacn [HOST]");
    }
    const bool artnet = artnetHost.has_value();

    light::DmxSender::Target target;
    target.protocol = artnet ? light::Protocol::ArtNet : light::Protocol::Sacn;
    long long universe = artnet ? 0 : light::e131::kMinUniverse;
    if (const auto text = optionValue(*parsed, {"--universe"})) {
        const auto value =
            artnet ? wholeNumber(*text, 0, light::artnet::kMaxPortAddress)
                   : wholeNumber(*text, light::e131::kMinUniverse, light::e131::kMaxUniverse);
        if (!value) {
            return usageError(io, "play",
                              artnet ? "--universe takes an Art-Net Port-Address from 0 to 32767"
                                     : "--universe takes an sACN universe from 1 to 63999");
        }
        universe = *value;
    }
    target.universe = static_cast<std::uint16_t>(universe);

    light::Layout layout = light::Layout::Rgbw;
    if (const auto text = optionValue(*parsed, {"--layout"})) {
        const auto value = light::layoutByName(*text);
        if (!value) {
            return usageError(io, "play", "--layout takes rgbw, rgbww, rgb or rgbw-cct");
        }
        layout = *value;
    }
    long long address = 1;
    if (const auto text = optionValue(*parsed, {"--address"})) {
        const auto value = wholeNumber(*text, 1, light::kDmxSlots);
        if (!value) {
            return usageError(io, "play", "--address takes a channel from 1 to 512");
        }
        address = *value;
    }
    const int channels = light::footprint(layout);
    if (address + channels - 1 > light::kDmxSlots) {
        return usageError(io, "play",
                          "the fixture's " + std::to_string(channels) +
                              " channels from --address " + std::to_string(address) +
                              " go past channel 512");
    }
    light::ShowOptions options;
    options.channels = channels;
    options.blackout = flags.blackout;
    if (const auto text = optionValue(*parsed, {"--loops"})) {
        if (flags.loopForever) {
            return usageError(io, "play", "--loops and --forever exclude each other");
        }
        const auto value = wholeNumber(*text, 1, 1'000'000'000);
        if (!value) {
            return usageError(io, "play", "--loops takes a whole number from 1");
        }
        options.loops = static_cast<int>(*value);
    }
    if (flags.loopForever) {
        options.loops = 0;
    }
    if (const auto text = optionValue(*parsed, {"--fps"})) {
        const auto value = frameRate(*text);
        if (!value) {
            return usageError(io, "play", "--fps takes a number from 1 to 1000");
        }
        options.fps = *value;
    }
    if (const auto text = optionValue(*parsed, {"--port"})) {
        const auto value = wholeNumber(*text, 1, 65535);
        if (!value) {
            return usageError(io, "play", "--port takes a UDP port from 1 to 65535");
        }
        target.port = static_cast<std::uint16_t>(*value);
    }
    if (flags.watch && path == "-") {
        return usageError(io, "play", "--watch needs a FILE, not standard input");
    }
    if (artnet || sacnHost) {
        const std::string& host = artnet ? *artnetHost : *sacnHost;
        if (host.empty()) {
            return usageError(io, "play",
                              "needs a HOST after " + std::string(artnet ? "--artnet" : "--sacn="));
        }
        const auto address = resolveHost(host, artnet);
        if (!address) {
            io.err << "brev play: cannot find the " << (artnet ? "IPv4 " : "") << "address of \""
                   << host << "\"\n";
            return kUsage;
        }
        target.address = *address;
    } else {
        target.address = light::sacnMulticastAddress(target.universe);
    }

    // The first version of the file; with --watch each saved one after it.
    FileStamp stamp = flags.watch ? stampOf(path) : FileStamp{};
    auto file = readEffectFile(path, io, "play");
    if (!file) {
        return kUsage;
    }

    light::DmxSender sender(target);
    const int firstSlot = static_cast<int>(address) - 1;
    bool sendFailed = false;
    const auto sink = [&](const light::Frame& frame) {
        light::DmxData data{};
        for (int c = 0; c < channels; ++c) {
            data[static_cast<size_t>(firstSlot + c)] = frame.values[static_cast<size_t>(c)];
        }
        // The whole universe, as consoles send it: some receivers and analysers take a
        // short frame badly, though both standards allow it.
        if (!sender.send(data, light::kDmxSlots) && !sendFailed) {
            sendFailed = true;
            io.err << "brev play: cannot send to " << target.address.toString().toStdString()
                   << ": " << sender.errorString().toStdString() << "\n";
        }
    };

    StopOnInterrupt interrupt;
    light::PreciseClock clock;
    bool changed = false;
    std::optional<FileStamp> seen;  // a new stamp waits one poll to settle
    clock.setGoOn(
        [&] {
            if (StopOnInterrupt::requested()) {
                return false;
            }
            if (!flags.watch) {
                return true;
            }
            const FileStamp now = stampOf(path);
            if (now == stamp) {
                seen.reset();
                return true;
            }
            // A file being written changes from poll to poll; play it once it rests.
            if (seen && *seen == now && now.exists) {
                stamp = now;
                seen.reset();
                changed = true;
                return false;
            }
            seen = now;
            return true;
        },
        50'000'000);
    light::ShowPlayer player(clock, sink);

    bool failed = false;
    bool ended = false;
    while (true) {
        const Show show = buildShow(*file, layout);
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
        if (ended && !flags.watch) {
            break;
        }
        if (ended) {
            player.keepShowing(options);
            ended = false;
        }
        if (!changed) {
            break;  // Ctrl+C
        }
        auto next = readEffectFile(path, io, "play");
        while (!next && !StopOnInterrupt::requested()) {
            // Saved again in a moment, perhaps; until then the light keeps its state.
            changed = false;
            player.keepShowing(options);
            if (!changed) {
                break;
            }
            next = readEffectFile(path, io, "play");
        }
        if (!next) {
            break;
        }
        file = std::move(next);
    }
    // However the show stopped, its end is sent in full.
    clock.setGoOn(nullptr, 0);
    if (options.blackout && !ended) {
        player.blackout();  // cut short: the run's own last frame was not sent
    }
    player.finishRepeats(options);
    if (!sender.finish() && !sendFailed) {
        sendFailed = true;
        io.err << "brev play: cannot send to " << target.address.toString().toStdString() << ": "
               << sender.errorString().toStdString() << "\n";
    }
    return failed || sendFailed ? kProblems : kOk;
}

}  // namespace brev
