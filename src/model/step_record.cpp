/*
 * Stores step cells and rows so that short texts and unwritten rows cost little. The last byte of
 * a cell tells inline text from heap text, and the inline code in the class calls the helpers here
 * for the heap case. A row list owns its records and keeps a null pointer for an unwritten row,
 * which const reads show as one shared empty record.
 */
#include "model/step_record.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace model {

// On the heap the cell holds a pointer to its characters and their count.
char* CellText::heapData() const {
    char* data;
    std::memcpy(&data, m_bytes, sizeof data);
    return data;
}

std::size_t CellText::heapSize() const {
    std::uint32_t size;
    std::memcpy(&size, m_bytes + sizeof(char*), sizeof size);
    return size;
}

void CellText::initOnHeap(std::string_view text) {
    // Longer than any sensible cell, yet kept whole up to four gigabytes.
    const auto size = static_cast<std::uint32_t>(std::min<std::size_t>(text.size(), UINT32_MAX));
    // Allocated before the cell's bytes change: should new throw after assign has released the old
    // text, the tag still says empty.
    char* data = new char[size];
    std::memcpy(data, text.data(), size);
    std::memcpy(m_bytes, &data, sizeof data);
    std::memcpy(m_bytes + sizeof(char*), &size, sizeof size);
    m_bytes[kTag] = static_cast<char>(kHeap);
}

void CellText::releaseHeap() noexcept {
    delete[] heapData();
    // Tag 0 makes the cell empty, so the destructor does not free the characters again.
    m_bytes[kTag] = 0;
}

void CellText::appendToText(std::string_view more) {
    // The joined text is built before the release, as more may view this cell's own characters.
    // Six characters plus ten make 16, one past the inline limit, so the result moves to the heap.
    std::string joined(view());
    joined.append(more);
    CellText longer(joined);
    release();
    take(longer);
}

std::string columnHeader(int column) {
    static const char* const kHeaders[kVisibleColumns] = {
        " Excution\r   TIME",  // the misspelling is intentional
        "    RED",
        "    RED\r   effect",
        "  GREEN",
        "  GREEN\r   effect",
        "    BLUE",
        "    BLUE\r   effect",
        "  WHITE",
        "  WHITE\r   effect",
        "  WHITE\rMix Ratio",
    };
    if (column < 0 || column >= kVisibleColumns) {
        return std::string();
    }
    return kHeaders[column];
}

std::optional<ChannelEffect> readChannelEffect(std::string_view cell) {
    // Smooth is tested first, so a cell holding both markers counts as Smooth.
    if (cell.find("SM") != std::string_view::npos) {
        return ChannelEffect::Smooth;
    }
    if (cell.find("EDG") != std::string_view::npos) {
        return ChannelEffect::Edge;
    }
    return std::nullopt;
}

const char* channelEffectText(ChannelEffect effect) {
    return effect == ChannelEffect::Smooth ? "SMOOTH" : "EDGE";
}

StepList::StepList(std::size_t count) {
    resize(count);
}

StepList::StepList(std::vector<StepRecord> rows) {
    m_rows.reserve(rows.size());
    for (StepRecord& row : rows) {
        m_rows.push_back(std::make_unique<StepRecord>(std::move(row)));
    }
}

const StepRecord& StepList::emptyRecord() {
    static const StepRecord empty;
    return empty;
}

StepList::StepList(const StepList& other) {
    m_rows.reserve(other.size());
    for (const auto& row : other.m_rows) {
        // A null row stays null, so copying makes no records for unwritten rows.
        m_rows.push_back(row ? std::make_unique<StepRecord>(*row) : nullptr);
    }
}

StepList& StepList::operator=(const StepList& other) {
    if (this != &other) {
        // Copied first, so a failed allocation leaves this list as it was; the old rows go with
        // the temporary.
        StepList copy(other);
        m_rows.swap(copy.m_rows);
    }
    return *this;
}

void StepList::resize(std::size_t count) {
    // Rows added here are empty and get their records once written.
    m_rows.resize(count);
}

void StepList::insert(std::size_t at, StepRecord row) {
    // An index equal to the size appends, which push_back relies on.
    m_rows.insert(m_rows.begin() + static_cast<std::ptrdiff_t>(at),
                  std::make_unique<StepRecord>(std::move(row)));
}

void StepList::erase(std::size_t at) {
    m_rows.erase(m_rows.begin() + static_cast<std::ptrdiff_t>(at));
}

std::size_t StepList::recordCount() const {
    return static_cast<std::size_t>(std::count_if(m_rows.begin(), m_rows.end(),
                                                  [](const auto& row) { return row != nullptr; }));
}

bool StepList::operator==(const StepList& other) const {
    if (size() != other.size()) {
        return false;
    }
    for (std::size_t i = 0; i < size(); ++i) {
        // Both sides are const here, so comparing creates no records, and an unwritten row equals
        // a written one whose cells are all empty.
        if ((*this)[i] != other[i]) {
            return false;
        }
    }
    return true;
}

}  // namespace model
