// The compact store of a table's cells: reading a cell back, copies, and growth.
#include "table_cells.h"

#include <algorithm>

static_assert(sizeof(MifTableCell) == 16);

const std::uint8_t* MifTableCells::decode(const std::uint8_t* at, MifTableCell& cell) {
    const unsigned head = unsigned{at[0]} | unsigned{at[1]} << 8;
    at += kHeadSize;
    const unsigned idCode = head >> 7;
    if (idCode == kEscapedId) {
        cell.attributeId = getWord(at, 3);
        at += 4;
    } else {
        cell.attributeId += idCode - kMaxDistance;  // modulo 2^32
    }
    cell.instrumented = static_cast<std::uint8_t>(head >> 2 & 1);
    cell.value.kind = static_cast<MifCellValue::Kind>(head & 3);
    const unsigned lowCode = head >> 3 & 3;
    const unsigned highCode = head >> 5 & 3;
    const std::size_t lowLength = kLengths[lowCode];
    cell.value.low = getWord(at, lowCode);
    cell.value.high = getWord(at + lowLength, highCode);
    return at + lowLength + kLengths[highCode];
}

MifTableCells::MifTableCells(const MifTableCells& other) { *this = other; }

MifTableCells& MifTableCells::operator=(const MifTableCells& other) {
    if (this == &other) return *this;
    std::unique_ptr<std::uint8_t[]> bytes;
    if (other.used_ != 0) {
        bytes = std::make_unique_for_overwrite<std::uint8_t[]>(other.used_ + kSlack);
        std::memcpy(bytes.get(), other.bytes_.get(), other.used_ + kSlack);
    }
    bytes_ = std::move(bytes);
    used_ = capacity_ = other.used_;
    count_ = other.count_;
    lastId_ = other.lastId_;
    return *this;
}

MifTableCells& MifTableCells::operator=(std::initializer_list<MifTableCell> cells) {
    MifTableCells filled;
    for (const MifTableCell& cell : cells) filled.push_back(cell);
    return *this = std::move(filled);
}

// At least twice the room, so that adding cells one by one takes few allocations.
void MifTableCells::grow(std::size_t needed) {
    reallocate(std::max({needed, 2 * capacity_, std::size_t{64}}));
}

void MifTableCells::reallocate(std::size_t capacity) {
    std::unique_ptr<std::uint8_t[]> bytes;
    if (capacity != 0) {
        bytes = std::make_unique_for_overwrite<std::uint8_t[]>(capacity + kSlack);
        // The slack past the last cell was written with it: it goes along.
        if (used_ != 0) std::memcpy(bytes.get(), bytes_.get(), used_ + kSlack);
    }
    bytes_ = std::move(bytes);
    capacity_ = capacity;
}
