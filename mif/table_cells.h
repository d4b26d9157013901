// The cells of a table in the component model, and their compact store.
//
// A large component's model is mostly table cells, so the store keeps each cell in two to four
// 32-bit words one after the other instead of a 16-byte record: a head word with the value's
// kind (bits 0-1), the instrumented flag (bit 2) and the attribute id (bits 3-31); the full
// attribute id in a word of its own when it does not fit in 29 bits (the head's id bits are then
// all set); the value's low word; and its high word unless the value is a 32-bit number. Cells
// are read back in order, as whole MifTableCell values.
#pragma once

#include <cstddef>
#include <cstdint>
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
        using pointer = void;
        using reference = MifTableCell;

        const_iterator() = default;
        MifTableCell operator*() const;
        const_iterator& operator++() {
            at_ += cellWords(*at_);
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const const_iterator&) const = default;

    private:
        friend class MifTableCells;
        explicit const_iterator(const std::uint32_t* at) : at_(at) {}
        const std::uint32_t* at_ = nullptr;
    };

    MifTableCells() = default;
    MifTableCells(std::initializer_list<MifTableCell> cells) { *this = cells; }
    MifTableCells(const MifTableCells& other);
    MifTableCells& operator=(const MifTableCells& other);
    MifTableCells(MifTableCells&& other) noexcept { *this = std::move(other); }
    MifTableCells& operator=(MifTableCells&& other) noexcept {
        words_ = std::move(other.words_);
        used_ = std::exchange(other.used_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
        count_ = std::exchange(other.count_, 0);
        return *this;
    }
    MifTableCells& operator=(std::initializer_list<MifTableCell> cells);

    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    const_iterator begin() const { return const_iterator(words_.get()); }
    const_iterator end() const { return const_iterator(words_.get() + used_); }

    // Adds the cell after the others.
    void push_back(const MifTableCell& cell) {
        const std::uint32_t id = cell.attributeId;
        const bool escaped = id >= kEscapedId;
        const bool wide = cell.value.kind != MifCellValue::Kind::Number32;
        const std::size_t words = 2 + std::size_t{escaped} + std::size_t{wide};
        if (capacity_ - used_ < words) grow(used_ + words);
        std::uint32_t* at = words_.get() + used_;
        *at++ = (escaped ? kEscapedId : id) << kIdShift |
                std::uint32_t{cell.instrumented != 0} << kInstrumentedBit |
                static_cast<std::uint32_t>(cell.value.kind);
        if (escaped) *at++ = id;
        *at++ = cell.value.low;
        if (wide) *at = cell.value.high;
        used_ += words;
        ++count_;
    }

    void clear() {
        used_ = 0;
        count_ = 0;
    }

    // The room the cells take and have, in the store's own units (32-bit words): a table may
    // reserve as much room as a table before it took.
    std::size_t storageSize() const { return used_; }
    std::size_t storageCapacity() const { return capacity_; }
    void reserveStorage(std::size_t words) {
        if (words > capacity_) reallocate(words);
    }
    void shrinkToFit() {
        if (capacity_ > used_) reallocate(used_);
    }

private:
    static constexpr unsigned kInstrumentedBit = 2;
    static constexpr unsigned kIdShift = 3;
    static constexpr std::uint32_t kEscapedId = 0x1FFFFFFF;  // the head's id bits, all set
    static constexpr std::uint32_t kKindMask = 3;

    static std::size_t cellWords(std::uint32_t head) {
        return 2 + std::size_t{head >> kIdShift == kEscapedId} + std::size_t{(head & kKindMask) != 0};
    }

    void grow(std::size_t needed);
    void reallocate(std::size_t capacity);

    std::unique_ptr<std::uint32_t[]> words_;
    std::size_t used_ = 0;
    std::size_t capacity_ = 0;
    std::size_t count_ = 0;
};
