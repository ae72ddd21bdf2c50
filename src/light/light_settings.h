#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "light/fixture.h"
#include "light/protocol.h"

// Where the light goes and how: the options `brev play` and the editor share, and the
// editor's settings file (the same words without their dashes, group [light]).
namespace light {

struct LightSettings {
    Protocol protocol = Protocol::ArtNet;
    std::string host;               // empty for sACN: the universe's multicast group
    std::uint16_t universe = 0;     // Art-Net Port-Address from 0, sACN universe from 1
    std::vector<int> addresses{1};  // each fixture's first channel, 1 to 512
    Layout layout = Layout::Rgbw;
    double fps = 44;
    std::uint16_t port = 0;  // 0: the protocol's own
    bool blackout = false;
};

// What the editor was told about its light, and by whom.
struct EditorLightChoice {
    std::optional<LightSettings> settings;  // none: nothing is ever sent
    std::string origin;               // "the command line", the settings file's path, or empty
    std::vector<std::string> errors;  // each names the file and line; the light stays off
};

// One line for people: where the light goes, or that it is off.
std::string describeLight(const EditorLightChoice& choice);

// ---- Host texts and their addresses -------------------------------------------------

// Why a host text is neither a dotted quad (four numbers from 0 to 255) nor an IPv6
// address nor a host name; nothing when it is one. The short and numeric forms the C
// library also takes ("1.2.3", "0x7f.1", "2130706433", "010.0.0.1") are refused, so that
// a typo never sends to some other host.
std::optional<std::string> hostTextProblem(const std::string& text);

// The value of a dotted quad (four numbers from 0 to 255, none with a leading zero),
// the first number in the highest byte; nothing for any other text.
std::optional<std::uint32_t> dottedQuad(const std::string& text);

// The UDP port the packets go to: the settings' own, or the protocol's.
std::uint16_t portOf(const LightSettings& settings);

// ---- The options on a command line ---------------------------------------------------

// What a command line gives beside the light options.
struct CommandLineShape {
    std::vector<std::string> valueOptions;  // the program's own options that take a value
    std::vector<std::string> flags;         // its own flags (--help and -h are always known)
    // Whether a FILE operand is required: then `--sacn FILE`, with no other operand,
    // takes FILE as the file and sends to the group. Where FILE may be left out, the
    // argument after --sacn is the file only when no other operand is given and a file
    // of that name exists.
    bool fileRequired = true;
    // Whether the light options are required: without them the error is that of no
    // --artnet or --sacn.
    bool lightRequired = false;
};

struct ParsedCommandLine {
    std::optional<LightSettings> light;   // when any light option was given
    std::vector<std::string> lightGiven;  // the light options given, without their dashes
    std::vector<std::string> operands;
    std::vector<std::pair<std::string, std::string>> values;  // the program's own value options
    std::vector<std::string> flags;                           // the program's own flags given
    bool help = false;
    std::string error;  // a usage error, for "PROGRAM: error"; empty when none

    bool has(const std::string& flag) const;
    // The last value given for the option, if any.
    std::optional<std::string> value(const std::string& option) const;
};

// Reads the arguments after the program (and command) name. "--name=value" and
// "--name value" both give a value, "--" ends the options, "-" is an operand. The light
// options are checked as a whole (ranges, the protocol's universes, the fixtures within
// 512 channels and apart from each other, the host text); the first problem is the
// error. With --help the values are not checked.
ParsedCommandLine parseCommandLine(const std::vector<std::string>& args,
                                   const CommandLineShape& shape);

// ---- The settings file ---------------------------------------------------------------

// $XDG_CONFIG_HOME/brevanto/light.conf (~/.config/brevanto/light.conf), on Windows
// %APPDATA%\brevanto\light.conf.
std::string settingsFilePath();

constexpr std::int64_t kMaxSettingsFileBytes = 64 * 1024;

// What a settings file holds, with the line each setting stands on (0: not in it).
struct SettingsFile {
    bool exists = false;
    std::optional<LightSettings> settings;  // none when it names no light, or on errors
    std::vector<std::string> errors;        // "PATH:LINE: message", or "PATH: message"
    struct Lines {
        int protocol = 0, universe = 0, address = 0, layout = 0, fps = 0, port = 0, blackout = 0;
    } lines;
};

// Reads the file at path with plain, bounded code: a missing file is no light and no
// error; a file that is not a regular file, is larger than 64 KiB, has a line that is
// not `key = value`, a group other than [light], an unknown or repeated key, or a value
// out of range gives errors and no settings.
SettingsFile readSettingsFile(const std::string& path);
// The same from text already read, named path in its messages.
SettingsFile parseSettingsText(const std::string& text, const std::string& path);

// The text of a settings file that holds these settings, the defaults left out.
std::string settingsFileText(const LightSettings& settings);

// ---- The editor ------------------------------------------------------------------

// `brevanto [light options] [--no-light] [FILE]`.
struct EditorCommandLine {
    std::optional<std::string> file;  // as given, in the command line's own encoding
    EditorLightChoice light;
    bool help = false;
    std::string error;  // a usage error: the editor does not start
};

// Reads the editor's arguments after the program name; the light comes from them,
// else (without --no-light) from the settings file at settingsPath. With --no-light
// the choice has no settings and its origin is "the command line".
EditorCommandLine parseEditorCommandLine(const std::vector<std::string>& args,
                                         const std::string& settingsPath = settingsFilePath());

// The light the editor uses for these arguments (a usage error leaves it off).
EditorLightChoice chooseEditorLight(const std::vector<std::string>& args,
                                    const std::string& settingsPath = settingsFilePath());

extern const char kEditorUsage[];

}  // namespace light
