#pragma once

// How the editor starts: with an empty effect, or with the effect file it was
// given to open (by a file manager or from the shell: "brevanto FILE").

#include <optional>

#include <QString>

class TRGB;

// The file the program was asked to open: its first argument, if any. Only
// that one is read; further arguments are left alone.
std::optional<QString> effectFileArgument(int argc, char* argv[]);

// Shows the main window, centred, and opens the file, when one is given, as
// Load opens the file chosen in its dialog: a missing or unreadable file shows
// Load's error and leaves the editor as it starts without one.
void startEditor(TRGB& window, const std::optional<QString>& file);
