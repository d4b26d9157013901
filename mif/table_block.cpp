// Table blocks: the rows of a keyed group, over the attributes of a template group.
#include <algorithm>
#include <cstring>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

#include "block_common.h"
#include "block_parsers.h"

namespace {

bool isWide(std::uint32_t type) {
    return type == kMifTypeCounter64 || type == kMifTypeInteger64;
}

bool isNumericType(std::uint32_t type) {
    return type == kMifTypeCounter || type == kMifTypeCounter64 || type == kMifTypeGauge ||
           type == kMifTypeInteger || type == kMifTypeInteger64;
}

// The messages for a failed header or a missing '{', then the skip to End Table.
void bodyRecovery() {
    const MifKeywordSlots& kw = MifKeywords();
    MifMatchEntry at = MifCurrentEntry();
    std::uint16_t error = kMifErrExpectingStatement;
    auto statement = [&](MifKeywordId keyword, std::uint16_t withEquals) {
        if (!MifIsKeyword(at, keyword)) return false;
        error = MifMatchTokens("KC", keyword, '=')->matched ? withEquals : kMifErrExpectingEquals;
        return true;
    };
    if (!statement(kw.name, kMifErrExpectingLiteral) && !statement(kw.id, kMifErrExpectingInteger))
        statement(kw.classKw, kMifErrExpectingLiteral);
    MifBlockError(at, error);
    MifSkipToTokens("KK", kw.end, kw.table);
}

// A column of the table: one attribute of the template, and whether it is a key.
struct Column {
    const MifAttribute* attribute;
    bool key;
};

enum class RowKind { None, Database, Instrumented };

// A one-letter tag and the bytes of a number as they lie in memory, in one piece.
template <typename Number>
void appendTagged(std::string& out, char tag, Number n) {
    char bytes[1 + sizeof n];
    bytes[0] = tag;
    std::memcpy(bytes + 1, &n, sizeof n);
    out.append(bytes, sizeof bytes);
}

// Bytes that decide key equality: instrumented entries are all equal; database entries
// compare by value (a date by its 25 characters). Kept out of line: only key cells take it.
[[gnu::noinline]] void appendKeyBytes(std::string& out, const MifTable& table, const MifTableCell& cell) {
    if (cell.instrumented != 0) {
        out += 'I';
        return;
    }
    const MifCellValue& v = cell.value;
    switch (v.kind) {
        case MifCellValue::Kind::Number32:
            appendTagged(out, 'u', v.low);
            return;
        case MifCellValue::Kind::Number64:
            appendTagged(out, 'w', std::uint64_t{v.number()});
            return;
        case MifCellValue::Kind::Text:
            appendTagged(out, 's', std::uint32_t{v.size()});
            out += table.bytesOf(v);
            return;
        case MifCellValue::Kind::Date:
            out += 'd';
            out += table.bytesOf(v).substr(0, 25);
            return;
    }
}

// The keys of the rows read so far. Their bytes stand one after the other in one buffer; an
// open-addressed table (a power of two in size, at most half full) holds the index of each
// key's entry plus one, 0 in a free slot.
class RowKeySet {
public:
    // Makes room for the keys of about rows rows.
    void reserve(std::size_t rows) {
        entries_.reserve(rows);
        bytes_.reserve(rows * kKeyBytesGuess);
        while (slots_.size() < 2 * rows) grow();
    }

    // Adds the key; false when an equal key was added before (nothing is added then).
    bool insert(std::string_view key) {
        if ((entries_.size() + 1) * 2 > slots_.size()) grow();
        std::size_t hash = std::hash<std::string_view>{}(key);
        std::size_t slot = findSlot(key, hash);
        if (slots_[slot] != 0) return false;
        slots_[slot] = entries_.size() + 1;
        entries_.push_back({bytes_.size(), key.size(), hash});
        bytes_.append(key);
        return true;
    }

private:
    static constexpr std::size_t kKeyBytesGuess = 16;

    struct Entry {
        std::size_t offset;
        std::size_t length;
        std::size_t hash;
    };

    std::string_view keyOf(const Entry& e) const {
        return std::string_view(bytes_).substr(e.offset, e.length);
    }

    // The slot that holds an equal key, else the free slot where the key would go.
    std::size_t findSlot(std::string_view key, std::size_t hash) const {
        std::size_t mask = slots_.size() - 1;
        for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
            if (slots_[slot] == 0) return slot;
            const Entry& e = entries_[slots_[slot] - 1];
            if (e.hash == hash && keyOf(e) == key) return slot;
        }
    }

    void grow() {
        std::vector<std::size_t> slots(slots_.empty() ? 64 : slots_.size() * 2, 0);
        std::size_t mask = slots.size() - 1;
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            std::size_t slot = entries_[i].hash & mask;
            while (slots[slot] != 0) slot = (slot + 1) & mask;
            slots[slot] = i + 1;
        }
        slots_ = std::move(slots);
    }

    std::string bytes_;
    std::vector<Entry> entries_;
    std::vector<std::size_t> slots_;
};

// The uniqueness of the rows' keys. A row's key is its key cells in column order. While each row's
// key orders after the one before it (numbers by value, texts and dates by their bytes, any
// instrumented cell alike), no key can equal an earlier one and the keys need no set; the first
// row that breaks the order has the keys of the rows before it put into a RowKeySet, which
// decides from then on.
class RowKeys {
public:
    RowKeys(const MifTable& table, const MifGroup& columns) : table_(table), columns_(columns) {}

    // Makes room for the keys of about rows rows.
    void reserve(std::size_t rows) { rowCells_.reserve(rows); }

    void beginRow() {
        current_.clear();
        rowKey_.clear();
        rowStart_ = table_.cells.size();
    }

    void addKeyCell(const MifTableCell& cell) {
        if (inSet_)
            appendKeyBytes(rowKey_, table_, cell);
        else
            current_.push_back(cell);
    }

    // The row's cells are all added: false when its key equals an earlier row's.
    bool endRow() {
        if (!inSet_) {
            if (rowCells_.empty() || compareKeys(current_, previous_) > 0) {
                current_.swap(previous_);
                rowCells_.push_back(table_.cells.size() - rowStart_);
                return true;
            }
            moveIntoSet();
            for (const MifTableCell& cell : current_) appendKeyBytes(rowKey_, table_, cell);
        }
        return set_.insert(rowKey_);
    }

private:
    template <typename T>
    static int compareValues(const T& a, const T& b) {
        return a < b ? -1 : b < a ? 1 : 0;
    }

    // A date decides by its 25 characters.
    std::string_view keyBytesOf(const MifCellValue& v) const {
        std::string_view bytes = table_.bytesOf(v);
        return v.kind == MifCellValue::Kind::Date ? bytes.substr(0, 25) : bytes;
    }

    // An order of key cells in which two cells are equal exactly when their key bytes are.
    int compareCells(const MifTableCell& a, const MifTableCell& b) const {
        const bool ai = a.instrumented != 0;
        const bool bi = b.instrumented != 0;
        if (ai || bi) return compareValues(ai, bi);
        if (a.value.kind != b.value.kind) return compareValues(a.value.kind, b.value.kind);
        switch (a.value.kind) {
            case MifCellValue::Kind::Number32: return compareValues(a.value.low, b.value.low);
            case MifCellValue::Kind::Number64: return compareValues(a.value.number(), b.value.number());
            case MifCellValue::Kind::Text:
            case MifCellValue::Kind::Date: return keyBytesOf(a.value).compare(keyBytesOf(b.value));
        }
        return 0;
    }

    int compareKeys(const std::vector<MifTableCell>& a, const std::vector<MifTableCell>& b) const {
        const std::size_t n = std::min(a.size(), b.size());
        for (std::size_t i = 0; i < n; ++i)
            if (int order = compareCells(a[i], b[i])) return order;
        return compareValues(a.size(), b.size());
    }

    // Puts the keys of the rows read so far into the set, from the table's cells.
    void moveIntoSet() {
        inSet_ = true;
        set_.reserve(2 * rowCells_.size());
        auto cell = table_.cells.begin();
        std::string key;
        for (std::size_t count : rowCells_) {
            key.clear();
            for (std::size_t i = 0; i < count; ++i, ++cell) {
                const MifTableCell c = *cell;
                if (columns_.hasKey(c.attributeId)) appendKeyBytes(key, table_, c);
            }
            set_.insert(key);
        }
    }

    const MifTable& table_;
    const MifGroup& columns_;
    bool inSet_ = false;
    std::vector<MifTableCell> current_;   // the key cells of the row being read
    std::vector<MifTableCell> previous_;  // those of the row before it
    std::vector<std::size_t> rowCells_;   // how many cells each row read so far added
    std::size_t rowStart_ = 0;            // the table's cell count when the row began
    std::string rowKey_;                  // the key bytes of the row being read, once in the set
    RowKeySet set_;
};

class RowReader {
public:
    // Room is made for as many cells as expectedCells, taking storage (the size and the
    // storage of the cells of a table alike).
    RowReader(MifTable& table, const MifGroup& columns, std::size_t expectedCells, std::size_t storage)
        : table_(table), keys_(table, columns) {
        for (const auto& [id, attribute] : columns.attributes)
            columns_.push_back({attribute, columns.hasKey(id)});
        table_.cells.reserveStorage(storage);
        if (!columns_.empty()) keys_.reserve(expectedCells / columns_.size());
    }

    void run() {
        const MifKeywordSlots& kw = MifKeywords();
        token_ = &MifCurrentToken();
        for (;;) {
            std::uint16_t error = readRow();
            if (error == 0) {
                if (readCurrent() == '{') {
                    advance();
                    continue;
                }
                if (MifIsKeyword(at_, kw.end) && MifMatchTokens("KK", kw.end, kw.table)->matched)
                    return;
                error = kMifErrExpectingStatement;
            }
            MifBlockError(at_, error);
            MifSkipToTokens("KK", kw.end, kw.table);
            return;
        }
    }

private:
    enum class Position { Start, AfterComma, AfterValue };

    // One row after its '{', up to and with its '}': 0, or the error number (place in at_).
    std::uint16_t readRow() {
        column_ = 0;
        entries_ = 0;
        kind_ = RowKind::None;
        keys_.beginRow();
        Position position = Position::Start;
        for (;;) {
            char c = readCurrent();
            if (c == ',') {
                advance();
                if (position != Position::AfterValue) {
                    if (std::uint16_t error = takeDefault()) return error;
                }
                if (++column_ >= columns_.size()) return kMifErrTooManyValues;
                position = Position::AfterComma;
            } else if (c == '}') {
                if (position == Position::Start) return kMifErrExpectingValue;
                advance();
                if (position == Position::AfterComma) {
                    if (std::uint16_t error = takeDefault()) return error;
                }
                if (entries_ != columns_.size()) return kMifErrValueMissing;
                if (!keys_.endRow()) return kMifErrKeyNotUnique;
                return 0;
            } else {
                bool value = at_.type == kMifTokLiteral || at_.type == kMifTokNumber || c == '-' ||
                             c == '*';
                if (position == Position::AfterValue && value) return kMifErrExpectingComma;
                if (std::uint16_t error = readValue(c)) return error;
                position = Position::AfterValue;
            }
        }
    }

    // Moves the cursor to the next token.
    void advance() { token_ = &MifReadNextToken(); }

    // Takes the token under the cursor into at_; returns its character, 0 for other tokens.
    char readCurrent() {
        at_ = MifEntryOf(*token_);
        if (token_->type != kMifTokCharacter) return 0;
        int c = MifTokenFirstChar(*token_);
        return c < 0 ? 0 : static_cast<char>(c);
    }

    bool kindAllowed(RowKind kind) const { return kind_ == RowKind::None || kind_ == kind; }

    // A cell of the current column; a key column's cell is also one of the row's key.
    void addCell(std::uint32_t instrumented, MifCellValue value) {
        const Column& column = columns_[column_];
        const MifTableCell cell{column.attribute->id, instrumented, value};
        table_.cells.push_back(cell);
        if (column.key) keys_.addKeyCell(cell);
        kind_ = instrumented != 0 ? RowKind::Instrumented : RowKind::Database;
        ++entries_;
    }

    std::uint16_t readLiteral(const MifAttribute& a, const MifMatchEntry& literal) {
        at_ = literal;
        if (!kindAllowed(RowKind::Database)) return kMifErrMixedRow;
        std::string_view text = MifEntryText(literal);
        if (a.enumeration != nullptr) {
            for (const MifEnumValue& v : a.enumeration->values)
                if (v.text == text) {
                    addCell(0, static_cast<std::uint32_t>(v.value));
                    return 0;
                }
            return kMifErrIllegalValue;
        }
        if (a.type == kMifTypeDate) {
            if (text.empty()) text = kMifZeroDate;
            if (!MifIsValidDate(text)) return kMifErrIllegalValue;
            addCell(0, table_.addDate(MifMakeDate(text, false)));
            return 0;
        }
        if (a.type == kMifTypeOctetString || a.type == kMifTypeDisplayString) {
            if (std::uint64_t{text.size()} + 4 > a.size) return kMifErrIllegalSize;
            addCell(0, table_.addText(text));
            return 0;
        }
        return kMifErrIllegalValue;
    }

    std::uint16_t readNumber(const MifAttribute& a, bool negative, const MifMatchEntry& number) {
        at_ = number;
        const std::string_view text = MifEntryText(number);
        bool enumerated = a.enumeration != nullptr;
        if (!enumerated && !isNumericType(a.type)) return kMifErrIllegalValue;
        if (negative && a.type != kMifTypeInteger && a.type != kMifTypeInteger64)
            return kMifErrIllegalValue;
        if (!kindAllowed(RowKind::Database)) return kMifErrMixedRow;
        if (isWide(a.type)) {
            std::uint64_t v = MifParseNumber64(text);
            addCell(0, negative ? MifNegate64(v) : v);
        } else {
            std::uint32_t v = MifParseNumber(text);
            addCell(0, negative ? 0u - v : v);
        }
        return 0;
    }

    std::uint16_t readInstrumented(const MifMatchEntry& literal) {
        at_ = literal;
        if (!kindAllowed(RowKind::Instrumented)) return kMifErrMixedRow;
        std::string path = MifEntryString(literal);
        if (!MifPathExists(path, nullptr)) return kMifErrExpectingOverlay;
        addCell(1, table_.addText(path));
        return 0;
    }

    // A value of the current column; c is the token's character (0 for other tokens). The
    // forms are a literal, an optional '-' and a number, and '*' and a literal; each is taken
    // only when all of its tokens are there.
    std::uint16_t readValue(char c) {
        if (column_ >= columns_.size()) return kMifErrTooManyValues;
        const MifAttribute& a = *columns_[column_].attribute;
        // at_ shows the value's first token until the value is taken or refused.
        if (at_.type == kMifTokLiteral) {
            advance();
            return readLiteral(a, at_);
        }
        if (at_.type == kMifTokNumber) {
            advance();
            return readNumber(a, false, at_);
        }
        if (c == '-' || c == '*') {
            advance();
            MifMatchEntry second = MifEntryOf(*token_);
            MifTokenType wanted = c == '-' ? kMifTokNumber : kMifTokLiteral;
            if (second.type == wanted) {
                advance();
                return c == '-' ? readNumber(a, true, second) : readInstrumented(second);
            }
            // The row ends here with the error: the token under the cursor is not read again
            // before the skip to End Table reads it.
            MifStepBackToken();
            token_ = nullptr;
        }
        return kMifErrExpectingValue;
    }

    // An empty entry or a trailing comma: the template attribute's value, a cell for a key.
    std::uint16_t takeDefault() {
        if (column_ >= columns_.size()) return kMifErrTooManyValues;
        const Column& c = columns_[column_];
        const MifAttribute& a = *c.attribute;
        RowKind kind = a.instrumented != 0 ? RowKind::Instrumented : RowKind::Database;
        if (!kindAllowed(kind)) return kMifErrMixedRow;
        if (!a.value) {
            if (!a.marked()) return kMifErrNoDefault;
            ++entries_;
            return 0;
        }
        if (c.key) {
            addCell(a.instrumented, table_.addValue(*a.value));  // copied in the form the value has
        } else {
            kind_ = kind;
            ++entries_;
        }
        return 0;
    }

    MifTable& table_;
    std::vector<Column> columns_;
    RowKeys keys_;
    std::size_t column_ = 0;
    std::size_t entries_ = 0;
    RowKind kind_ = RowKind::None;
    MifMatchEntry at_;
    // The token under the cursor: what MifReadNextToken gave last (the cursor moves only here).
    const MifToken* token_ = nullptr;
};

}  // namespace

void MifParseTableRows(MifTable& table) {
    MifGuardMemory(kMifSubjectTable, 31, [&table] {
        MifModel& model = MifCurrentModel();
        const MifGroup* group = model.findGroup(table.id);
        if (group == nullptr) return;
        RowReader(table, group->columns(), model.lastTableCells, model.lastTableStorage).run();
        model.lastTableCells = table.cells.size();
        model.lastTableStorage = table.cells.storageSize();
        // A table much smaller than the one before it gives back the room it did not use.
        if (table.cells.storageCapacity() > 2 * table.cells.storageSize()) table.cells.shrinkToFit();
    });
}

void MifParseTable() {
    MifGuardMemory(kMifSubjectTable, 31, [] {
        const MifKeywordSlots& kw = MifKeywords();
        MifModel& model = MifCurrentModel();
        MifSetBlockSubject(MifBlockSubject::Table);
        MifMatch* header = MifParseHeader("LIL", kw.classKw, kw.id, kw.name);
        if (!header->matched) return bodyRecovery();
        MifMatchEntry classToken = *MifHeaderValue(header, 0);
        MifMatchEntry idToken = *MifHeaderValue(header, 1);
        std::string className = MifEntryString(classToken);
        std::string name = MifEntryString(*MifHeaderValue(header, 2));
        std::uint32_t id = MifParseNumber(MifEntryText(idToken));

        MifGroup* templ = model.findGroupByClass(className);
        if (templ == nullptr || templ->keys.empty()) {
            MifBlockError(classToken, kMifErrExpectingTemplate);
            MifSkipToTokens("KK", kw.end, kw.table);
            return;
        }
        if (MifSpecLevelInForce() == 10 && templ->id != 0 && templ->templ == nullptr)
            MifBlockMessage(classToken, kMifSeverityWarning, kMifErrExpectingTemplate);
        if (model.findGroup(id) != nullptr) {
            MifBlockError(idToken, kMifErrConflict);
            MifSkipToTokens("KK", kw.end, kw.table);
            return;
        }
        if (id == 1 && className.rfind("DMTF|ComponentID|", 0) != 0)
            MifBlockMessage(idToken, kMifSeverityWarning, kMifErrComponentIdGroup);

        MifGroup* group = templ;
        if (templ->id == 0)
            model.setGroupId(*templ, id);
        else
            group = &model.copyTemplateGroup(id, *templ);
        group->name = std::move(name);
        group->templ = templ;

        MifTable& table = model.appendTable(id);
        if (!MifMatchOpenBrace()->matched) {
            bodyRecovery();
            model.dropTable(&table);
            return;
        }
        MifParseTableRows(table);
        if (table.cells.empty()) {
            MifBlockError(MifCurrentEntry(), kMifErrMissingStatements);
            model.dropTable(&table);
        }
    });
}
