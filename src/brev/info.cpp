// brev info: what the editor shows of an effect after loading it.

#include <ostream>

#include "brev/brev.h"

namespace brev {

namespace {

const char kInfoUsage[] =
    "Usage: brev info FILE\n"
    "Prints what a freshly started editor shows after loading FILE, one item a line:\n"
    "  header: yes|no     whether line 1 is a header line\n"
    "  name:, slot:, repeat:   the texts of the header fields\n"
    "  steps: N           the rows of the table\n"
    "  playback: T ms     how long playback runs, or 'playback: holds at step K'\n"
    "                     when a duration of 0 holds it there (K from 1)\n";

}  // namespace

int runInfo(const std::vector<std::string>& args, Streams io) {
    int exitCode = kOk;
    const auto parsed = parseArgs(args, {}, io, "info", kInfoUsage, exitCode);
    if (!parsed) {
        return exitCode;
    }
    if (parsed->operands.size() != 1) {
        return usageError(io, "info", "needs exactly one FILE");
    }
    const auto file = readEffectFile(parsed->operands.front(), io, "info");
    if (!file) {
        return kUsage;
    }
    const HeaderFields header = headerFields(*file);
    const PlaybackSummary playback = summarisePlayback(*file);
    io.out << "header: " << (header.header ? "yes" : "no") << "\n"
           << "name: " << header.name << "\n"
           << "slot: " << header.slot << "\n"
           << "repeat: " << header.repeat << "\n"
           << "steps: " << file->rowCount() << "\n";
    if (playback.heldAt) {
        io.out << "playback: holds at step " << *playback.heldAt + 1 << "\n";
    } else {
        io.out << "playback: " << playback.totalMs << " ms\n";
    }
    return kOk;
}

}  // namespace brev
