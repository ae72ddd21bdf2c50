// Effect file lines from arbitrary bytes: splitting, reading, writing what was read
// and reading that again, plus the program's integer reading on the raw bytes.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "model/effect_file.h"
#include "model/text_rules.h"

namespace {

void check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

bool isEmptyRow(const model::StepRecord& row) {
    for (const model::CellText& cell : row.cells) {
        if (!cell.empty()) {
            return false;
        }
    }
    return true;
}

// What the reader gives for the line the writer makes of an empty row.
model::StepRecord emptyStep() {
    model::StepRecord row;
    row.cells[model::ColWhite] = "2700";
    return row;
}

void checkIntegerReading(std::string_view text) {
    const auto value = model::tryReadInt(text);
    check(model::readIntLenient(text, 7) == value.value_or(7));
    if (value) {
        check(model::tryReadInt(std::to_string(*value)) == value);
    }
}

void checkLines(std::string_view text, const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
        check(line.find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos);
    }
    // Joining loses only an empty last line, which has no line end of its own to keep.
    std::vector<std::string> expected = lines;
    if (!expected.empty() && expected.back().empty()) {
        expected.pop_back();
    }
    check(model::splitLines(model::joinLines(lines)) == expected);
    // Every line takes at least one byte: its text or its line end.
    check(lines.size() <= text.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    checkIntegerReading(text);

    const std::vector<std::string> lines = model::splitLines(text);
    checkLines(text, lines);
    // The compact list that Load keeps holds the same lines.
    const model::LineList list = model::splitLineList(text);
    check(list == lines);
    check(list.joined() == model::joinLines(lines));

    const model::ParsedEffect first = model::ParseEffectLines(lines);
    check(first.rows.size() == (lines.empty() ? 0 : lines.size() - 1));
    check(!(first.header && first.invalidHeader));
    for (size_t i = 0; i < first.rows.size(); ++i) {
        for (const model::CellText& cell : first.rows[i].cells) {
            checkIntegerReading(cell);
        }
    }

    // Everything read is letters and digits within bounds, so writing it and reading it
    // again gives the same rows; only an empty row comes back with the lowest white.
    const model::EffectHeader header = first.header.value_or(model::EffectHeader{});
    const std::vector<std::string> written = model::BuildEffectLines(header, first.rows);
    check(written.size() == (first.rows.empty() ? 0 : first.rows.size() + 1));
    check(model::splitLines(model::joinLines(written)) == written);
    check(model::BuildEffectLineList(header, first.rows) == written);

    const model::ParsedEffect second = model::ParseEffectLines(written);
    check(second.rows.size() == first.rows.size());
    check(!second.invalidHeader);
    if (!first.rows.empty()) {
        check(second.header == header);
    }
    const model::StepRecord empty = emptyStep();
    for (size_t i = 0; i < first.rows.size(); ++i) {
        const model::StepRecord& before = first.rows[i];
        check(second.rows[i] == (isEmptyRow(before) ? empty : before));
    }

    // From there on writing and reading change nothing.
    const std::vector<std::string> rewritten = model::BuildEffectLines(header, second.rows);
    check(model::ParseEffectLines(rewritten).rows == second.rows);
    return 0;
}
