// Table blocks: the rows of a keyed group, over the attributes of a template group.
#include <unordered_set>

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

// Bytes that decide key equality: instrumented entries are all equal; database entries
// compare by value (a date by its 25 characters).
void appendKeyBytes(std::string& out, const MifTableCell& cell) {
    if (cell.instrumented != 0) {
        out += 'I';
        return;
    }
    struct Visitor {
        std::string& out;
        void operator()(std::uint32_t v) const {
            out += 'u';
            out.append(reinterpret_cast<const char*>(&v), sizeof v);
        }
        void operator()(std::uint64_t v) const {
            out += 'w';
            out.append(reinterpret_cast<const char*>(&v), sizeof v);
        }
        void operator()(const std::string& v) const {
            out += 's';
            auto n = static_cast<std::uint32_t>(v.size());
            out.append(reinterpret_cast<const char*>(&n), sizeof n);
            out += v;
        }
        void operator()(const MifDateValue& v) const {
            out += 'd';
            out.append(reinterpret_cast<const char*>(v.bytes.data()), 25);
        }
    };
    std::visit(Visitor{out}, cell.value);
}

class RowReader {
public:
    RowReader(MifTable& table, const MifGroup& columns) : table_(table) {
        for (const auto& [id, attribute] : columns.attributes)
            columns_.push_back({attribute.get(), columns.hasKey(id)});
    }

    void run() {
        const MifKeywordSlots& kw = MifKeywords();
        for (;;) {
            std::uint16_t error = readRow();
            if (error == 0) {
                at_ = MifCurrentEntry();
                if (currentCharacter() == '{') {
                    MifReadNextToken();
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
        rowStart_ = table_.cells.size();
        Position position = Position::Start;
        for (;;) {
            at_ = MifCurrentEntry();
            char c = currentCharacter();
            if (c == ',') {
                MifReadNextToken();
                if (position != Position::AfterValue) {
                    if (std::uint16_t error = takeDefault()) return error;
                }
                if (++column_ >= columns_.size()) return kMifErrTooManyValues;
                position = Position::AfterComma;
            } else if (c == '}') {
                if (position == Position::Start) return kMifErrExpectingValue;
                MifReadNextToken();
                if (position == Position::AfterComma) {
                    if (std::uint16_t error = takeDefault()) return error;
                }
                if (entries_ != columns_.size()) return kMifErrValueMissing;
                if (!keysUnique()) return kMifErrKeyNotUnique;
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

    // The character of the token under the cursor; 0 for other tokens.
    static char currentCharacter() {
        const MifToken& token = MifCurrentToken();
        if (token.type != kMifTokCharacter) return 0;
        int c = MifTokenFirstChar(token);
        return c < 0 ? 0 : static_cast<char>(c);
    }

    bool kindAllowed(RowKind kind) const { return kind_ == RowKind::None || kind_ == kind; }

    void addCell(std::uint32_t instrumented, MifValue value) {
        table_.cells.emplace_back(MifTableCell{columns_[column_].attribute->id, instrumented, std::move(value)});
        kind_ = instrumented != 0 ? RowKind::Instrumented : RowKind::Database;
        ++entries_;
    }

    std::uint16_t readLiteral(const MifAttribute& a, const MifMatchEntry& literal) {
        at_ = literal;
        if (!kindAllowed(RowKind::Database)) return kMifErrMixedRow;
        std::string text = MifEntryString(literal);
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
            addCell(0, MifMakeDate(text, false));
            return 0;
        }
        if (a.type == kMifTypeOctetString || a.type == kMifTypeDisplayString) {
            if (std::uint64_t{text.size()} + 4 > a.size) return kMifErrIllegalSize;
            addCell(0, std::move(text));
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
        addCell(1, std::move(path));
        return 0;
    }

    // A value of the current column; c is the token's character (0 for other tokens). The
    // forms are a literal, an optional '-' and a number, and '*' and a literal; each is taken
    // only when all of its tokens are there.
    std::uint16_t readValue(char c) {
        if (column_ >= columns_.size()) return kMifErrTooManyValues;
        const MifAttribute& a = *columns_[column_].attribute;
        MifMatchEntry first = at_;
        if (first.type == kMifTokLiteral) {
            MifReadNextToken();
            return readLiteral(a, first);
        }
        if (first.type == kMifTokNumber) {
            MifReadNextToken();
            return readNumber(a, false, first);
        }
        if (c == '-' || c == '*') {
            MifReadNextToken();
            MifMatchEntry second = MifCurrentEntry();
            MifTokenType wanted = c == '-' ? kMifTokNumber : kMifTokLiteral;
            if (second.type == wanted) {
                MifReadNextToken();
                return c == '-' ? readNumber(a, true, second) : readInstrumented(second);
            }
            MifStepBackToken();
        }
        at_ = first;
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
            addCell(a.instrumented, *a.value);  // copied in the form the value has
        } else {
            kind_ = kind;
            ++entries_;
        }
        return 0;
    }

    // The row's key cells must differ from those of every earlier row.
    bool keysUnique() {
        std::string key;
        for (std::size_t i = rowStart_; i < table_.cells.size(); ++i) {
            const MifTableCell& cell = table_.cells[i];
            for (const Column& c : columns_)
                if (c.key && c.attribute->id == cell.attributeId) appendKeyBytes(key, cell);
        }
        return keys_.insert(std::move(key)).second;
    }

    MifTable& table_;
    std::vector<Column> columns_;
    std::unordered_set<std::string> keys_;
    std::size_t column_ = 0;
    std::size_t entries_ = 0;
    std::size_t rowStart_ = 0;
    RowKind kind_ = RowKind::None;
    MifMatchEntry at_;
};

}  // namespace

void MifParseTableRows(MifTable& table) {
    MifGuardMemory(kMifSubjectTable, 31, [&table] {
        const MifGroup* group = MifCurrentModel().findGroup(table.id);
        if (group == nullptr) return;
        RowReader(table, group->columns()).run();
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
