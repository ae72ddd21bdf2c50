#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <ostream>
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

// The text of one cell. Most cells hold a few characters ("SMOOTH", "6500"),
// which stay inside the cell; longer texts go to the heap. A cell takes 16
// bytes where a std::string takes 32, which halves what a long effect's rows
// cost to make, keep and free.
class CellText {
public:
    CellText() noexcept { m_bytes[kTag] = 0; }
    CellText(std::string_view text) { init(text); }    // NOLINT: any text is a cell text
    CellText(const std::string& text) { init(text); }  // NOLINT
    CellText(const char* text) { init(text); }         // NOLINT
    CellText(const CellText& other) { init(other.view()); }
    CellText(CellText&& other) noexcept { take(other); }
    CellText& operator=(const CellText& other) {
        if (this != &other) {
            CellText copy(other);
            release();
            take(copy);
        }
        return *this;
    }
    CellText& operator=(CellText&& other) noexcept {
        if (this != &other) {
            release();
            take(other);
        }
        return *this;
    }
    ~CellText() { release(); }

    std::string_view view() const {
        return onHeap() ? std::string_view(heapData(), heapSize())
                        : std::string_view(m_bytes, static_cast<unsigned char>(m_bytes[kTag]));
    }
    operator std::string_view() const { return view(); }  // NOLINT: reads as its text
    std::string str() const { return std::string(view()); }
    const char* data() const { return view().data(); }
    std::size_t size() const { return view().size(); }
    bool empty() const { return size() == 0; }
    // Where the text lies in the cell itself: its bytes at the start of a block of 16 that
    // may be read whole (past the text they are of no meaning); nullptr for a long text.
    const char* block16() const { return onHeap() ? nullptr : m_bytes; }
    // Replaces the text, as assigning a new cell does but without making one.
    void assign(std::string_view text) {
        release();
        init(text);
    }
    void append(std::string_view more) {
        if (empty()) {
            release();
            init(more);
        } else if (!more.empty()) {
            appendToText(more);
        }
    }

    friend bool operator==(const CellText& a, const CellText& b) { return a.view() == b.view(); }
    friend bool operator!=(const CellText& a, const CellText& b) { return !(a == b); }

private:
    static constexpr std::size_t kInline = 15;
    static constexpr std::size_t kTag = 15;  // inline length, or kHeap
    static constexpr unsigned char kHeap = 0xFF;
    // On the heap the first bytes hold the characters' address and count, which
    // must leave the tag byte alone whatever a pointer's size.
    static_assert(sizeof(char*) + sizeof(std::uint32_t) <= kTag, "heap fields overlap the tag");
    static_assert(kInline <= kTag && kInline < kHeap, "inline text overlaps or mimics the tag");

    void appendToText(std::string_view more);
    bool onHeap() const { return static_cast<unsigned char>(m_bytes[kTag]) == kHeap; }
    char* heapData() const;
    std::size_t heapSize() const;
    // The short texts that nearly every cell holds are copied right here.
    void init(std::string_view text) {
        if (text.size() <= kInline) {
            // An empty view may hold no pointer at all, which memcpy must not see.
            if (!text.empty()) {
                std::memcpy(m_bytes, text.data(), text.size());
            }
            m_bytes[kTag] = static_cast<char>(text.size());
        } else {
            initOnHeap(text);
        }
    }
    void initOnHeap(std::string_view text);
    void take(CellText& other) noexcept {
        std::memcpy(m_bytes, other.m_bytes, sizeof m_bytes);
        other.m_bytes[kTag] = 0;
    }
    void release() noexcept {
        if (onHeap()) {
            releaseHeap();
        }
    }
    void releaseHeap() noexcept;

    alignas(8) char m_bytes[16];
};
// The compact rows depend on it: a compiler or platform that pads the cell fails here.
static_assert(sizeof(CellText) == 16, "a cell text takes 16 bytes");

inline std::ostream& operator<<(std::ostream& out, const CellText& text) {
    return out << text.view();
}

// One row of the step table. Cells keep their text exactly as entered; the last one is hidden.
struct StepRecord {
    std::array<CellText, kStepColumns> cells;

    bool operator==(const StepRecord& other) const { return cells == other.cells; }
    bool operator!=(const StepRecord& other) const { return !(*this == other); }
};

// The rows of an effect in order. Each row lives in its own allocation, so
// inserting, removing and exchanging rows moves pointers, not cell texts: an
// effect may have 100 000 steps. A row that was never written holds no
// record at all, so a file of millions of blank lines costs a pointer a row.
class StepList {
public:
    StepList() = default;
    explicit StepList(std::size_t count);
    StepList(std::vector<StepRecord> rows);  // NOLINT: a list of records is a step list
    StepList(const StepList& other);
    StepList& operator=(const StepList& other);
    StepList(StepList&&) noexcept = default;
    StepList& operator=(StepList&&) noexcept = default;

    std::size_t size() const { return m_rows.size(); }
    bool empty() const { return m_rows.empty(); }
    const StepRecord& operator[](std::size_t i) const {
        return m_rows[i] ? *m_rows[i] : emptyRecord();
    }
    // Writing access gives the row a record of its own.
    StepRecord& operator[](std::size_t i) {
        if (!m_rows[i]) {
            m_rows[i] = std::make_unique<StepRecord>();
        }
        return *m_rows[i];
    }

    // Grows with empty rows at the end or drops rows from the end.
    void resize(std::size_t count);
    void insert(std::size_t at, StepRecord row);
    void erase(std::size_t at);
    void swapRows(std::size_t a, std::size_t b) { m_rows[a].swap(m_rows[b]); }
    void push_back(StepRecord row) { insert(size(), std::move(row)); }
    // How many rows hold a record of their own, that is, were ever written.
    std::size_t recordCount() const;

    bool operator==(const StepList& other) const;
    bool operator!=(const StepList& other) const { return !(*this == other); }

private:
    static const StepRecord& emptyRecord();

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
