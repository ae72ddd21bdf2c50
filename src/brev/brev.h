#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <future>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "brev/json_text.h"
#include "model/effect_file.h"
#include "model/playback_run.h"

// brev, the command-line companion of the editor: each subcommand reads or writes
// effect files through the editor's own reader, writer and rules.
namespace brev {

// Exit statuses.
constexpr int kOk = 0;
constexpr int kProblems = 1;  // findings, or nothing written
constexpr int kUsage = 2;     // a usage error or a file that cannot be read

struct Streams {
    std::istream& in;
    std::ostream& out;
    std::ostream& err;
};

// Runs brev with the arguments after the program name.
int run(const std::vector<std::string>& args, Streams io);

// An effect file as the editor's Load reads it, held whole.
struct EffectFile {
    model::LineList lines;          // decoded, as UTF-8, up to any NUL
    std::optional<size_t> nulLine;  // the line a NUL stands on, where the text has one
    model::ParsedEffect head;       // line 0 read alone: the header, no rows

    // The rows Load gives: one for each line after the first.
    size_t rowCount() const { return lines.empty() ? 0 : lines.size() - 1; }
};

// Reads FILE ("-" for standard input) whole, as Load does; on failure tells why on err
// and gives nothing. The commands below read line by line instead (readEffect()).
std::unique_ptr<EffectFile> readEffectFile(const std::string& path, Streams io,
                                           const std::string& command);

// Calls visit(index, row) for the rows in order until it returns false. The rows are
// read in slices, so a long effect's rows are never all held, and the next slice is
// read on a second thread while this one is visited. The two slices' records are
// reused from slice to slice: a row is needed only while it is visited.
template <typename Visit>
void forEachRow(const EffectFile& file, Visit&& visit) {
    constexpr size_t kSlice = 8192;
    const size_t lines = file.lines.size();
    if (lines <= 1) {
        return;
    }
    std::vector<model::StepRecord> rows;
    std::vector<model::StepRecord> nextRows;
    model::ParseEffectRows(file.lines, 1, 1 + kSlice, rows);
    // Declared after the records it fills: on every way out its end waits for the reading.
    std::future<void> next;
    for (size_t first = 1; first < lines; first += kSlice) {
        if (first + kSlice < lines) {
            next = std::async(std::launch::async, [&file, &nextRows, start = first + kSlice] {
                model::ParseEffectRows(file.lines, start, start + kSlice, nextRows);
            });
        }
        for (size_t k = 0; k < rows.size(); ++k) {
            if (!visit(first - 1 + k, rows[k])) {
                return;
            }
        }
        if (first + kSlice < lines) {
            next.get();
            rows.swap(nextRows);
        }
    }
}

// A run of consecutive lines of an effect file after its first, with the rows Load
// gives them.
struct LineBatch {
    size_t first = 0;  // the index in the file of the batch's first line (1 or more)
    // lines[0] is empty and stands for no line: lines[k] is the file's line first + k - 1,
    // as model::ParseEffectRows() reads lines from the second on.
    model::LineList lines;
    std::vector<model::StepRecord> rows;  // rows[k] read from lines[k + 1]
    std::vector<unsigned char> marks;     // what a BatchPrepare noted of each row
    // Each row's line is a step line of the shape Save writes (model::ParseEffectRows()).
    std::vector<unsigned char> shapes;
    // Where the BatchPrepare reads the rows itself (BatchPrepare::readingRows()): whether
    // rows[k] holds the row of its line; the others it had no need of.
    std::vector<unsigned char> rowRead;
    // Text a BatchPrepare made of the rows, in order: row k's ends at textEnds[k] and
    // holds textCounts[k] lines of it.
    std::string text;
    std::vector<size_t> textEnds;
    std::vector<unsigned char> textCounts;

    size_t size() const { return lines.empty() ? 0 : lines.size() - 1; }
    std::string_view line(size_t k) const { return lines[k + 1]; }
};

// What reading a whole file told.
struct FileEnd {
    size_t lines = 0;               // the lines up to any NUL
    std::optional<size_t> nulLine;  // the line a NUL stands on, where the text has one

    size_t rowCount() const { return lines == 0 ? 0 : lines - 1; }
};

// Called once, before any batch: line 0 (nullptr for a file without lines) and the
// header it gives.
using HeadVisit = std::function<void(const std::string* line0, const model::ParsedEffect& head)>;
// Called for the batches in order; false reads no more rows (the lines are still
// counted to the end).
using BatchVisit = std::function<bool(const LineBatch& batch)>;
// Called on the threads that read the rows, for each batch once its rows are read, so
// that work on a row that needs no other row is shared out.
class BatchPrepare {
public:
    BatchPrepare() = default;
    template <typename Work,
              typename = std::enable_if_t<std::is_invocable_v<Work&, LineBatch&> &&
                                          !std::is_same_v<std::decay_t<Work>, BatchPrepare>>>
    BatchPrepare(Work work) : m_work(std::move(work)) {}  // NOLINT: any work on a batch

    // Work that reads the rows itself, those it needs (noting them in batch.rowRead):
    // the reading leaves the rows to it.
    static BatchPrepare readingRows(std::function<void(LineBatch& batch)> work) {
        BatchPrepare prepare(std::move(work));
        prepare.m_readsRows = true;
        return prepare;
    }

    explicit operator bool() const { return static_cast<bool>(m_work); }
    void operator()(LineBatch& batch) const { m_work(batch); }
    bool readsRows() const { return m_readsRows; }

private:
    std::function<void(LineBatch& batch)> m_work;
    bool m_readsRows = false;
};
// Where bytes come from: fills up to size bytes and gives the count, 0 at the end;
// raises model::AppError when the bytes cannot be read.
using ByteSource = std::function<size_t(char* data, size_t size)>;

// Reads an effect file line by line as Load reads it whole (the same decoding, lines and
// rows), holding only a few thousand lines at a time: the lines are split on one thread
// and their rows read on others while the caller visits the batches before them (all on
// the caller's thread, batch by batch, in a process allowed one processor). FILE
// is "-" for standard input, or any file the shell names (a pipe, a FIFO, a device). On
// failure tells why on err, where name stands for the file in messages, and gives
// nothing: a file that cannot be opened or read, a line longer than kMaxLineBytes, or
// memory that runs out (the batches visited before stay visited).
std::optional<FileEnd> readEffect(const std::string& path, Streams io, const std::string& command,
                                  const HeadVisit& head, const BatchVisit& batch,
                                  const BatchPrepare& prepare = {});
// The same from a source of bytes, named name in messages.
std::optional<FileEnd> readEffectFrom(const ByteSource& source, const std::string& name, Streams io,
                                      const std::string& command, const HeadVisit& head,
                                      const BatchVisit& batch, const BatchPrepare& prepare = {});

// A reading of one file through readEffect() or readEffectFrom(), with these visits.
using EffectReading = std::function<std::optional<FileEnd>(
    const HeadVisit& head, const BatchVisit& batch, const BatchPrepare& prepare)>;

// Writes the findings of `brev check` on the file that read reads, as FILE:LINE: message
// lines with name for FILE, on out; gives their number, or nothing when the file cannot
// be read (read has told why).
std::optional<size_t> checkEffect(const EffectReading& read, const std::string& name,
                                  std::ostream& out);
// The same; where plainAhead tells that the file holds no NUL and no line too long to
// read (it is asked once, when the findings pass a megabyte), the findings go to out as
// they come instead of waiting for the end of the file.
std::optional<size_t> checkEffect(const EffectReading& read, const std::string& name,
                                  std::ostream& out, std::function<bool()> plainAhead);

// The header fields of a freshly started editor after loading the effect.
struct HeaderFields {
    bool header = false;  // line 0 is present and a header
    std::string name;
    std::string slot;
    std::string repeat;
};
HeaderFields headerFields(const model::ParsedEffect& head);
HeaderFields headerFields(const EffectFile& file);

// Playback of the effect after loading it into a freshly started editor.
struct PlaybackSummary {
    int64_t totalMs = 0;           // when it does not hold
    std::optional<size_t> heldAt;  // the row it holds on
};
PlaybackSummary summarisePlayback(const EffectFile& file);

// The same, a row at a time: the rows in order until done().
class PlaybackCounter {
public:
    // Gives the step the row plays.
    model::PlaybackWalk::Step play(const model::StepRecord& row);
    bool done() const { return m_summary.heldAt.has_value(); }
    PlaybackSummary summary() const;

    // Whether a step copied whole (markPlainSteps()) that another follows may be passed without
    // its copy: a row has been played and no level field is empty, so that it would be
    // copied whole and play its own duration, and the next one is played from the same
    // fields as if it had been.
    bool mayPass() const;
    void pass(const model::StepRecord& plainRow);

private:
    model::PlaybackWalk m_walk;
    PlaybackSummary m_summary;
    size_t m_rows = 0;
    int64_t m_passedMs = 0;
};

// What markPlainSteps() notes of each row in batch.marks.
enum StepMark : unsigned char {
    // A step line of the written shape that copies whole into the value fields with its
    // own duration, whatever the fields held, as long as no level field is empty.
    kCopiedWhole = 1,
    // One that also gives no finding of its own: a plain step.
    kPlainStep = 2,
};
// Notes in batch.marks which rows are copied whole and which are plain steps.
void markPlainSteps(LineBatch& batch);

int runInfo(const std::vector<std::string>& args, Streams io);
int runCheck(const std::vector<std::string>& args, Streams io);
int runRender(const std::vector<std::string>& args, Streams io);
int runJson(const std::vector<std::string>& args, Streams io);
int runWrite(const std::vector<std::string>& args, Streams io);

// Arguments of one subcommand: options that take a value, and operands.
struct ParsedArgs {
    std::vector<std::string> operands;
    std::vector<std::pair<std::string, std::string>> values;  // option name, value
};

// Splits args by the option names given (each, e.g. "-o" or "--width", takes a value;
// "--output=X" and "-oX" forms too). Gives nothing, and in exitCode what the
// subcommand ends with, where it has nothing more to do: after writing its usage on
// out for -h or --help (kOk), or a usage error on err for an unknown option or a
// missing value (kUsage).
std::optional<ParsedArgs> parseArgs(const std::vector<std::string>& args,
                                    const std::vector<std::vector<std::string>>& valueOptions,
                                    Streams io, const std::string& command, const char* usage,
                                    int& exitCode);

// The last value given for any of the names, if any.
std::optional<std::string> optionValue(const ParsedArgs& parsed,
                                       const std::vector<std::string>& names);

// An option's value read as a whole number from least to most: decimal digits
// only, at most longest of them (18 at most, so that it cannot overflow);
// nothing for any other text.
std::optional<long long> wholeNumber(const std::string& text, long long least, long long most,
                                     std::size_t longest = 12);

// Writes "brev COMMAND: message" and the hint to see --help; gives kUsage.
int usageError(Streams io, const std::string& command, const std::string& message);

}  // namespace brev
