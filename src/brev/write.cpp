// brev write: an effect file from its JSON, byte for byte as the editor's Save
// writes those header texts and rows.

#include <algorithm>
#include <istream>
#include <memory>
#include <ostream>
#include <vector>

#include <QDir>
#include <QFile>
#include <QTemporaryFile>

#include "brev/brev.h"
#include "brev/command_line.h"
#include "brev/json_text.h"
#include "model/app_error.h"
#include "model/effect_file.h"
#include "model/header_fields.h"
#include "toolkit/file_io.h"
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

    // The file is written as the JSON is read: the header line once the header is
    // known, then the step lines as their rows come, to the hidden file that replaces
    // FILE only once all is read and found right (a temporary file stands in for
    // standard output, which takes nothing before then). Rows that come before the
    // header keys wait in a temporary file of their own. Anything wrong is told once
    // the JSON is read whole, as the first fault in the order below, and nothing is
    // left written.
    const bool toOutput = *output == "-";
    std::unique_ptr<toolkit::PieceWriter> target;  // FILE
    std::unique_ptr<QTemporaryFile> standIn;       // standard output's bytes, or the early rows
    std::string writeFailure;                      // the first fault in writing
    bool headerWritten = false;
    bool discarding = false;  // a fault is certain: nothing more is written
    std::string piece;        // step lines, each after its CR LF, not yet written
    model::StepList pending;
    size_t rows = 0;
    std::string rowRefusal;

    const auto temporary = [&]() -> QTemporaryFile* {
        auto file = std::make_unique<QTemporaryFile>(QDir::tempPath() +
                                                     QStringLiteral("/brev-write-XXXXXX"));
        if (!file->open()) {
            throw model::AppError("cannot keep the effect in a temporary file: " +
                                  file->errorString().toStdString());
        }
        standIn = std::move(file);
        return standIn.get();
    };
    // The bytes of text in the system's code page, where it is UTF-8 the text itself, as
    // the JSON's strings are.
    const auto encoded = [](std::string_view text) -> QByteArray {
        if (toolkit::kSystemIsUtf8) {
            return QByteArray::fromRawData(text.data(), static_cast<qsizetype>(text.size()));
        }
        return toolkit::encodeText(std::string(text));
    };
    const auto writeOut = [&](std::string_view text) {
        if (discarding || text.empty()) {
            return;
        }
        try {
            const QByteArray bytes = encoded(text);
            if (toOutput) {
                QTemporaryFile* file = standIn ? standIn.get() : temporary();
                if (file->write(bytes.constData(), bytes.size()) != bytes.size()) {
                    throw model::AppError("cannot keep the effect in a temporary file: " +
                                          file->errorString().toStdString());
                }
                return;
            }
            if (!target) {
                target = std::make_unique<toolkit::PieceWriter>(fileNameFromArgument(*output),
                                                                toolkit::PipeWait::Wait);
            }
            target->write(QByteArrayView(bytes));
        } catch (const std::exception& e) {
            writeFailure = e.what();
            discarding = true;
            target.reset();
        }
    };
    // Rows that come before the header keys wait as they are, in UTF-8.
    QTemporaryFile* early = nullptr;
    const auto writeSteps = [&](std::string_view text) {
        if (discarding || text.empty()) {
            return;
        }
        if (headerWritten) {
            writeOut(text);
            return;
        }
        try {
            if (!early) {
                early = temporary();
            }
            if (early->write(text.data(), static_cast<qint64>(text.size())) !=
                static_cast<qint64>(text.size())) {
                throw model::AppError("cannot keep the rows in a temporary file: " +
                                      early->errorString().toStdString());
            }
        } catch (const std::exception& e) {
            writeFailure = e.what();
            discarding = true;
        }
    };
    const auto writePending = [&] {
        if (!pending.empty()) {
            const model::LineList lines =
                model::BuildEffectLineList(model::EffectHeader{}, pending);
            // The lines after the header's, each after its line end.
            piece.append(lines.joined().substr(lines[0].size()));
            pending = model::StepList();
        }
        writeSteps(piece);
        piece.clear();
    };
    // The header line as Save writes it; nothing where the header is wrong.
    const auto headerLine = [&](const EffectDocument& doc) -> std::optional<std::string> {
        const auto slot = boxNumber(doc.slot, model::kMaxSlot);
        const auto repeat = boxNumber(doc.repeat, model::kMaxRepeat);
        if (!slot || !repeat || breaksLines(doc.name) || holdsComma(doc.name)) {
            return std::nullopt;
        }
        // The boxes show their numbers plainly, and Save writes what they show.
        const model::EffectHeader header{std::to_string(*slot), doc.name, std::to_string(*repeat)};
        return model::BuildEffectLines(header, model::StepList(1)).front();
    };
    const RowsStart rowsStart = [&](const EffectDocument& sofar, const bool(&seen)[5]) {
        if (!(seen[1] && seen[2] && seen[3])) {
            return;  // the rows wait for the header
        }
        if (const auto line = headerLine(sofar)) {
            headerWritten = true;
            writeOut(*line);
        } else {
            discarding = true;  // refused once read
        }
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
                discarding = true;
                pending = model::StepList();
                piece.clear();
                return;
            }
        }
        if (discarding) {
            return;
        }
        pending.push_back(row);
        if (pending.size() >= kRowBatch) {
            writePending();
        }
    };
    std::string error;
    std::optional<EffectDocument> doc;
    try {
        doc = readEffectJson(input, error, takeRow, rowsStart);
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
    if (!boxNumber(doc->slot, model::kMaxSlot)) {
        return refuse("the slot \"" + doc->slot + "\" is no whole number from 0 to 6");
    }
    if (!boxNumber(doc->repeat, model::kMaxRepeat)) {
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
    if (!headerWritten && !discarding) {
        // The rows came first: the header, then the rows that waited for it.
        QTemporaryFile* waited = early;
        std::unique_ptr<QTemporaryFile> keep = waited ? std::move(standIn) : nullptr;
        headerWritten = true;
        writeOut(*headerLine(*doc));
        if (waited && !discarding) {
            waited->seek(0);
            std::vector<char> buffer(1 << 20);
            for (qint64 got; (got = waited->read(buffer.data(), qint64(buffer.size()))) > 0;) {
                writeOut(std::string_view(buffer.data(), static_cast<size_t>(got)));
            }
        }
    }
    if (!writeFailure.empty()) {
        io.err << "brev write: " << writeFailure << "\n";
        return kProblems;
    }

    // What was written, read back from the start.
    qint64 readAt = 0;
    const ByteSource readBack = [&](char* data, size_t size) -> size_t {
        qint64 got = 0;
        if (toOutput) {
            standIn->flush();
            standIn->seek(readAt);
            got = standIn->read(data, static_cast<qint64>(size));
        } else {
            got = target->readBack(readAt, data, static_cast<qint64>(size));
        }
        if (got < 0) {
            throw model::AppError("cannot read back what was written");
        }
        readAt += got;
        return static_cast<size_t>(got);
    };
    if (strict) {
        // The file as Load would read it back, checked as `brev check` checks it.
        const auto findings = checkEffect(
            [&](const HeadVisit& head, const BatchVisit& batch, const BatchPrepare& prepare) {
                return readEffectFrom(readBack, *output, io, "write", head, batch, prepare);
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
        readAt = 0;
        std::vector<char> buffer(1 << 20);
        for (size_t got; (got = readBack(buffer.data(), buffer.size())) > 0;) {
            io.out.write(buffer.data(), static_cast<std::streamsize>(got));
        }
        return kOk;
    }
    try {
        target->commit();
    } catch (const std::exception& e) {
        io.err << "brev write: " << e.what() << "\n";
        return kProblems;
    }
    return kOk;
}

}  // namespace brev
