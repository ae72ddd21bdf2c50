// brev light: the light the editor uses, where each of its settings comes from, and
// the settings file written from the light options.

#include <functional>
#include <iomanip>
#include <ostream>
#include <sstream>
#include <string>

#include <QDir>
#include <QFileInfo>

#include "brev/brev.h"
#include "brev/play.h"
#include "light/dmx_sender.h"
#include "light/light_settings.h"
#include "model/app_error.h"
#include "toolkit/file_io.h"

namespace brev {

namespace {

// Parses the light options, settles which settings apply, and prints them with the source of each
// value. Options from the command line win outright: the settings file is read only when neither a
// light option nor --no-light is given. Saving comes before the report, so a failed write ends the
// run with no settings shown. The chosen settings, their origin and any file errors are gathered
// in one choice, which feeds the description, the table and the exit status.
const char kLightUsage[] =
    "Usage: brev light [LIGHT OPTION]... [--no-light] [--save]\n"
    "Shows the light the editor (brevanto) uses when started with the same options:\n"
    "where the packets go, and where each setting comes from (the command line, a\n"
    "line of the settings file, or the default). Without options the settings come\n"
    "from the settings file; without it nothing is sent.\n"
    "\n"
    "  --artnet HOST, --sacn [HOST], --universe N, --address A[,A], --layout L,\n"
    "  --fps F, --port P, --blackout\n"
    "                    the light options of brev play (brev play --help)\n"
    "  --no-light        as the editor's --no-light: the settings file is ignored\n"
    "  --save            write the light options to the settings file, replacing it,\n"
    "                    for the editor's later starts\n"
    "\n"
    "The settings file is $XDG_CONFIG_HOME/brevanto/light.conf\n"
    "(~/.config/brevanto/light.conf; on Windows %APPDATA%\\brevanto\\light.conf): the\n"
    "words of the options without their dashes, in a group [light], for example\n"
    "\n"
    "  [light]\n"
    "  artnet = 10.0.0.5\n"
    "  address = 17,21\n"
    "  blackout = true\n"
    "\n"
    "sacn = with no value sends to the universe's multicast group; blackout takes\n"
    "true or false. Lines starting with # or ; are comments.\n"
    "\n"
    "Exit status: 0 when the settings are shown (or saved), 1 when the settings file\n"
    "is refused (the editor then sends nothing) or could not be written, 2 for a\n"
    "usage error.\n";

// Gives the word the --layout option takes, so the table shows a value that can be typed back.
const char* layoutWord(light::Layout layout) {
    switch (layout) {
        case light::Layout::Rgbw:
            return "rgbw";
        case light::Layout::Rgbww:
            return "rgbww";
        case light::Layout::Rgb:
            return "rgb";
        case light::Layout::RgbwCct:
            return "rgbw-cct";
    }
    // Reached only by a value outside the enumerators; the switch has no default branch.
    return "rgbw";
}

// The classic locale keeps the decimal sign a point whatever the user's locale. Ten significant
// digits show 123.4567 in full, where the stream's usual six would give 123.457; 44 still prints
// as 44, without trailing zeros.
std::string fps(double value) {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out.precision(10);
    out << value;
    return out.str();
}

// The settings one per line, each with where it comes from.
void printSettings(std::ostream& out, const light::LightSettings& s,
                   const std::function<std::string(const char* key, int fileLine)>& from,
                   const light::SettingsFile::Lines& lines) {
    // The key is both the printed label and the word the source lookup compares, so it must be
    // spelled like the option without its dashes.
    const auto row = [&](const char* key, const std::string& value, int line) {
        // setw holds for the next output only, so each column sets its own width.
        out << "  " << std::left << std::setw(10) << key << std::setw(24) << value
            << from(key, line) << "\n";
    };
    if (s.protocol == light::Protocol::ArtNet) {
        row("artnet", s.host, lines.protocol);
    } else {
        // An empty host means multicast, so the group derived from the universe is shown instead:
        // universe 300 is 1 x 256 + 44, giving 239.255.1.44.
        row("sacn",
            s.host.empty()
                ? light::sacnMulticastAddress(s.universe).toString().toStdString() + " (group)"
                : s.host,
            lines.protocol);
    }
    row("universe", std::to_string(s.universe), lines.universe);
    std::string addresses;
    for (const int a : s.addresses) {
        // The comma goes before every address but the first: 17 and 21 become "17,21".
        addresses += (addresses.empty() ? "" : ",") + std::to_string(a);
    }
    row("address", addresses, lines.address);
    row("layout", layoutWord(s.layout), lines.layout);
    row("fps", fps(s.fps), lines.fps);
    row("port", std::to_string(light::portOf(s)), lines.port);
    row("blackout", s.blackout ? "true" : "false", lines.blackout);
}

}  // namespace

int runLight(const std::vector<std::string>& args, Streams io) {
    light::CommandLineShape shape;
    shape.flags = {"--no-light", "--save"};
    shape.fileRequired = false;
    const light::ParsedCommandLine parsed = light::parseCommandLine(args, shape);
    // A parse error is reported even when help was asked for too.
    if (!parsed.error.empty()) {
        return usageError(io, "light", parsed.error);
    }
    if (parsed.help) {
        io.out << kLightUsage;
        return kOk;
    }
    if (!parsed.operands.empty()) {
        return usageError(io, "light", "takes no FILE, only light options");
    }
    const bool noLight = parsed.has("--no-light");
    const bool save = parsed.has("--save");
    // Tests the options as given, not the assembled settings, so the conflict is caught before
    // anything is read or written.
    if (noLight && !parsed.lightGiven.empty()) {
        return usageError(io, "light", "--no-light and the light options exclude each other");
    }
    if (save && noLight) {
        return usageError(io, "light", "--save and --no-light exclude each other");
    }
    // The save below dereferences parsed.light and relies on this check.
    if (save && !parsed.light) {
        return usageError(io, "light", "--save needs the light options to save");
    }
    const std::string path = light::settingsFilePath();
    if (save) {
        const QString name = QString::fromStdString(path);
        try {
            const QString folder = QFileInfo(name).absolutePath();
            // mkpath creates missing parent folders too and succeeds when the folder already
            // exists.
            if (!QDir().mkpath(folder)) {
                // Thrown so that a folder failure shares the message and exit status of a failed
                // write.
                throw model::AppError("Cannot create folder \"" +
                                      QDir::toNativeSeparators(folder).toStdString() + "\".");
            }
            const std::string text = light::settingsFileText(*parsed.light);
            toolkit::writeFileBytes(name, QByteArray::fromStdString(text));
        } catch (const model::AppError& e) {
            io.err << "brev light: " << e.what() << "\n";
            return kProblems;
        }
        io.out << "Saved to " << path << "\n";
    }

    light::EditorLightChoice choice;
    light::SettingsFile file;
    if (noLight) {
        choice.origin = "the command line";
    } else if (parsed.light) {
        choice.settings = parsed.light;
        // After a save the origin is the file, although the values come straight from the options
        // and the file is not read back.
        choice.origin = save ? path : "the command line";
    } else {
        file = light::readSettingsFile(path);
        // A missing file is no error: the choice stays without settings and the status is 0.
        if (file.exists) {
            choice.origin = path;
            choice.errors = file.errors;
            // One refused line withholds all the settings, so the table is left out and the status
            // is 1.
            if (file.errors.empty()) {
                choice.settings = file.settings;
            }
        }
    }
    io.out << "Settings file: " << path
           << (noLight               ? " (ignored)"
               : file.exists || save ? ""
                                     : " (none)")
           << "\n";
    io.out << light::describeLight(choice) << "\n";
    for (const std::string& error : choice.errors) {
        io.err << "brev light: " << error << "\n";
    }
    if (choice.settings) {
        const light::SettingsFile::Lines none;
        const bool fromFile = !parsed.light;
        const auto from = [&](const char* key, int line) -> std::string {
            const std::string word = key;
            if (parsed.light) {
                for (const std::string& given : parsed.lightGiven) {
                    if (given == word) {
                        return save ? "saved from the command line" : "the command line";
                    }
                }
            } else if (line > 0) {
                // Line numbers count from 1; 0 means the file does not set this key, and the
                // default wording below applies.
                return path + ":" + std::to_string(line);
            }
            // The default port depends on the protocol, so its source names the protocol.
            if (word == "port") {
                return choice.settings->protocol == light::Protocol::ArtNet ? "Art-Net's own"
                                                                            : "sACN's own";
            }
            return "default";
        };
        printSettings(io.out, *choice.settings, from, fromFile ? file.lines : none);
    }
    return choice.errors.empty() ? kOk : kProblems;
}

}  // namespace brev
