/*
 * Reads where and how the light is sent, checks it and puts it into words. The command line and
 * the settings file are only gathered into the same set of words, and one check turns these into
 * settings or problems, so both obey the same rules. The editor looks at its command line first
 * and opens the settings file only when no light option was given. Settings are handed on only
 * when nothing was refused. The writer of the file keeps to the forms its parser reads, so names
 * and number formats must change on both sides together.
 */
#include "light/light_settings.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#endif

#include "light/dmx_packets.h"
#include "model/text_rules.h"

namespace light {

namespace {

// The file an argument names: UTF-8 on Windows (from the UTF-16 command line),
// bytes in the locale's encoding elsewhere.
QString argumentFileName(const std::string& argument) {
#ifdef _WIN32
    return QString::fromStdString(argument);
#else
    return QFile::decodeName(argument.c_str());
#endif
}

// Each name here needs its word in wordOf, whose result parseCommandLine dereferences. --sacn is
// not among them because its value may be left out, nor is --blackout, which takes none.
const std::vector<std::string> kLightValueOptions = {"--artnet", "--universe", "--address",
                                                     "--layout", "--fps",      "--port"};

std::optional<long long> wholeNumber(std::string_view text, long long least, long long most) {
    return model::readWholeNumber(text, least, most);
}

// Takes digits with at most one point, such as "30", "29.97" or "44.", and refuses signs, blanks
// and exponents. The range is checked only on the finished value.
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
    // Parsed by hand: the locale's decimal point plays no part.
    double value = 0;
    double scale = 1;
    bool fraction = false;
    for (const char c : text) {
        if (c == '.') {
            fraction = true;
        } else if (fraction) {
            // For "29.97" the value is 29 at the point, then grows by 9 x 0.1 and 7 x 0.01.
            scale /= 10;
            value += (c - '0') * scale;
        } else {
            value = value * 10 + (c - '0');
        }
    }
    if (!(value >= 1 && value <= 1000)) {
        return std::nullopt;
    }
    return value;
}

// Empty parts are kept: "1,,2" gives "1", "" and "2", and an empty text gives one empty part. The
// result therefore has at least one part, and a doubled or trailing separator shows up as an empty
// part that the callers can refuse.
std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find(separator, start);
        parts.push_back(
            text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) {
            return parts;
        }
        start = end + 1;
    }
}

// A part the C library's address reader takes as a number: decimal, octal or hex.
bool numberLike(const std::string& part) {
    // all_of is true for an empty range, so an empty part has to be turned away first.
    if (part.empty()) {
        return false;
    }
    if (part.size() >= 2 && part[0] == '0' && (part[1] == 'x' || part[1] == 'X')) {
        // The cast matters: isxdigit is undefined for the negative values a plain char may hold. A
        // bare "0x" counts as a number here.
        return std::all_of(part.begin() + 2, part.end(),
                           [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
    }
    return std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::optional<std::uint32_t> quadValue(const std::string& text) {
    const std::vector<std::string> parts = split(text, '.');
    if (parts.size() != 4) {
        return std::nullopt;
    }
    std::uint32_t address = 0;
    for (const std::string& part : parts) {
        // No leading zeros: the C library reads "010" as eight.
        if (part.empty() || part.size() > 3 || (part.size() > 1 && part[0] == '0')) {
            return std::nullopt;
        }
        const auto value = wholeNumber(part, 0, 255);
        if (!value) {
            return std::nullopt;
        }
        address = (address << 8) | static_cast<std::uint32_t>(*value);
    }
    return address;
}

// An IPv6 address as Qt's address type reads it (blanks around it and runs of them
// taken as one, a scope after the last '%'), through the same reader in Qt Core.
bool isIPv6Address(const std::string& text) {
    QString address = QString::fromStdString(text).simplified();
    // Only the address is checked, not the scope: "fe80::1%eth0" is read as "fe80::1".
    const qsizetype scope = address.lastIndexOf(u'%');
    if (scope != -1) {
        address.truncate(scope);
    }
    // A URL's host in brackets may also be an "IPvFuture" beginning with v.
    if (!address.contains(u':') || address.startsWith(u'v') || address.startsWith(u'V')) {
        return false;
    }
    QUrl url;
    // The brackets make QUrl read the host as an address literal, and strict mode keeps it from
    // mending the text. A refused host shows as an invalid URL or an empty host, hence both tests.
    url.setHost(u'[' + address + u']', QUrl::StrictMode);
    return url.isValid() && !url.host().isEmpty();
}

std::string inQuotes(const std::string& text) {
    return "\"" + text + "\"";
}

// Strips blanks and tabs only. A carriage return is not among them, which is why parseSettingsText
// removes it by itself.
std::string trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) {
        return std::string();
    }
    const size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// The words of the light, as given on a command line or in a settings file.
struct Word {
    // Kept apart from the value because an empty value has a meaning of its own: sacn without a
    // host stands for the multicast group.
    bool given = false;
    std::string value;
    int line = 0;  // in a settings file
};

// What both readers fill and checkWords judges. The values are still raw text here, apart from
// quotes and outer blanks taken off in a file.
struct LightWords {
    Word artnet, sacn, universe, address, layout, fps, port, blackout;
};

struct Problem {
    // 0 when no single line is to blame, and for everything on a command line; parseSettingsText
    // then tells the message without a line number.
    int line = 0;
    std::string message;
};

// Checks the words as a whole. `dashes` is "--" for a command line, "" for a file.
std::optional<LightSettings> checkWords(const LightWords& w, const std::string& dashes,
                                        std::vector<Problem>& problems) {
    // The caller's list may already hold problems, so success is judged by whether it grew, not by
    // whether it is empty.
    const size_t before = problems.size();
    const auto name = [&](const char* key) { return dashes + key; };
    const auto problem = [&](const Word& word, std::string message) {
        problems.push_back(Problem{word.line, std::move(message)});
    };
    LightSettings s;
    if (w.artnet.given && w.sacn.given) {
        // Blames the word on the later line. On a command line both lines are 0, which picks sacn,
        // but there only the message is used.
        problem(w.artnet.line > w.sacn.line ? w.artnet : w.sacn,
                name("artnet") + " and " + name("sacn") + " exclude each other");
        return std::nullopt;
    }
    // Without a protocol nothing more can be checked, as the universe's range depends on it. From
    // here on problems are collected instead, so that a settings file can tell them all at once.
    if (!w.artnet.given && !w.sacn.given) {
        problems.push_back(Problem{0, dashes.empty()
                                          ? "names no light: artnet = HOST or sacn = [HOST]"
                                          : "needs where to send: --artnet HOST or --sacn [HOST]"});
        return std::nullopt;
    }
    const bool artnet = w.artnet.given;
    s.protocol = artnet ? Protocol::ArtNet : Protocol::Sacn;
    s.host = artnet ? w.artnet.value : w.sacn.value;
    // The default differs by protocol: 0 is a valid Art-Net Port-Address, while sACN universes
    // begin at 1.
    s.universe = artnet ? 0 : e131::kMinUniverse;
    if (w.universe.given) {
        const auto value =
            artnet ? wholeNumber(w.universe.value, 0, artnet::kMaxPortAddress)
                   : wholeNumber(w.universe.value, e131::kMinUniverse, e131::kMaxUniverse);
        if (!value) {
            problem(w.universe,
                    name("universe") + (artnet ? " takes an Art-Net Port-Address from 0 to 32767"
                                               : " takes an sACN universe from 1 to 63999"));
        } else {
            s.universe = static_cast<std::uint16_t>(*value);
        }
    }
    if (w.layout.given) {
        const auto value = layoutByName(w.layout.value);
        if (!value) {
            problem(w.layout, name("layout") + " takes rgbw, rgbww, rgb or rgbw-cct");
        } else {
            s.layout = *value;
        }
    }
    if (w.address.given) {
        // The given list replaces the default address instead of adding to it.
        s.addresses.clear();
        for (const std::string& part : split(w.address.value, ',')) {
            // Blanks around each part are allowed, so "1, 5" works. An empty part, as in "1,", is
            // no number and is refused.
            const auto value = wholeNumber(trimmed(part), 1, kDmxSlots);
            if (!value) {
                problem(w.address,
                        name("address") + " takes a channel from 1 to 512, or several: A,A,...");
                // With the list empty, the range and overlap checks below have nothing to look at,
                // and a bad address is told only once.
                s.addresses.clear();
                break;
            }
            s.addresses.push_back(static_cast<int>(*value));
        }
    }
    // Has to come after the layout is read, because the channel count decides where each fixture
    // ends.
    const int channels = footprint(s.layout);
    // Sorting a copy means only neighbours need comparing, while the settings keep the order in
    // which the addresses were given.
    std::vector<int> sorted = s.addresses;
    std::sort(sorted.begin(), sorted.end());
    for (size_t i = 0; i < sorted.size(); ++i) {
        // With four channels, 509 is the last address that fits: 509 + 4 - 1 = 512.
        if (sorted[i] + channels - 1 > kDmxSlots) {
            problem(w.address, "the fixture's " + std::to_string(channels) + " channels from " +
                                   name("address") + " " + std::to_string(sorted[i]) +
                                   " go past channel 512");
            break;
        }
        // With four channels, 1 and 5 lie side by side and pass, while 1 and 4 share channel 4.
        // The same address given twice is caught here too.
        if (i > 0 && sorted[i] < sorted[i - 1] + channels) {
            problem(w.address, "the fixtures at " + name("address") + " " +
                                   std::to_string(sorted[i - 1]) + " and " +
                                   std::to_string(sorted[i]) + " share channels (each takes " +
                                   std::to_string(channels) + ")");
            break;
        }
    }
    if (w.fps.given) {
        const auto value = frameRate(w.fps.value);
        if (!value) {
            problem(w.fps, name("fps") + " takes a number from 1 to 1000");
        } else {
            s.fps = *value;
        }
    }
    if (w.port.given) {
        // 0 is refused because a port of 0 in the settings means that none was chosen; see portOf.
        const auto value = wholeNumber(w.port.value, 1, 65535);
        if (!value) {
            problem(w.port, name("port") + " takes a UDP port from 1 to 65535");
        } else {
            s.port = static_cast<std::uint16_t>(*value);
        }
    }
    if (w.blackout.given) {
        const std::string& v = w.blackout.value;
        // Compared exactly, so "True" or "ON" is refused.
        if (v == "true" || v == "yes" || v == "on" || v == "1") {
            s.blackout = true;
        } else if (v == "false" || v == "no" || v == "off" || v == "0") {
            s.blackout = false;
        } else {
            problem(w.blackout, name("blackout") + " takes true or false");
        }
    }
    const Word& hostWord = artnet ? w.artnet : w.sacn;
    // Only Art-Net needs a host. For sACN an empty one passes without a check and means the
    // universe's multicast group.
    if (artnet && s.host.empty()) {
        problem(hostWord, dashes.empty() ? "artnet needs a HOST" : "needs a HOST after --artnet");
    } else if (!s.host.empty()) {
        // The colon test comes second on purpose: a text with a colon that passes hostTextProblem
        // is an IPv6 address, which sACN accepts and Art-Net does not.
        if (const auto why = hostTextProblem(s.host)) {
            problem(hostWord, name(artnet ? "artnet" : "sacn") + ": " + *why);
        } else if (artnet && s.host.find(':') != std::string::npos) {
            problem(hostWord, name("artnet") + " needs an IPv4 address, not " + inQuotes(s.host));
        }
    }
    if (problems.size() != before) {
        return std::nullopt;
    }
    return s;
}

// The classic locale writes the '.' that frameRate reads, whatever the program's locale is. Ten
// significant digits show 29.97 as typed, without the remainder of its binary form, and for 1 to
// 1000 no exponent appears, which frameRate would refuse.
std::string fpsText(double fps) {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out.precision(10);
    out << fps;
    return out.str();
}

// Gives "1,5,9", the form that checkWords splits again.
std::string addressesText(const std::vector<int>& addresses) {
    std::string text;
    for (const int a : addresses) {
        text += (text.empty() ? "" : ",") + std::to_string(a);
    }
    return text;
}

// The reverse of layoutByName. The names must match it, or a saved settings file would be refused
// when read.
const char* layoutName(Layout layout) {
    switch (layout) {
        case Layout::Rgbw:
            return "rgbw";
        case Layout::Rgbww:
            return "rgbww";
        case Layout::Rgb:
            return "rgb";
        case Layout::RgbwCct:
            return "rgbw-cct";
    }
    return "rgbw";
}

}  // namespace

// ---- Host texts ----------------------------------------------------------------------

std::optional<std::string> hostTextProblem(const std::string& text) {
    // Judges the form of the text alone and looks nothing up; an empty result means it is
    // acceptable. The kind is settled in order: a colon makes it IPv6, labels that are all numbers
    // make it a dotted quad, and anything else must keep the rules for host names.
    const auto refused = [&] {
        return inQuotes(text) +
               " is not a dotted quad (four numbers from 0 to 255), an IPv6 address or a host name";
    };
    // 253 characters is the longest a DNS name can be when written out.
    if (text.empty() || text.size() > 253) {
        return refused();
    }
    if (text.find(':') != std::string::npos) {
        return isIPv6Address(text) ? std::nullopt : std::optional<std::string>(refused());
    }
    std::vector<std::string> labels = split(text, '.');
    // For a lone "." one empty label remains, which the loop below refuses.
    if (labels.size() > 1 && labels.back().empty()) {
        labels.pop_back();  // the root's dot of a fully qualified name
    }
    // A single label that is no number makes the text a name, so "10.example" goes on to the name
    // check. The whole text is tested here, not the labels, so "1.2.3.4." has five parts and is
    // refused, as are "127.1" and "0x7f000001".
    if (std::all_of(labels.begin(), labels.end(), numberLike)) {
        // What the C library would read as an address must be one in full.
        return quadValue(text) ? std::nullopt : std::optional<std::string>(refused());
    }
    for (const std::string& label : labels) {
        // 63 characters is the DNS limit for one label. Empty labels come from doubled or leading
        // dots.
        if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') {
            return refused();
        }
        for (const char c : label) {
            const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                            (c >= '0' && c <= '9') || c == '-' || c == '_';
            if (!ok) {
                return refused();
            }
        }
    }
    return std::nullopt;
}

// Gives nothing for host names and IPv6 addresses, even those hostTextProblem accepts.
std::optional<std::uint32_t> dottedQuad(const std::string& text) {
    return quadValue(text);
}

// Settings keep 0 while no port was chosen, so the port to send to must be taken from here and not
// from the field.
std::uint16_t portOf(const LightSettings& settings) {
    if (settings.port != 0) {
        return settings.port;
    }
    return settings.protocol == Protocol::ArtNet ? artnet::kPort : e131::kPort;
}

// ---- Command lines -----------------------------------------------------------------

bool ParsedCommandLine::has(const std::string& flag) const {
    return std::find(flags.begin(), flags.end(), flag) != flags.end();
}

// The last one given wins, since the loop runs on after a match. An option that was never given
// yields no value, unlike one given with an empty text.
std::optional<std::string> ParsedCommandLine::value(const std::string& option) const {
    std::optional<std::string> found;
    for (const auto& [name, given] : values) {
        if (name == option) {
            found = given;
        }
    }
    return found;
}

// Walks the arguments once, gathering light words, the caller's own options and operands, then
// checks the light as a whole. The first error ends the walk and leaves the result half filled, so
// callers must look at the error before anything else.
ParsedCommandLine parseCommandLine(const std::vector<std::string>& args,
                                   const CommandLineShape& shape) {
    ParsedCommandLine parsed;
    LightWords words;
    bool anyLight = false;
    // Remembers that the last --sacn took the argument after it, which may turn out to be the file
    // and not a host.
    bool sacnTookOperand = false;
    bool optionsEnded = false;
    const auto wordOf = [&](const std::string& option) -> Word* {
        if (option == "--artnet")
            return &words.artnet;
        if (option == "--universe")
            return &words.universe;
        if (option == "--address")
            return &words.address;
        if (option == "--layout")
            return &words.layout;
        if (option == "--fps")
            return &words.fps;
        if (option == "--port")
            return &words.port;
        return nullptr;
    };
    // Lists each light option once, without its dashes, in the order of first appearance. That a
    // light was asked for at all is noted here as well, and decides whether the words are checked.
    const auto given = [&](const std::string& key) {
        if (std::find(parsed.lightGiven.begin(), parsed.lightGiven.end(), key) ==
            parsed.lightGiven.end()) {
            parsed.lightGiven.push_back(key);
        }
        anyLight = true;
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A lone "-" and an empty argument count as operands. Testing optionsEnded first makes a
        // second "--" an operand too.
        if (optionsEnded || arg == "-" || arg.size() < 2 || arg[0] != '-') {
            parsed.operands.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (arg == "--help" || arg == "-h") {
            parsed.help = true;
            continue;
        }
        // Only long options can carry a value after '=': "--fps=30" splits into "--fps" and "30",
        // while "-x=1" stays whole. The rfind from position 0 tests just the beginning of the
        // argument.
        const size_t equals = arg.rfind("--", 0) == 0 ? arg.find('=') : std::string::npos;
        const std::string name = equals == std::string::npos ? arg : arg.substr(0, equals);
        const bool light = std::find(kLightValueOptions.begin(), kLightValueOptions.end(), name) !=
                           kLightValueOptions.end();
        const bool own = std::find(shape.valueOptions.begin(), shape.valueOptions.end(), name) !=
                         shape.valueOptions.end();
        if (light || own) {
            std::string value;
            if (equals != std::string::npos) {
                value = arg.substr(equals + 1);
            } else if (i + 1 < args.size()) {
                // Takes the next argument whatever it looks like, and moves i so that the loop
                // does not read it again. In "--artnet --fps" the host becomes "--fps", which
                // hostTextProblem refuses for its leading dash.
                value = args[++i];
            } else {
                parsed.error = "option '" + name + "' needs a value";
                return parsed;
            }
            if (light) {
                Word* word = wordOf(name);
                word->given = true;
                // A repeated option replaces the earlier value, whereas a settings file refuses a
                // repeated key.
                word->value = value;
                given(name.substr(2));
            } else {
                parsed.values.emplace_back(name, value);
            }
            continue;
        }
        if (name == "--sacn") {
            words.sacn.given = true;
            // A repeated --sacn starts afresh, so a host taken by an earlier one does not linger.
            words.sacn.value.clear();
            sacnTookOperand = false;
            given("sacn");
            if (equals != std::string::npos) {
                words.sacn.value = arg.substr(equals + 1);
                // A plain --sacn may go without a host, but an '=' announces one.
                if (words.sacn.value.empty()) {
                    parsed.error = "needs a HOST after --sacn=";
                    return parsed;
                }
            } else if (i + 1 < args.size() && (args[i + 1].empty() || args[i + 1][0] != '-')) {
                // An argument beginning with '-' is left for the next turn as an option; an empty
                // one is taken and means no host.
                words.sacn.value = args[++i];
                sacnTookOperand = true;
            }
            continue;
        }
        // Takes no value on a command line. The word is set to "true" so that checkWords can read
        // it like the file's key.
        if (equals == std::string::npos && arg == "--blackout") {
            words.blackout.given = true;
            words.blackout.value = "true";
            given("blackout");
            continue;
        }
        if (equals == std::string::npos &&
            std::find(shape.flags.begin(), shape.flags.end(), arg) != shape.flags.end()) {
            if (!parsed.has(arg)) {
                parsed.flags.push_back(arg);
            }
            continue;
        }
        parsed.error = "unknown option '" + arg + "'";
        return parsed;
    }
    // Help comes before the check of the light, so it works beside incomplete light options. An
    // unknown option or a missing value has already returned with its error.
    if (parsed.help) {
        return parsed;
    }
    // Another operand means the file is already known, as in `--sacn HOST FILE`, and the argument
    // stays the host.
    if (sacnTookOperand && parsed.operands.empty()) {
        // `--sacn FILE`: the argument was the file, and the packets go to the group.
        const std::string& candidate = words.sacn.value;
        // Where a file is required the argument has to be it. Otherwise it is the file only if one
        // of that name exists, so `--sacn lamp` means the host lamp in a directory without such a
        // file.
        if (shape.fileRequired || QFileInfo(argumentFileName(candidate)).isFile()) {
            parsed.operands.push_back(candidate);
            words.sacn.value.clear();
        }
    }
    if (!anyLight) {
        if (shape.lightRequired) {
            parsed.error = "needs where to send: --artnet HOST or --sacn [HOST]";
        }
        return parsed;
    }
    std::vector<Problem> problems;
    parsed.light = checkWords(words, "--", problems);
    if (!problems.empty()) {
        // A command line tells only the first problem. The light is empty whenever an error is
        // set.
        parsed.error = problems.front().message;
        parsed.light.reset();
    }
    return parsed;
}

// ---- The settings file ---------------------------------------------------------------

std::string settingsFilePath() {
#ifdef _WIN32
    const QString appData = qEnvironmentVariable("APPDATA");
    // Without APPDATA the usual place under the home directory is used.
    const QString base =
        appData.isEmpty() ? QDir::homePath() + QStringLiteral("/AppData/Roaming") : appData;
    return QDir::toNativeSeparators(base + QStringLiteral("/brevanto/light.conf")).toStdString();
#else
    // As the XDG base directories ask: a relative XDG_CONFIG_HOME is ignored.
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // An empty value fails this test as well, its first character being the terminator.
    if (config && config[0] == '/') {
        return std::string(config) + "/brevanto/light.conf";
    }
    const char* home = std::getenv("HOME");
    // Testing for null first matters, as a std::string must not be built from a null pointer.
    // Without a HOME the path begins at the root.
    return std::string(home && home[0] ? home : "") + "/.config/brevanto/light.conf";
#endif
}

// Goes on after a bad line, so that one reading tells every problem, each with the path and its
// line. The settings are filled only if there was no error at all. A text without any key is no
// error: it just names no light.
SettingsFile parseSettingsText(const std::string& text, const std::string& path) {
    SettingsFile file;
    file.exists = true;
    LightWords words;
    bool anyKey = false;
    bool inLight = false;
    bool inOther = false;
    std::vector<std::pair<int, std::string>> byLine;  // told in the order of the lines
    const auto error = [&](int line, const std::string& message) {
        byLine.emplace_back(line, path + ":" + std::to_string(line) + ": " + message);
    };
    const std::vector<std::string> lines = split(text, '\n');
    for (size_t k = 0; k < lines.size(); ++k) {
        // Lines count from 1, so 0 is free to mean that no line is to blame.
        const int number = static_cast<int>(k) + 1;
        std::string line = lines[k];
        // Splitting at '\n' leaves the '\r' of a Windows line end, which would otherwise become
        // part of the value.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        // Has to happen before trimming, since the mark would hide the blanks, '#' or '[' behind
        // it.
        if (number == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0) {
            line.erase(0, 3);  // a byte order mark, as some editors on Windows write
        }
        line = trimmed(line);
        // Only whole lines are comments. In "fps = 30 # slow" everything after the '=' is the
        // value, and checkWords refuses it.
        if (line.empty() || line[0] == '#' || line[0] == ';') {
            continue;
        }
        if (line.find('\0') != std::string::npos) {
            error(number, "holds a NUL byte");
            continue;
        }
        if (line.front() == '[') {
            // This also catches a lone "[", so the line has at least two characters below and
            // size() - 2 cannot wrap around.
            if (line.back() != ']') {
                error(number, "is not a group ([light]) or KEY = VALUE");
                continue;
            }
            const std::string group = trimmed(line.substr(1, line.size() - 2));
            // The group holds until the next one. A second [light] goes on with the same words, so
            // a key repeated there still counts as given twice.
            inLight = group == "light";
            inOther = !inLight;
            if (inOther) {
                error(number, "unknown group [" + group + "]: the settings are in [light]");
            }
            continue;
        }
        const size_t equals = line.find('=');
        // Tested before the group is looked at, so a malformed line is told even inside an unknown
        // group.
        if (equals == std::string::npos) {
            error(number, "is not a group ([light]) or KEY = VALUE");
            continue;
        }
        if (inOther) {
            continue;  // told once, at the group
        }
        const std::string key = trimmed(line.substr(0, equals));
        std::string value = trimmed(line.substr(equals + 1));
        // Takes off one pair of quotes and keeps the blanks inside them. The size test stops a
        // single quote from serving as both ends.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
            value = value.substr(1, value.size() - 2);
        }
        // word is where the value goes, and at is where the caller later finds the line of that
        // setting. artnet and sacn share one place for the line, as both choose the protocol.
        Word* word = nullptr;
        int* at = nullptr;
        if (key == "artnet" || key == "sacn") {
            word = key == "artnet" ? &words.artnet : &words.sacn;
            at = &file.lines.protocol;
        } else if (key == "universe") {
            word = &words.universe;
            at = &file.lines.universe;
        } else if (key == "address") {
            word = &words.address;
            at = &file.lines.address;
        } else if (key == "layout") {
            word = &words.layout;
            at = &file.lines.layout;
        } else if (key == "fps") {
            word = &words.fps;
            at = &file.lines.fps;
        } else if (key == "port") {
            word = &words.port;
            at = &file.lines.port;
        } else if (key == "blackout") {
            word = &words.blackout;
            at = &file.lines.blackout;
        }
        if (!word) {
            error(number, "unknown key " + inQuotes(key) +
                              " (known: artnet, sacn, universe, address, layout, fps, port, "
                              "blackout)");
            continue;
        }
        // True only before the first group, since the keys of other groups were passed over above.
        if (!inLight) {
            error(number, key + " stands before the [light] group");
            continue;
        }
        // The first value stays, and its line is named in the message. As any error withholds the
        // settings, neither value takes effect.
        if (word->given) {
            error(number,
                  key + " is given twice (also on line " + std::to_string(word->line) + ")");
            continue;
        }
        word->given = true;
        word->value = value;
        word->line = number;
        // Only the shared protocol line can already be set here, and it keeps the first of artnet
        // and sacn. For the other keys a repetition has been turned away above.
        if (word != &words.artnet && word != &words.sacn) {
            *at = number;
        } else if (*at == 0) {
            *at = number;
        }
        anyKey = true;
    }
    // The problems of checkWords arrive after those of the single lines, so sorting brings them
    // together by line. The sort is stable to keep the order within a line, and problems without a
    // line come first.
    const auto tell = [&] {
        std::stable_sort(byLine.begin(), byLine.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (auto& [line, message] : byLine) {
            file.errors.push_back(std::move(message));
        }
    };
    // Returns before checkWords, which would complain that no light is named. Errors found so far,
    // such as an unknown group, are still told.
    if (!anyKey) {
        tell();
        return file;  // no light named: nothing is sent
    }
    std::vector<Problem> problems;
    auto settings = checkWords(words, "", problems);
    for (const Problem& p : problems) {
        if (p.line > 0) {
            error(p.line, p.message);
        } else {
            byLine.emplace_back(0, path + ": " + p.message);
        }
    }
    tell();
    // All or nothing: one bad line withholds even the settings that were read well.
    if (file.errors.empty()) {
        file.settings = std::move(settings);
    }
    return file;
}

// exists stays false only when nothing is there. Any other failure sets it together with an error,
// so that the caller can tell a file that could not be used from having none. At most 64 KiB are
// accepted, and the text then goes to parseSettingsText.
SettingsFile readSettingsFile(const std::string& path) {
    SettingsFile file;
    const auto whole = [&](const std::string& message) {
        file.exists = true;
        file.errors.push_back(path + ": " + message);
        return file;
    };
    std::string text;
#ifdef _WIN32
    const QString name = QString::fromStdString(path);
    const QFileInfo info(name);
    // exists() follows links, so a link that leads nowhere is asked for separately; it is then
    // reported as not being a regular file.
    if (!info.exists() && !info.isSymLink()) {
        return file;
    }
    if (!info.isFile()) {
        return whole("is not a regular file");
    }
    if (info.size() > kMaxSettingsFileBytes) {
        return whole("is larger than 64 KiB");
    }
    QFile in(name);
    if (!in.open(QIODevice::ReadOnly)) {
        return whole("cannot be read: " + in.errorString().toStdString());
    }
    // Asks for one byte beyond the bound, so a file that has grown since its size was taken is
    // still noticed.
    const QByteArray bytes = in.read(kMaxSettingsFileBytes + 1);
    if (bytes.size() > kMaxSettingsFileBytes) {
        return whole("is larger than 64 KiB");
    }
    text = bytes.toStdString();
#else
    // Without blocking: a named pipe in its place must not hold up the editor's start.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        // Also the answer for a missing directory on the way, which is the ordinary case before
        // any settings are saved.
        if (errno == ENOENT) {
            return file;
        }
        return whole(std::string("cannot be read: ") + std::strerror(errno));
    }
    // Closes the descriptor on each of the returns below.
    struct FdCloser {
        int fd;
        ~FdCloser() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    // Asks the open descriptor and not the path, so the answer belongs to the very file that is
    // read, even if the path is replaced meanwhile.
    if (::fstat(fd, &st) != 0) {
        return whole(std::string("cannot be read: ") + std::strerror(errno));
    }
    // A named pipe opens at once thanks to O_NONBLOCK and is turned away here, before any read.
    if (!S_ISREG(st.st_mode)) {
        return whole("is not a regular file");
    }
    if (st.st_size > kMaxSettingsFileBytes) {
        return whole("is larger than 64 KiB");
    }
    // Read to at most one byte past the bound, whatever the file grows to meanwhile.
    text.resize(static_cast<size_t>(kMaxSettingsFileBytes) + 1);
    size_t got = 0;
    // read may deliver less than asked, so it is repeated until the buffer is full or 0 marks the
    // end. A call interrupted by a signal is simply made again.
    while (got < text.size()) {
        const ssize_t n = ::read(fd, &text[got], text.size() - got);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return whole(std::string("cannot be read: ") + std::strerror(errno));
        }
        if (n == 0) {
            break;
        }
        got += static_cast<size_t>(n);
    }
    // The buffer is one byte larger than the bound, so filling it completely proves the file too
    // large.
    if (got > static_cast<size_t>(kMaxSettingsFileBytes)) {
        return whole("is larger than 64 KiB");
    }
    // Without this cut the zeros from the first resize would reach the parser as NUL bytes.
    text.resize(got);
#endif
    return parseSettingsText(text, path);
}

// Writes every setting out, defaults included, in the form parseSettingsText reads. An sACN light
// without a host becomes a sacn key with an empty value, which reads back as given and so as the
// multicast group.
std::string settingsFileText(const LightSettings& s) {
    std::string text =
        "# Where the editor's light goes; brevanto's options replace it for a run.\n";
    text += "[light]\n";
    if (s.protocol == Protocol::ArtNet) {
        text += "artnet = " + s.host + "\n";
    } else {
        text += "sacn = " + s.host + "\n";
    }
    text += "universe = " + std::to_string(s.universe) + "\n";
    text += "address = " + addressesText(s.addresses) + "\n";
    text += std::string("layout = ") + layoutName(s.layout) + "\n";
    text += "fps = " + fpsText(s.fps) + "\n";
    // Left out when none was chosen, because the parser would refuse a port of 0.
    if (s.port != 0) {
        text += "port = " + std::to_string(s.port) + "\n";
    }
    text += std::string("blackout = ") + (s.blackout ? "true" : "false") + "\n";
    return text;
}

// ---- For people ------------------------------------------------------------------

std::string describeLight(const EditorLightChoice& choice) {
    // Errors go first, since a refused choice has no settings either and would otherwise be told
    // as merely off. Only the first is shown in full; with three errors the line ends in "(and 2
    // more)".
    if (!choice.errors.empty()) {
        std::string line = "Light: off, the settings are refused: " + choice.errors.front();
        if (choice.errors.size() > 1) {
            line += " (and " + std::to_string(choice.errors.size() - 1) + " more)";
        }
        return line;
    }
    if (!choice.settings) {
        // The origin tells apart the ways to have no settings. The text must stay the same as the
        // one parseEditorCommandLine sets, or --no-light would be described as a file that names
        // no light.
        if (choice.origin == "the command line") {
            return "Light: off (--no-light)";
        }
        if (!choice.origin.empty()) {
            return "Light: off (" + choice.origin + " names no light)";
        }
        return "Light: off (no light options and no settings file)";
    }
    const LightSettings& s = *choice.settings;
    std::string line = "Light: ";
    if (s.protocol == Protocol::ArtNet) {
        line += "Art-Net to " + s.host;
    } else if (s.host.empty()) {
        // The last two numbers of the group are the universe's high and low byte: universe 300 is
        // 1 x 256 + 44 and gives 239.255.1.44.
        line += "sACN to the multicast group " + e131::multicastGroup(s.universe).toStdString();
    } else {
        line += "sACN to " + s.host;
    }
    // Shows the port really used, also when the settings leave it to the protocol.
    line += " port " + std::to_string(portOf(s)) + ", universe " + std::to_string(s.universe);
    line += s.addresses.size() == 1 ? ", fixture (" : ", fixtures (";
    line += std::string(layoutName(s.layout)) + ") at channel";
    line += s.addresses.size() == 1 ? " " : "s ";
    line += addressesText(s.addresses);
    line += ", " + fpsText(s.fps) + " frames a second";
    if (s.blackout) {
        line += ", zeros at exit";
    }
    if (!choice.origin.empty()) {
        line += " (from " + choice.origin + ")";
    }
    return line;
}

// ---- The editor ------------------------------------------------------------------

const char kEditorUsage[] =
    "Usage: brevanto [LIGHT OPTION]... [--no-light] [FILE]\n"
    "Edits the lighting effects of an RGBW light; opens FILE when given.\n"
    "\n"
    "Where the light goes, with the options of brev play (brev play --help):\n"
    "  --artnet HOST     ArtDmx packets to HOST (UDP port 6454)\n"
    "  --sacn [HOST]     E1.31 (sACN) packets to HOST (UDP port 5568); without HOST\n"
    "                    to the universe's multicast group 239.255.hi.lo\n"
    "  --universe N      Art-Net Port-Address 0 to 32767 (0), sACN universe 1 to\n"
    "                    63999 (1)\n"
    "  --address A[,A]   each fixture's first channel, 1 to 512 (1); a list for a\n"
    "                    row of identical fixtures, each showing the same values\n"
    "  --layout L        rgbw, rgbww, rgb or rgbw-cct (rgbw)\n"
    "  --fps F           frames a second while a Smooth channel fades, 1 to 1000 (44)\n"
    "  --port P          send to UDP port P instead of the protocol's own\n"
    "  --blackout        send zeros at exit\n"
    "  --no-light        send nothing, whatever the settings file says\n"
    "\n"
    "Without light options the settings come from the settings file\n"
    "$XDG_CONFIG_HOME/brevanto/light.conf (~/.config/brevanto/light.conf), the same\n"
    "words without their dashes in a group [light]; brev light shows and saves them.\n"
    "Without either, nothing is sent.\n"
    "\n"
    "Exit status: 0 when the window is closed, 2 for a usage error.\n";

// Settles the light in order of precedence: --no-light, then the light options, then the settings
// file. The file is read only when the command line says nothing about the light, so errors in it
// cannot get in the way of the other two.
EditorCommandLine parseEditorCommandLine(const std::vector<std::string>& args,
                                         const std::string& settingsPath) {
    EditorCommandLine result;
    CommandLineShape shape;
    shape.flags = {"--no-light"};
    // Lets parseCommandLine treat the argument after --sacn as a host unless a file of that name
    // exists.
    shape.fileRequired = false;
    ParsedCommandLine parsed = parseCommandLine(args, shape);
    if (!parsed.error.empty()) {
        result.error = parsed.error;
        return result;
    }
    if (parsed.help) {
        result.help = true;
        return result;
    }
    if (parsed.operands.size() > 1) {
        result.error = "takes at most one FILE";
        return result;
    }
    if (!parsed.operands.empty()) {
        result.file = parsed.operands.front();
    }
    const bool noLight = parsed.has("--no-light");
    // Judged by the options given, of which --blackout is one, so even that does not go with
    // --no-light.
    if (noLight && !parsed.lightGiven.empty()) {
        result.error = "--no-light and the light options exclude each other";
        return result;
    }
    if (noLight) {
        result.light.origin = "the command line";
        return result;
    }
    // The options replace the file as a whole: what they leave out takes its default, not the
    // file's value.
    if (parsed.light) {
        result.light.settings = std::move(parsed.light);
        result.light.origin = "the command line";
        return result;
    }
    SettingsFile file = readSettingsFile(settingsPath);
    // The origin stays empty here, which describeLight words as having no settings file.
    if (!file.exists) {
        return result;
    }
    // Set even if the file is refused or names no light, so that describeLight can tell where the
    // answer came from.
    result.light.origin = settingsPath;
    result.light.errors = std::move(file.errors);
    // Tests the list at its new place, as the one in file has been moved from.
    if (result.light.errors.empty()) {
        result.light.settings = std::move(file.settings);
    }
    return result;
}

// Passes on the light alone. After a usage error or a request for help it is an empty choice, so a
// caller that must tell these apart needs parseEditorCommandLine.
EditorLightChoice chooseEditorLight(const std::vector<std::string>& args,
                                    const std::string& settingsPath) {
    return parseEditorCommandLine(args, settingsPath).light;
}

}  // namespace light
