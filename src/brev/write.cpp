// brev write: an effect file from its JSON, byte for byte as the editor's Save
// writes those header texts and rows.

#include <algorithm>
#include <istream>
#include <ostream>

#include <QFile>

#include "brev/brev.h"
#include "brev/command_line.h"
#include "brev/json_text.h"
#include "model/app_error.h"
#include "model/effect_file.h"
#include "model/header_fields.h"
#include "toolkit/text_file.h"

namespace brev {

namespace {

const char kWriteUsage[] =
    "Usage: brev write [--strict] JSON -o FILE\n"
    "Writes the effect given as JSON (a file, or \"-\" for standard input) to FILE,\n"
    "byte for byte as the editor's Save writes those header texts and rows, replacing\n"
    "FILE only once the new one is complete. The JSON has the shape 'brev json' prints:\n"
    "  {\"header\": true, \"name\": \"...\", \"slot\": \"...\", \"repeat\": \"...\",\n"
    "   \"rows\": [[cell texts], ...]}\n"
    "Every key is required and no other is taken; \"header\" is true or false and does\n"
    "not change what is written. The slot is a whole number from 0 to 6 and the repeat\n"
    "count one from 0 to 65000, both in decimal digits; the name holds no line break\n"
    "and no comma. A row has up to 11 cell texts (missing ones are empty; the eleventh\n"
    "is never written); a cell holds no line break and no comma. The slot, the repeat\n"
    "count and any cell may also be a JSON number, a whole number of 0 or more, which\n"
    "is written as its decimal digits.\n"
    "\n"
    "  -o, --output FILE   the effect file to write; - for standard output\n"
    "  --strict            write nothing, and tell on standard error what 'brev check'\n"
    "                      would find, when the file would have any finding\n"
    "\n"
    "Exit status: 0 when written, 1 when the effect has no rows or, with --strict, the\n"
    "file would have findings (nothing is written), 2 for malformed JSON, a text that\n"
    "cannot be written as given, or a usage error.\n";

// Rows are turned into their lines this many at a time, as they are read.
constexpr size_t kRowBatch = 4096;

// A header number as the editor's box holds it: decimal digits within the range.
std::optional<int32_t> boxNumber(const std::string& text, int32_t most) {
    if (text.empty() || text.size() > 9) {
        return std::nullopt;
    }
    int32_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
    }
    if (value > most) {
        return std::nullopt;
    }
    return value;
}

bool breaksLines(std::string_view text) {
    return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

// A comma would part the text into two fields and shift every later one.
bool holdsComma(std::string_view text) {
    return text.find(',') != std::string_view::npos;
}

}  // namespace

int runWrite(const std::vector<std::string>& args, Streams io) {
    // --strict takes no value, which parseArgs does not know of: it is taken out first.
    bool strict = false;
    std::vector<std::string> rest;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--") {
            rest.insert(rest.end(), args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
            break;
        }
        if (args[i] == "--strict") {
            strict = true;
            continue;
        }
        rest.push_back(args[i]);
        if ((args[i] == "-o" || args[i] == "--output") && i + 1 < args.size()) {
            rest.push_back(args[++i]);
        }
    }
    int exitCode = kOk;
    const auto parsed = parseArgs(rest, {{"-o", "--output"}}, io, "write", kWriteUsage, exitCode);
    if (!parsed) {
        return exitCode;
    }
    if (parsed->operands.size() != 1) {
        return usageError(io, "write", "needs exactly one JSON file (or \"-\")");
    }
    const auto output = optionValue(*parsed, {"-o"});
    if (!output || output->empty()) {
        return usageError(io, "write", "needs the effect file to write: -o FILE");
    }

    const std::string& source = parsed->operands.front();
    const std::string where = source == "-" ? "standard input" : source;
    QFile file(fileNameFromArgument(source));
    JsonSource input;
    if (source == "-") {
        input = [&io](char* data, size_t size) -> size_t {
            io.in.read(data, static_cast<std::streamsize>(size));
            if (io.in.bad()) {
                throw model::AppError("cannot read standard input");
            }
            return static_cast<size_t>(io.in.gcount());
        };
    } else {
        if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
            io.err << "brev write: cannot read \"" << source
                   << "\": " << file.errorString().toStdString() << "\n";
            return kUsage;
        }
        input = [&file, &source](char* data, size_t size) -> size_t {
            const qint64 got = file.read(data, static_cast<qint64>(size));
            if (got < 0) {
                throw model::AppError("cannot read \"" + source +
                                      "\": " + file.errorString().toStdString());
            }
            return static_cast<size_t>(got);
        };
    }

    // The rows become their step lines as they are read, through the editor's writer;
    // the first row that cannot be written as given is told once the JSON is read whole.
    model::LineList steps;
    model::StepList pending;
    size_t rows = 0;
    std::string rowRefusal;
    const auto writePending = [&] {
        const model::LineList lines = model::BuildEffectLineList(model::EffectHeader{}, pending);
        for (size_t k = 1; k < lines.size(); ++k) {
            steps.push_back(lines[k]);
        }
        pending = model::StepList();
    };
    const RowSink takeRow = [&](const model::StepRecord& row, size_t number) {
        ++rows;
        if (!rowRefusal.empty()) {
            return;
        }
        for (int c = 0; c < model::kStepColumns; ++c) {
            // A line break would split the step line; a NUL would end the text when read.
            const char* fault = breaksLines(row.cells[c])  ? "a line break or a NUL character"
                                : holdsComma(row.cells[c]) ? "a comma, which would shift every "
                                                             "later field of its line"
                                                           : nullptr;
            if (fault) {
                rowRefusal = "row " + std::to_string(number) + ", cell " + std::to_string(c + 1) +
                             " holds " + fault;
                return;
            }
        }
        pending.push_back(row);
        if (pending.size() >= kRowBatch) {
            writePending();
        }
    };
    std::string error;
    std::optional<EffectDocument> doc;
    try {
        doc = readEffectJson(input, error, takeRow);
    } catch (const model::AppError& e) {
        io.err << "brev write: " << e.what() << "\n";
        return kUsage;
    }
    if (!doc) {
        io.err << "brev write: " << where << ": " << error << "\n";
        return kUsage;
    }
    const auto refuse = [&](const std::string& what) {
        io.err << "brev write: " << where << ": " << what << "\n";
        return kUsage;
    };
    const auto slot = boxNumber(doc->slot, model::kMaxSlot);
    if (!slot) {
        return refuse("the slot \"" + doc->slot + "\" is no whole number from 0 to 6");
    }
    const auto repeat = boxNumber(doc->repeat, model::kMaxRepeat);
    if (!repeat) {
        return refuse("the repeat count \"" + doc->repeat +
                      "\" is no whole number from 0 to 65000");
    }
    // A line break would split the header line; a NUL would end the text when read.
    if (breaksLines(doc->name)) {
        return refuse("the name holds a line break or a NUL character");
    }
    if (holdsComma(doc->name)) {
        return refuse("the name holds a comma, which would shift the header's later fields");
    }
    if (!rowRefusal.empty()) {
        return refuse(rowRefusal);
    }
    if (rows == 0) {
        io.err << "brev write: " << where << ": the effect has no rows; nothing written\n";
        return kProblems;
    }
    writePending();

    // The boxes show their numbers plainly, and Save writes what they show.
    const model::EffectHeader header{std::to_string(*slot), doc->name, std::to_string(*repeat)};
    model::LineList lines;
    lines.push_back(model::BuildEffectLines(header, model::StepList(1)).front());
    lines.append(steps);
    steps = model::LineList();

    const bool toOutput = *output == "-";
    // The file's bytes: the text itself where the system's code page is UTF-8, as the
    // JSON's strings are.
    std::string_view bytes = lines.joined();
    std::string encoded;
#ifdef Q_OS_WIN
    if (strict || toOutput) {
        const QByteArray text = toolkit::encodeText(std::string(bytes));
        encoded.assign(text.constData(), static_cast<size_t>(text.size()));
        bytes = encoded;
    }
#endif
    if (strict) {
        // The file as Load would read it back, checked as `brev check` checks it.
        std::string_view rest = bytes;
        const ByteSource fromBytes = [&rest](char* data, size_t size) {
            const size_t count = std::min(size, rest.size());
            std::copy(rest.data(), rest.data() + count, data);
            rest.remove_prefix(count);
            return count;
        };
        const auto findings = checkEffect(
            [&](const HeadVisit& head, const BatchVisit& batch, const BatchPrepare& prepare) {
                return readEffectFrom(fromBytes, *output, io, "write", head, batch, prepare);
            },
            *output, io.err);
        if (!findings) {
            return kUsage;
        }
        if (*findings > 0) {
            io.err << "brev write: " << where << ": the file would have " << *findings
                   << (*findings == 1 ? " finding" : " findings") << "; nothing written\n";
            return kProblems;
        }
    }
    if (toOutput) {
        io.out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return kOk;
    }
    try {
        toolkit::writeTextLines(fileNameFromArgument(*output), lines, toolkit::PipeWait::Wait);
    } catch (const std::exception& e) {
        io.err << "brev write: " << e.what() << "\n";
        return kProblems;
    }
    return kOk;
}

}  // namespace brev
