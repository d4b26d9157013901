// The compact store of a table's cells: reading a cell back, copies, and growth.
#include "table_cells.h"

#include <algorithm>
#include <cstring>

static_assert(static_cast<int>(MifCellValue::Kind::Number32) == 0, "a head of kind 0 has no high word");
static_assert(sizeof(MifTableCell) == 16);

MifTableCell MifTableCells::const_iterator::operator*() const {
    const std::uint32_t* at = at_;
    const std::uint32_t head = *at++;
    MifTableCell cell;
    cell.attributeId = head >> kIdShift;
    if (cell.attributeId == kEscapedId) cell.attributeId = *at++;
    cell.instrumented = static_cast<std::uint8_t>(head >> kInstrumentedBit & 1);
    cell.value.kind = static_cast<MifCellValue::Kind>(head & kKindMask);
    cell.value.low = *at++;
    if (cell.value.kind != MifCellValue::Kind::Number32) cell.value.high = *at;
    return cell;
}

MifTableCells::MifTableCells(const MifTableCells& other) { *this = other; }

MifTableCells& MifTableCells::operator=(const MifTableCells& other) {
    if (this == &other) return *this;
    std::unique_ptr<std::uint32_t[]> words;
    if (other.used_ != 0) {
        words = std::make_unique_for_overwrite<std::uint32_t[]>(other.used_);
        std::memcpy(words.get(), other.words_.get(), other.used_ * sizeof(std::uint32_t));
    }
    words_ = std::move(words);
    used_ = capacity_ = other.used_;
    count_ = other.count_;
    return *this;
}

MifTableCells& MifTableCells::operator=(std::initializer_list<MifTableCell> cells) {
    MifTableCells filled;
    for (const MifTableCell& cell : cells) filled.push_back(cell);
    return *this = std::move(filled);
}

// At least twice the room, so that adding cells one by one takes few allocations.
void MifTableCells::grow(std::size_t needed) {
    reallocate(std::max({needed, 2 * capacity_, std::size_t{16}}));
}

void MifTableCells::reallocate(std::size_t capacity) {
    std::unique_ptr<std::uint32_t[]> words;
    if (capacity != 0) {
        words = std::make_unique_for_overwrite<std::uint32_t[]>(capacity);
        if (used_ != 0) std::memcpy(words.get(), words_.get(), used_ * sizeof(std::uint32_t));
    }
    words_ = std::move(words);
    capacity_ = capacity;
}
