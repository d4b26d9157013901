// The cells of a table in the component model, and their compact store.
//
// A large component's model is mostly table cells, so the store keeps each cell in 2 to 14 bytes
// one after the other instead of a 16-byte record:
//   head, 2 bytes (little-endian): bits 0-1 the value's kind, bit 2 the instrumented flag,
//     bits 3-4 and 5-6 the byte counts of the value's low and high words (codes 0, 1, 2, 3 for
//     0, 1, 2, 4 bytes; a word of 0 takes none), bits 7-15 the attribute id as its distance
//     from the id of the cell before (distance + 255, the first cell's from id 0), or 511 when
//     the distance is more than 255 either way;
//   the attribute id, 4 bytes, when its distance did not fit in the head;
//   the value's low word, then its high word, each in as many bytes as the head gives.
// Cells are read back in order, as whole MifTableCell values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <utility>

// The value of a table cell. Numbers are held in place; a text (also an instrumented path name)
// or a date is held as its place among its table's bytes (MifTable::bytes), so that cells stay
// small and are freed without a walk.
struct MifCellValue {
    enum class Kind : std::uint8_t { Number32, Number64, Text, Date };

    MifCellValue() = default;
    MifCellValue(std::uint32_t v) : low(v) {}
    MifCellValue(std::uint64_t v)
        : low(static_cast<std::uint32_t>(v)), high(static_cast<std::uint32_t>(v >> 32)),
          kind(Kind::Number64) {}
    static MifCellValue inBytes(Kind kind, std::size_t offset, std::size_t size) {
        MifCellValue value;
        value.low = static_cast<std::uint32_t>(offset);
        value.high = static_cast<std::uint32_t>(size);
        value.kind = kind;
        return value;
    }

    std::uint64_t number() const { return std::uint64_t{high} << 32 | low; }  // Number32, Number64
    std::uint32_t offset() const { return low; }                              // Text, Date
    std::uint32_t size() const { return high; }                               // Text, Date

    // The number's low and high halves (high 0 for Number32), or the offset and the byte count
    // of a text or a date.
    std::uint32_t low = 0;
    std::uint32_t high = 0;
    Kind kind = Kind::Number32;
};

struct MifTableCell {
    MifTableCell() = default;
    MifTableCell(std::uint32_t attribute, std::uint32_t instrumentedFlag, MifCellValue cellValue)
        : attributeId(attribute), value(cellValue), instrumented(static_cast<std::uint8_t>(instrumentedFlag)) {}

    std::uint32_t attributeId = 0;
    [[no_unique_address]] MifCellValue value;
    std::uint8_t instrumented = 0;  // 0 or 1
};

// A table's cells in the order they were added.
class MifTableCells {
public:
    // Reads the cells one after the other.
    class const_iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = MifTableCell;
        using difference_type = std::ptrdiff_t;
        using pointer = const MifTableCell*;
        using reference = const MifTableCell&;

        const_iterator() = default;
        const MifTableCell& operator*() const { return cell_; }
        const MifTableCell* operator->() const { return &cell_; }
        const_iterator& operator++() {
            at_ = next_ < end_ ? next_ : end_;
            if (at_ != end_) next_ = decode(at_, cell_);
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const const_iterator& other) const { return at_ == other.at_; }

    private:
        friend class MifTableCells;
        const_iterator(const std::uint8_t* at, const std::uint8_t* end) : at_(at), next_(at), end_(end) {
            if (at_ != end_) next_ = decode(at_, cell_);
        }

        const std::uint8_t* at_ = nullptr;    // the cell read into cell_
        const std::uint8_t* next_ = nullptr;  // the one after it
        const std::uint8_t* end_ = nullptr;
        MifTableCell cell_;                   // its attribute id also decides the next one's
    };

    MifTableCells() = default;
    MifTableCells(std::initializer_list<MifTableCell> cells) { *this = cells; }
    MifTableCells(const MifTableCells& other);
    MifTableCells& operator=(const MifTableCells& other);
    MifTableCells(MifTableCells&& other) noexcept { *this = std::move(other); }
    MifTableCells& operator=(MifTableCells&& other) noexcept {
        bytes_ = std::move(other.bytes_);
        used_ = std::exchange(other.used_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
        count_ = std::exchange(other.count_, 0);
        lastId_ = std::exchange(other.lastId_, 0);
        return *this;
    }
    MifTableCells& operator=(std::initializer_list<MifTableCell> cells);

    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    const_iterator begin() const { return const_iterator(bytes_.get(), bytes_.get() + used_); }
    const_iterator end() const { return const_iterator(bytes_.get() + used_, bytes_.get() + used_); }

    // Adds the cell after the others.
    [[gnu::always_inline]] void push_back(const MifTableCell& cell) {
        const std::uint32_t id = cell.attributeId;
        // The distance plus 255, taken modulo 2^32: at most 510 exactly when the distance is at
        // most 255 either way.
        const std::uint32_t idCode = id - lastId_ + kMaxDistance;
        const bool escaped = idCode > 2 * kMaxDistance;
        const unsigned lowCode = lengthCode(cell.value.low);
        const unsigned highCode = lengthCode(cell.value.high);
        const std::size_t lowLength = kLengths[lowCode];
        const std::size_t size = kHeadSize + (escaped ? 4 : 0) + lowLength + kLengths[highCode];
        if (capacity_ - used_ < size) grow(used_ + size);
        std::uint8_t* at = bytes_.get() + used_;
        const unsigned head = static_cast<unsigned>(cell.value.kind) | unsigned{cell.instrumented != 0} << 2 |
                              lowCode << 3 | highCode << 5 | (escaped ? kEscapedId : idCode) << 7;
        at[0] = static_cast<std::uint8_t>(head);
        at[1] = static_cast<std::uint8_t>(head >> 8);
        at += kHeadSize;
        if (escaped) {
            putWord(at, id);
            at += 4;
        }
        // Each word is stored whole and its unused bytes are written over by what follows (the
        // room always has kSlack bytes more than capacity_ for the last one).
        putWord(at, cell.value.low);
        putWord(at + lowLength, cell.value.high);
        used_ += size;
        lastId_ = id;
        ++count_;
    }

    void clear() {
        used_ = 0;
        count_ = 0;
        lastId_ = 0;
    }

    // The room the cells take and have, in the store's own units (bytes): a table may reserve
    // as much room as a table before it took.
    std::size_t storageSize() const { return used_; }
    std::size_t storageCapacity() const { return capacity_; }
    void reserveStorage(std::size_t size) {
        if (size > capacity_) reallocate(size);
    }
    void shrinkToFit() {
        if (capacity_ > used_) reallocate(used_);
    }

private:
    static constexpr std::size_t kHeadSize = 2;
    static constexpr std::uint32_t kMaxDistance = 255;
    static constexpr unsigned kEscapedId = 511;
    static constexpr std::size_t kSlack = 4;
    static constexpr std::size_t kLengths[4] = {0, 1, 2, 4};
    static constexpr std::uint32_t kMasks[4] = {0, 0xFF, 0xFFFF, 0xFFFFFFFF};

    static unsigned lengthCode(std::uint32_t word) {
        return unsigned{word != 0} + unsigned{word > 0xFF} + unsigned{word > 0xFFFF};
    }
    static void putWord(std::uint8_t* at, std::uint32_t word) {
        const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(word), static_cast<std::uint8_t>(word >> 8),
                                       static_cast<std::uint8_t>(word >> 16), static_cast<std::uint8_t>(word >> 24)};
        std::memcpy(at, bytes, 4);
    }
    // The word at at whose byte count has the length code (the 4 bytes from at can always be
    // read).
    static std::uint32_t getWord(const std::uint8_t* at, unsigned code) {
        std::uint8_t bytes[4];
        std::memcpy(bytes, at, 4);
        const std::uint32_t word = std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 |
                                   std::uint32_t{bytes[2]} << 16 | std::uint32_t{bytes[3]} << 24;
        return word & kMasks[code];
    }
    // Reads the cell at at into cell (whose attribute id is that of the cell before, 0 for the
    // first); returns the place of the next cell.
    static const std::uint8_t* decode(const std::uint8_t* at, MifTableCell& cell);

    void grow(std::size_t needed);
    void reallocate(std::size_t capacity);

    std::unique_ptr<std::uint8_t[]> bytes_;  // capacity_ + kSlack bytes
    std::size_t used_ = 0;
    std::size_t capacity_ = 0;
    std::size_t count_ = 0;
    std::uint32_t lastId_ = 0;  // the attribute id of the last cell, 0 before the first
};
