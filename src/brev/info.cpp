// brev info: what the editor shows of an effect after loading it.

#include <ostream>

#include "brev/brev.h"
#include "brev/interrupted_save.h"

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

// Reads the file once and plays its rows as the batches arrive, so the steps are not kept; the
// report is printed only after the whole file was read without failure.
int runInfo(const std::vector<std::string>& args, Streams io) {
    int exitCode = kOk;
    const auto parsed = parseArgs(args, {}, io, "info", kInfoUsage, exitCode);
    if (!parsed) {
        return exitCode;
    }
    if (parsed->operands.size() != 1) {
        return usageError(io, "info", "needs exactly one FILE");
    }
    HeaderFields header;
    PlaybackCounter playback;
    const auto end = readEffect(
        parsed->operands.front(), io, "info",
        [&](const std::string*, const model::ParsedEffect& head) { header = headerFields(head); },
        [&](const LineBatch& batch) {
            const auto copiedWhole = [&batch](size_t k) {
                // The bound matters for k + 1, which lies past the end at the batch's last row.
                // That row is then played in full, even if its run goes on in the next batch.
                return k < batch.marks.size() && (batch.marks[k] & kCopiedWhole) != 0;
            };
            for (size_t k = 0; k < batch.size() && !playback.done(); ++k) {
                // Within a run of steps copied whole only the last is copied: the others play
                // their own durations and leave the fields as the last one finds them.
                if (copiedWhole(k) && copiedWhole(k + 1) && playback.mayPass()) {
                    playback.pass(batch.rows[k]);
                    continue;
                }
                playback.play(batch.rows[k]);
            }
            // False once playback is done spares the rest of the rows from being read, yet the
            // lines are still counted, so the steps printed below cover the whole file.
            return !playback.done();
        },
        markPlainSteps);
    if (!end) {
        return kUsage;
    }
    const PlaybackSummary summary = playback.summary();
    io.out << "header: " << (header.header ? "yes" : "no") << "\n"
           << "name: " << header.name << "\n"
           << "slot: " << header.slot << "\n"
           << "repeat: " << header.repeat << "\n"
           << "steps: " << end->rowCount() << "\n";
    // heldAt counts from 0 and the report from 1, so a hold at index 2 prints step 3.
    if (summary.heldAt) {
        io.out << "playback: holds at step " << *summary.heldAt + 1 << "\n";
    } else {
        io.out << "playback: " << summary.totalMs << " ms\n";
    }
    // Checked after the report is out, so a finding changes the exit code but not the items
    // printed above.
    return interruptedSave(parsed->operands.front(), io, "brev info") ? kProblems : kOk;
}

}  // namespace brev
