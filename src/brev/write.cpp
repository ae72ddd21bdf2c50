// brev write: an effect file from its JSON, byte for byte as the editor's Save
// writes those header texts and rows.

#include <istream>
#include <iterator>
#include <ostream>

#include <QFile>

#include "brev/brev.h"
#include "brev/json_text.h"
#include "model/effect_file.h"
#include "model/header_fields.h"
#include "toolkit/text_file.h"

namespace brev {

namespace {

const char kWriteUsage[] =
    "Usage: brev write JSON -o FILE\n"
    "Writes the effect given as JSON (a file, or \"-\" for standard input) to FILE,\n"
    "byte for byte as the editor's Save writes those header texts and rows, replacing\n"
    "FILE only once the new one is complete. The JSON has the shape 'brev json' prints:\n"
    "  {\"header\": true, \"name\": \"...\", \"slot\": \"...\", \"repeat\": \"...\",\n"
    "   \"rows\": [[cell texts], ...]}\n"
    "Every key is required and no other is taken; \"header\" is true or false and does\n"
    "not change what is written. The slot is a whole number from 0 to 6 and the repeat\n"
    "count one from 0 to 65000, both in decimal digits; the name holds no line break.\n"
    "A row has up to 11 cell texts (missing ones are empty; the eleventh is never\n"
    "written).\n"
    "\n"
    "  -o, --output FILE   the effect file to write\n"
    "\n"
    "Exit status: 0 when written, 1 when the effect has no rows (nothing is written),\n"
    "2 for malformed JSON or a usage error.\n";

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

}  // namespace

int runWrite(const std::vector<std::string>& args, Streams io) {
    int exitCode = kOk;
    const auto parsed = parseArgs(args, {{"-o", "--output"}}, io, "write", kWriteUsage, exitCode);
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

    std::string json;
    const std::string& source = parsed->operands.front();
    if (source == "-") {
        json.assign(std::istreambuf_iterator<char>(io.in), std::istreambuf_iterator<char>());
        if (io.in.bad()) {
            io.err << "brev write: cannot read standard input\n";
            return kUsage;
        }
    } else {
        QFile file(QFile::decodeName(source.c_str()));
        if (!file.open(QIODevice::ReadOnly)) {
            io.err << "brev write: cannot read \"" << source
                   << "\": " << file.errorString().toStdString() << "\n";
            return kUsage;
        }
        const QByteArray bytes = file.readAll();
        if (file.error() != QFileDevice::NoError) {
            io.err << "brev write: cannot read \"" << source
                   << "\": " << file.errorString().toStdString() << "\n";
            return kUsage;
        }
        json = bytes.toStdString();
    }

    std::string error;
    auto doc = readEffectJson(json, error);
    std::string().swap(json);  // the effect holds all that is needed now
    const std::string where = source == "-" ? "standard input" : source;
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
    for (size_t i = 0; i < doc->rows.size(); ++i) {
        for (int c = 0; c < model::kStepColumns; ++c) {
            if (breaksLines(doc->rows[i].cells[c])) {
                return refuse("row " + std::to_string(i + 1) + ", cell " + std::to_string(c + 1) +
                              " holds a line break or a NUL character");
            }
        }
    }
    if (doc->rows.empty()) {
        io.err << "brev write: " << where << ": the effect has no rows; nothing written\n";
        return kProblems;
    }

    // The boxes show their numbers plainly, and Save writes what they show.
    const model::EffectHeader header{std::to_string(*slot), doc->name, std::to_string(*repeat)};
    try {
        toolkit::writeTextLines(QFile::decodeName(output->c_str()),
                                model::BuildEffectLineList(header, doc->rows),
                                toolkit::PipeWait::Wait);
    } catch (const std::exception& e) {
        io.err << "brev write: " << e.what() << "\n";
        return kProblems;
    }
    return kOk;
}

}  // namespace brev
