#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// The rows of an effect in order. Each row lives in its own allocation, so
// inserting, removing and exchanging rows moves pointers, not cell texts: an
// effect may have 100 000 steps.
class StepList {
public:
    StepList() = default;
    explicit StepList(size_t count);
    StepList(std::vector<StepRecord> rows);  // NOLINT: a list of records is a step list
    StepList(const StepList& other);
    StepList& operator=(const StepList& other);
    StepList(StepList&&) noexcept = default;
    StepList& operator=(StepList&&) noexcept = default;

    size_t size() const { return m_rows.size(); }
    bool empty() const { return m_rows.empty(); }
    const StepRecord& operator[](size_t i) const { return *m_rows[i]; }
    StepRecord& operator[](size_t i) { return *m_rows[i]; }

    // Grows with empty rows at the end or drops rows from the end.
    void resize(size_t count);
    void insert(size_t at, StepRecord row);
    void erase(size_t at);
    void swapRows(size_t a, size_t b) { m_rows[a].swap(m_rows[b]); }
    void push_back(StepRecord row) { insert(size(), std::move(row)); }

    bool operator==(const StepList& other) const;
    bool operator!=(const StepList& other) const { return !(*this == other); }

private:
    std::vector<std::unique_ptr<StepRecord>> m_rows;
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
