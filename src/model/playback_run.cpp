#include "model/playback_run.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "model/playback.h"
#include "model/text_rules.h"
#include "model/value_rules.h"

namespace model {

std::string valueFieldText(std::string_view text, size_t limit) {
    // Nearly every cell is a short number already.
    if (text.size() <= limit &&
        std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::string(text);
    }
    std::string kept;
    for (const char c : text) {
        if (kept.size() >= limit) {
            break;
        }
        if (c >= '0' && c <= '9') {
            kept += c;
        }
    }
    return kept;
}

namespace {

// Sets a field as the program does; true when its text changed, which runs its reaction.
bool setField(std::string& field, std::string_view text, size_t limit) {
    std::string kept = valueFieldText(text, limit);
    if (kept == field) {
        return false;
    }
    field = std::move(kept);
    return true;
}

// A field holds digits only, so a short text is read right here; the strict reading
// refuses the empty text and numbers beyond 32 bits.
std::optional<int32_t> readField(const std::string& text) {
    if (text.empty() || text.size() > 9) {
        return tryReadInt(text);
    }
    int32_t value = 0;
    for (const char c : text) {
        value = value * 10 + (c - '0');
    }
    return value;
}

std::string conversionError(std::string_view text) {
    return "'" + std::string(text) + "' is not a valid integer value";
}

}  // namespace

bool FieldPreview::repaintColour() {
    // Read in order; the fill changes only once all three are numbers.
    int32_t levels[3];
    const std::string* texts[3] = {&m_fields.red, &m_fields.green, &m_fields.blue};
    for (int i = 0; i < 3; ++i) {
        const auto value = readField(*texts[i]);
        if (!value) {
            m_error = conversionError(*texts[i]);
            return false;
        }
        levels[i] = *value;
    }
    m_colour = colourSwatch(levels[0], levels[1], levels[2]);
    return true;
}

bool FieldPreview::setLevel(std::string& field, std::string_view cell) {
    return !setField(field, cell, kLevelFieldLimit) || repaintColour();
}

// Each share's reaction sets the other to its complement; the exchange settles once a
// complement is the text that share already holds.
void FieldPreview::setShare(bool white, std::string_view text) {
    std::string digits(text);
    // Three digits settle within a few turns; the bound only guards the loop.
    for (int turn = 0; turn < 64; ++turn) {
        std::string& field = white ? m_fields.whiteShare : m_fields.rgbShare;
        if (!setField(field, digits, kShareFieldLimit)) {
            return;
        }
        digits = std::to_string(complementShare(field));
        white = !white;
    }
}

RowCopy FieldPreview::load(const StepRecord& row) {
    const auto& cells = row.cells;
    const std::string_view duration = cells[ColDuration];
    if (std::all_of(duration.begin(), duration.end(),
                    [](char c) { return static_cast<unsigned char>(c) <= 0x20; })) {
        return RowCopy::Skipped;  // blank once trimmed
    }
    m_failedColumn = -1;
    m_error.clear();
    setField(m_fields.duration, cells[ColDuration], kDurationFieldLimit);
    const struct {
        std::string* field;
        int column;
    } levels[] = {{&m_fields.red, ColRed}, {&m_fields.green, ColGreen}, {&m_fields.blue, ColBlue}};
    for (const auto& level : levels) {
        if (!setLevel(*level.field, cells[level.column])) {
            m_failedColumn = level.column;
            return RowCopy::Failed;
        }
    }
    if (setField(m_fields.white, cells[ColWhite], kWhiteFieldLimit)) {
        const auto kelvin = readField(m_fields.white);
        if (!kelvin) {
            m_error = conversionError(m_fields.white);
            m_failedColumn = ColWhite;
            return RowCopy::Failed;
        }
        if (*kelvin != m_whiteKelvin) {
            m_whiteKelvin = *kelvin;
            m_white = whiteSwatch(*kelvin);
        }
    }
    setShare(true, cells[ColWhiteMix]);
    return RowCopy::Copied;
}

PlaybackWalk::Step PlaybackWalk::play(const StepRecord& row) {
    const RowCopy copy = m_preview.load(row);
    // Play itself copies nothing (Load already selected row 0) and always sets the
    // timer; a tick that fails at its copy never gets to set it.
    if (m_first || copy != RowCopy::Failed) {
        m_interval = stepDuration(row.cells[ColDuration]);
    }
    m_first = false;
    const Step step{copy, m_elapsed, m_interval, m_preview.colourFill(), m_preview.whiteFill()};
    if (m_interval > 0) {
        m_elapsed += m_interval;
    }
    return step;
}

}  // namespace model
