#pragma once

// How the editor starts: with an empty effect, or with the effect file it was
// given to open (by a file manager or from the shell: "brevanto FILE"), and with
// the light its options or its settings file name.

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include <QString>

#include "light/light_settings.h"

class TRGB;

// What the editor was started with.
struct EditorArguments {
    std::optional<QString> file;  // the effect file to open
    light::EditorLightChoice light;
};

// Reads `brevanto [light options] [--no-light] [FILE]` from the program's arguments (on
// Windows from its UTF-16 command line). Gives nothing where the editor is not to start,
// with its exit status in exitStatus: after --help (0, the usage on out) or a usage
// error (2, told on err as brev play tells its own).
std::optional<EditorArguments> editorArguments(int argc, char* argv[], std::ostream& out,
                                               std::ostream& err, int& exitStatus);
// The same from the arguments after the program's name, as bytes (UTF-8 on Windows),
// with the settings file at settingsPath.
std::optional<EditorArguments> editorArguments(const std::vector<std::string>& args,
                                               const std::string& settingsPath, std::ostream& out,
                                               std::ostream& err, int& exitStatus);

// Shows the main window, centred, and opens the file, when one is given, as
// Load opens the file chosen in its dialog: a missing or unreadable file shows
// Load's error and leaves the editor as it starts without one.
void startEditor(TRGB& window, const std::optional<QString>& file);
