#include "model/playback_run.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <optional>

#include "model/playback.h"
#include "model/text_rules.h"
#include "model/value_rules.h"

namespace model {

namespace {

// Nearly every cell is a short number already, which a field shows as it is.
bool showsAsIs(std::string_view text, std::size_t limit) {
    return text.size() <= limit &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::string valueFieldText(std::string_view text, std::size_t limit) {
    if (showsAsIs(text, limit)) {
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
bool setField(std::string& field, std::string_view text, std::size_t limit) {
    // Compared in place: a walk over millions of rows sets every field at each.
    if (showsAsIs(text, limit)) {
        if (text == field) {
            return false;
        }
        field.assign(text.data(), text.size());
        return true;
    }
    std::string kept = valueFieldText(text, limit);
    if (kept == field) {
        return false;
    }
    field = std::move(kept);
    return true;
}

// A field holds digits only, so a short text is read right here; the strict reading
// refuses the empty text and numbers beyond 32 bits.
std::optional<std::int32_t> readField(const std::string& text) {
    if (text.empty() || text.size() > 9) {
        return tryReadInt(text);
    }
    std::int32_t value = 0;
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
    const std::string* texts[3] = {&m_fields.red, &m_fields.green, &m_fields.blue};
    for (int i = 0; i < 3; ++i) {
        if (m_levels[i] < 0) {
            m_error = conversionError(*texts[i]);
            return false;
        }
    }
    m_colour = colourSwatch(m_levels[0], m_levels[1], m_levels[2]);
    return true;
}

bool FieldPreview::setLevel(int index, std::string_view cell) {
    std::string* const fields[3] = {&m_fields.red, &m_fields.green, &m_fields.blue};
    if (!setField(*fields[index], cell, kLevelFieldLimit)) {
        return true;
    }
    // Three digits at most: a number, or no number when empty.
    m_levels[index] = readField(*fields[index]).value_or(-1);
    return repaintColour();
}

// Each share's reaction sets the other to its complement; the exchange settles once a
// complement is the text that share already holds.
void FieldPreview::setShare(bool white, std::string_view text) {
    // The complement's digits are made here, not in a string of their own: every row
    // of a walk runs this exchange.
    char digits[24];
    // Three digits settle within a few turns; the bound only guards the loop.
    for (int turn = 0; turn < 64; ++turn) {
        std::string& field = white ? m_fields.whiteShare : m_fields.rgbShare;
        if (!setField(field, text, kShareFieldLimit)) {
            return;
        }
        const char* const end =
            std::to_chars(digits, digits + sizeof digits, complementShare(field)).ptr;
        text = std::string_view(digits, static_cast<std::size_t>(end - digits));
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
    constexpr int kLevelColumns[3] = {ColRed, ColGreen, ColBlue};
    for (int i = 0; i < 3; ++i) {
        if (!setLevel(i, cells[kLevelColumns[i]])) {
            m_failedColumn = kLevelColumns[i];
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
        // The swatch depends on the whole hundreds only.
        const std::int32_t hundreds = *kelvin / 100;
        if (hundreds != m_whiteHundreds) {
            m_whiteHundreds = hundreds;
            const std::int32_t slot = hundreds - 27;
            if (slot >= 0 && slot < static_cast<std::int32_t>(m_whiteOfHundreds.size())) {
                Argb& known = m_whiteOfHundreds[static_cast<std::size_t>(slot)];
                if (known == 0) {
                    known = whiteSwatch(*kelvin);
                }
                m_white = known;
            } else {
                m_white = whiteSwatch(*kelvin);
            }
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
