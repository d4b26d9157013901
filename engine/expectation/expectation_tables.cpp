// Applying an expectation file's BXP: its identity (groups 1 and 2), then each workbench table in
// file order. Every cell's value is read as the type the BXP itself declares for its column, and
// a column whose declared type does not fit what the table reads there is refused, as is a value
// of another type than the attribute it is stored for.
#include <cstring>
#include <map>
#include <string>
#include <string_view>

#include "database/database.h"
#include "dmi/dmistruct.h"
#include "expectation/expectation.h"
#include "install/install.h"

using namespace dte_status;

namespace {

constexpr std::string_view kIdentityClass = "DMTF|ComponentID|001";
constexpr std::string_view kIdentityText = "This Is An Expectation File";
constexpr std::string_view kVersionClass = "VELT|Expectation File Numeric Version|000";
constexpr std::string_view kPersistenceClass = "VELT|Data Persistence|001";
constexpr std::string_view kInitialValueClass = "VELT|Initial Value|001";
constexpr std::string_view kNumericRangeClass = "VELT|Numeric Value Range|001";
constexpr std::string_view kStringDateRangeClass = "VELT|String - Date Value Range|001";
constexpr std::string_view kTimeoutClass = "VELT|Attribute Timeout Definition|001";
constexpr std::string_view kTableDefinitionPrefix = "VELT|Table Definition|";

constexpr DmiId kGroupColumn = 100;
constexpr DmiId kAttributeColumn = 101;

enum class Kind { Word, Wide, Text, Date };

bool isWord(std::uint32_t type)
{
    return type == DMI_DATATYPE_COUNTER || type == DMI_DATATYPE_GAUGE || type == DMI_DATATYPE_INTEGER;
}
bool isWide(std::uint32_t type) { return type == DMI_DATATYPE_COUNTER64 || type == DMI_DATATYPE_INTEGER64; }
bool isText(std::uint32_t type) { return type == DMI_DATATYPE_OCTETSTRING || type == DMI_DATATYPE_DISPLAYSTRING; }

bool ofKind(std::uint32_t type, Kind kind)
{
    switch (kind) {
    case Kind::Word: return isWord(type);
    case Kind::Wide: return isWide(type);
    case Kind::Text: return isText(type);
    case Kind::Date: return type == DMI_DATATYPE_DATE;
    }
    return false;
}

// One cell of a table, its value read as its column's type in the BXP.
struct Cell {
    DmiId column = 0;
    std::uint32_t type = 0;  // the BXP's type of the column
    bool hasValue = false;
    BifValue value;
};

// The cells of one BXP group in order, with the types its attributes declare.
class TableCells {
public:
    TableCells(const BifImage& image, const BifGroup& group) : image_(image), group_(group) {}

    // Reads the attribute types; false when the BXP cannot be read.
    bool load()
    {
        for (std::uint32_t i = 0; i < group_.attributeCount; ++i) {
            BifAttribute a;
            if (BifReadAttribute(image_, BifElementOffset(group_.attributeTable, i, kBifAttributeSize), a) !=
                BifStatus::Ok) {
                return false;
            }
            types_[a.id] = a.dataType;
        }
        return true;
    }
    std::uint32_t count() const { return group_.cellCount; }
    // The i-th cell: 0, kExpectationInvalid when the BXP cannot be read, or
    // kExpectationBadAttribute for a column the group lacks.
    DteStatus read(std::uint32_t i, Cell& cell) const
    {
        BifTableCell raw;
        if (BifReadTableCell(image_, BifElementOffset(group_.cellList, i, kBifTableCellSize), raw) != BifStatus::Ok) {
            return kExpectationInvalid;
        }
        const auto type = types_.find(raw.attributeId);
        if (type == types_.end()) {
            return kExpectationBadAttribute;
        }
        cell = Cell{};
        cell.column = raw.attributeId;
        cell.type = type->second;
        if (raw.instrumented != 0 || raw.value == 0) {
            return kDteSuccess;
        }
        if (BifReadValue(image_, raw.value, cell.type, false, cell.value) != BifStatus::Ok) {
            return kExpectationInvalid;
        }
        cell.hasValue = true;
        return kDteSuccess;
    }

private:
    const BifImage& image_;
    const BifGroup& group_;
    std::map<DmiId, std::uint32_t> types_;
};

// A cell's value of a kind: false when the column's declared type is another or it holds none.
bool valueOf(const Cell& cell, Kind kind) { return cell.hasValue && ofKind(cell.type, kind); }

// The state of one table's walk: the group and attribute named last, the type noted, the range
// begun last.
struct Walk {
    DteComponentRecord& component;
    DteGroupRecord* group = nullptr;
    DteAttributeRecord* attribute = nullptr;
    std::uint32_t type = 0;
    DteValueRange* range = nullptr;
};

// Columns 100 and 101, which every table but the Table Definition starts its rows with.
DteStatus nameTarget(Walk& w, const Cell& cell)
{
    if (!valueOf(cell, Kind::Word)) {
        return kExpectationBadAttribute;
    }
    w.range = nullptr;
    if (cell.column == kGroupColumn) {
        w.group = DteDbGroup(&w.component, cell.value.integer);
        w.attribute = nullptr;
        return w.group != nullptr ? kDteSuccess : kExpectationBadGroup;
    }
    w.attribute = w.group != nullptr ? DteDbAttribute(w.group, cell.value.integer) : nullptr;
    return w.attribute != nullptr ? kDteSuccess : kExpectationBadAttribute;
}

// Columns 100 and 101 name the target and 102 notes the row's data type (in the tables that have
// a type column); true when the cell was one of them, with its status.
bool leadingColumn(Walk& w, const Cell& cell, DteStatus& status)
{
    if (cell.column == kGroupColumn || cell.column == kAttributeColumn) {
        status = nameTarget(w, cell);
        return true;
    }
    if (cell.column != 102) {
        return false;
    }
    status = valueOf(cell, Kind::Word) ? kDteSuccess : kExpectationBadAttribute;
    w.type = cell.value.integer;
    return true;
}

// A value of the noted type for the attribute's row, as the install stores values.
DteStatus storeRow(DteAttributeRecord& attribute, std::uint32_t row, const Cell& cell, std::uint32_t type)
{
    DmiDataUnion value{};
    DteStatus status = DteBifValueToUnion(cell.value, type, value);
    if (status == kDteSuccess && !DteDbSetRowValue(&attribute, row, value)) {
        status = kInstallNoMemory;
    }
    DteFreeDataUnion(&value, 0);
    return status;
}

// Persistence and time-out tables: 100, 101, then 102 sets the word.
DteStatus applyWordTable(Walk& w, const Cell& cell, std::uint32_t DteAttributeRecord::*field)
{
    if (cell.column == kGroupColumn || cell.column == kAttributeColumn) {
        return nameTarget(w, cell);
    }
    if (cell.column != 102 || w.attribute == nullptr || !valueOf(cell, Kind::Word)) {
        return kExpectationBadAttribute;
    }
    w.attribute->*field = cell.value.integer;
    return kDteSuccess;
}

// The value columns of the Initial Value table: 103 words, 104 wide numbers, 105 strings, 106
// dates, each only for rows noted with a type of its kind.
DteStatus applyInitialValue(Walk& w, const Cell& cell)
{
    static const std::map<DmiId, Kind> kColumns = {{103, Kind::Word}, {104, Kind::Wide}, {105, Kind::Text}, {106, Kind::Date}};
    if (DteStatus status = kDteSuccess; leadingColumn(w, cell, status)) {
        return status;
    }
    const auto column = kColumns.find(cell.column);
    if (column == kColumns.end()) {
        return kExpectationBadAttribute;
    }
    if (!ofKind(w.type, column->second)) {
        return kDteSuccess;  // a column for another type than the row's
    }
    if (w.attribute == nullptr || w.attribute->type != w.type || !valueOf(cell, column->second)) {
        return kExpectationBadAttribute;
    }
    return storeRow(*w.attribute, 1, cell, w.type);
}

// A new range at the end of the attribute's chain.
DteStatus beginRange(Walk& w)
{
    DteValueRange* range = DteNewValueRange();
    if (range == nullptr) {
        return kInstallNoMemory;
    }
    DteValueRange** end = &w.attribute->ranges;
    while (*end != nullptr) {
        end = &(*end)->next;
    }
    *end = range;
    w.attribute->rangeCount += 1;
    w.range = range;
    return kDteSuccess;
}

// Unsigned; 32-bit types compare their low words, 64-bit ones the high words first.
bool maximumAboveMinimum(const DteValueRange& r, bool wide)
{
    if (wide && r.maximumHigh != r.minimumHigh) {
        return r.maximumHigh > r.minimumHigh;
    }
    return r.maximumLow > r.minimumLow;
}

bool stepFits(const DteValueRange& r, std::uint32_t step, bool wide)
{
    if (step == 0) {
        return false;
    }
    if (!wide) {
        return (r.maximumLow - r.minimumLow) / step >= 2;
    }
    if (r.maximumHigh != 0 && step != 1) {
        return (r.maximumHigh - r.minimumHigh) / step >= 1;
    }
    return step == 1 || (r.maximumLow - r.minimumLow) / step >= 1;
}

DteStatus applyNumericRange(Walk& w, const Cell& cell)
{
    if (DteStatus status = kDteSuccess; leadingColumn(w, cell, status)) {
        return status;
    }
    if (cell.column < 103 || cell.column > 107) {
        return kExpectationBadAttribute;
    }
    const bool word = isWord(w.type);
    const bool wide = isWide(w.type);
    // Columns for the other width, and all of them for a type that is no number, are passed over.
    if ((!word && !wide) || (word && (cell.column == 105 || cell.column == 106)) ||
        (wide && (cell.column == 103 || cell.column == 104))) {
        return kDteSuccess;
    }
    const Kind kind = cell.column == 105 || cell.column == 106 ? Kind::Wide : Kind::Word;
    if (!valueOf(cell, kind)) {
        return kExpectationBadAttribute;
    }
    if (cell.column == 103 || cell.column == 105) {
        if (w.attribute == nullptr) {
            return kExpectationBadAttribute;
        }
        if (w.attribute->type != w.type) {
            return kExpectationBadRange;
        }
        const DteStatus begun = beginRange(w);
        if (begun != kDteSuccess) {
            return begun;
        }
        const std::uint64_t minimum = kind == Kind::Wide ? cell.value.integer64 : cell.value.integer;
        w.range->minimumLow = static_cast<std::uint32_t>(minimum);
        w.range->minimumHigh = static_cast<std::uint32_t>(minimum >> 32);
        return kDteSuccess;
    }
    if (w.range == nullptr) {
        return kExpectationBadRange;  // a maximum or step before its range began
    }
    if (cell.column == 107) {
        if (!stepFits(*w.range, cell.value.integer, wide)) {
            return kExpectationBadRange;
        }
        w.range->step = cell.value.integer;
        return kDteSuccess;
    }
    if (wide) {
        w.range->maximumLow = static_cast<std::uint32_t>(cell.value.integer64);
        w.range->maximumHigh = static_cast<std::uint32_t>(cell.value.integer64 >> 32);
    } else {
        w.range->maximumLow = cell.value.integer;
    }
    return maximumAboveMinimum(*w.range, wide) ? kDteSuccess : kExpectationBadRange;
}

DteStatus applyStringDateRange(Walk& w, const Cell& cell)
{
    if (DteStatus status = kDteSuccess; leadingColumn(w, cell, status)) {
        return status;
    }
    if (cell.column != 103 && cell.column != 104) {
        return kExpectationBadAttribute;
    }
    const Kind kind = cell.column == 103 ? Kind::Text : Kind::Date;
    if (!ofKind(w.type, kind)) {
        return kDteSuccess;
    }
    if (w.attribute == nullptr || !valueOf(cell, kind)) {
        return kExpectationBadAttribute;
    }
    if (w.attribute->type != w.type) {
        return kExpectationBadRange;
    }
    const DteStatus begun = beginRange(w);
    if (begun != kDteSuccess) {
        return begun;
    }
    if (kind == Kind::Date) {
        std::memcpy(w.range->date.bytes, cell.value.date.bytes.data(), sizeof(DmiDate));
        return kDteSuccess;
    }
    w.range->string = DteDbStringOf(cell.value.text.data(), cell.value.text.size());
    if (w.range->string == nullptr) {
        return kInstallNoMemory;
    }
    if (w.type == DMI_DATATYPE_OCTETSTRING) {
        w.range->string->size -= 1;
    }
    return kDteSuccess;
}

// The Table Definition whose group id names the component's table: each row one expected row.
DteStatus applyTableDefinition(DteComponentRecord& component, DmiId groupId, const TableCells& cells)
{
    DteGroupRecord* target = DteDbGroup(&component, groupId);
    if (target == nullptr) {
        return kExpectationBadGroup;
    }
    std::uint32_t row = 1;
    DmiId previous = 0;
    for (std::uint32_t i = 0; i < cells.count(); ++i) {
        Cell cell;
        DteStatus status = cells.read(i, cell);
        if (status != kDteSuccess) {
            return status;
        }
        if (i > 0 && cell.column <= previous) {
            ++row;
        }
        previous = cell.column;
        DteAttributeRecord* attribute = DteDbAttribute(target, cell.column);
        if (attribute == nullptr || cell.type != attribute->type) {
            return kExpectationBadAttribute;
        }
        const bool stored = isWord(attribute->type) || isWide(attribute->type) || isText(attribute->type) ||
                            attribute->type == DMI_DATATYPE_DATE;
        if (!stored || !cell.hasValue) {
            continue;
        }
        if ((status = storeRow(*attribute, row, cell, attribute->type)) != kDteSuccess) {
            return status;
        }
    }
    return kDteSuccess;
}

// Walks one table's cells with the class's rule.
template <typename Apply>
DteStatus applyCells(DteComponentRecord& component, const TableCells& cells, Apply apply)
{
    Walk walk{component};
    for (std::uint32_t i = 0; i < cells.count(); ++i) {
        Cell cell;
        DteStatus status = cells.read(i, cell);
        if (status == kDteSuccess) {
            status = apply(walk, cell);
        }
        if (status != kDteSuccess) {
            return status;
        }
    }
    return kDteSuccess;
}

DteStatus applyTable(const BifImage& image, const BifGroup& group, const std::string& className,
                     DteComponentRecord& component)
{
    const bool tableDefinition = className.rfind(kTableDefinitionPrefix, 0) == 0;
    const bool known = className == kPersistenceClass || className == kInitialValueClass ||
                       className == kNumericRangeClass || className == kStringDateRangeClass ||
                       className == kTimeoutClass || tableDefinition;
    if (!known) {
        return kDteSuccess;
    }
    TableCells cells(image, group);
    if (!cells.load()) {
        return kExpectationInvalid;
    }
    if (cells.count() == 0) {
        return kExpectationNoRows;
    }
    if (className == kPersistenceClass) {
        return applyCells(component, cells, [](Walk& w, const Cell& c) {
            return applyWordTable(w, c, &DteAttributeRecord::persistence);
        });
    }
    if (className == kTimeoutClass) {
        return applyCells(component, cells, [](Walk& w, const Cell& c) {
            return applyWordTable(w, c, &DteAttributeRecord::timeout);
        });
    }
    if (className == kInitialValueClass) {
        return applyCells(component, cells, applyInitialValue);
    }
    if (className == kNumericRangeClass) {
        return applyCells(component, cells, applyNumericRange);
    }
    if (className == kStringDateRangeClass) {
        return applyCells(component, cells, applyStringDateRange);
    }
    return applyTableDefinition(component, group.id, cells);
}

// The attribute of the group with the id, or the first one (id 0); false when none.
bool attributeOf(const BifImage& image, const BifGroup& group, DmiId id, BifAttribute& out)
{
    for (std::uint32_t i = 0; i < group.attributeCount; ++i) {
        if (BifReadAttribute(image, BifElementOffset(group.attributeTable, i, kBifAttributeSize), out) != BifStatus::Ok) {
            return false;
        }
        if (id == 0 || out.id == id) {
            return true;
        }
    }
    return false;
}

bool classIs(const BifImage& image, const BifGroup& group, std::string_view expected)
{
    BifString text;
    return BifReadString(image, group.className, text) == BifStatus::Ok && text == expected;
}

bool hasIdentity(const BifImage& image, const BifRoot& root)
{
    if (root.groupCount < 2) {
        return false;
    }
    BifGroup first;
    BifGroup second;
    if (BifReadGroup(image, BifElementOffset(root.groupTable, 0, kBifGroupSize), first) != BifStatus::Ok ||
        BifReadGroup(image, BifElementOffset(root.groupTable, 1, kBifGroupSize), second) != BifStatus::Ok) {
        return false;
    }
    BifAttribute text;
    BifAttribute version;
    BifValue value;
    if (first.id != 1 || !classIs(image, first, kIdentityClass) || !attributeOf(image, first, 2, text) ||
        text.dataType != DMI_DATATYPE_DISPLAYSTRING || text.instrumented != 0 ||
        BifReadValue(image, text.value, text.dataType, false, value) != BifStatus::Ok || value.text != kIdentityText) {
        return false;
    }
    return second.id == 2 && classIs(image, second, kVersionClass) && attributeOf(image, second, 0, version) &&
           version.id == 1 && version.dataType == DMI_DATATYPE_INTEGER && version.instrumented == 0 &&
           BifReadValue(image, version.value, version.dataType, false, value) == BifStatus::Ok && value.integer == 1;
}

}  // namespace

DteStatus DteApplyExpectationImage(const BifImage& image, DteComponentRecord& record)
{
    BifRoot root;
    if (BifReadRoot(image, root) != BifStatus::Ok || !hasIdentity(image, root)) {
        return kExpectationInvalid;
    }
    for (std::uint32_t i = 0; i < root.groupCount; ++i) {
        BifGroup group;
        BifString className;
        if (BifReadGroup(image, BifElementOffset(root.groupTable, i, kBifGroupSize), group) != BifStatus::Ok ||
            BifReadString(image, group.className, className) != BifStatus::Ok) {
            return kExpectationInvalid;
        }
        const DteStatus status = applyTable(image, group, className, record);
        if (status != kDteSuccess) {
            return status;
        }
    }
    return kDteSuccess;
}
