#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace model {

enum Column : int {
    ColDuration = 0,
    ColRed,
    ColRedEffect,
    ColGreen,
    ColGreenEffect,
    ColBlue,
    ColBlueEffect,
    ColWhite,
    ColWhiteEffect,
    ColWhiteMix,
    ColHidden
};

constexpr int kStepColumns = 11;
constexpr int kVisibleColumns = 10;

// One row of the step table. Cells keep their text exactly as entered; the last one is hidden.
struct StepRecord {
    std::array<std::string, kStepColumns> cells;

    bool operator==(const StepRecord& other) const { return cells == other.cells; }
    bool operator!=(const StepRecord& other) const { return !(*this == other); }
};

// Header text of a visible column; a two-line header has its lines joined by a single '\r'.
// The hidden column and out-of-range columns give the empty text.
std::string columnHeader(int column);

// How a channel moves to its next value.
enum class ChannelEffect { Smooth, Edge };

// "SM" anywhere means Smooth, else "EDG" anywhere means Edge (both case-sensitive).
std::optional<ChannelEffect> readChannelEffect(std::string_view cell);

const char* channelEffectText(ChannelEffect effect);

}  // namespace model
