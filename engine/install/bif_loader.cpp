// Reading a BIF into engine records: the component root with its paths, then each group with its
// keys, attributes (one row value per row) and table cells, setting the fact words as they are
// read and passing them up from attributes to groups and from groups to the component.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "database/database.h"
#include "dmi/dmistruct.h"
#include "engine/dte_handle.h"
#include "install/install.h"
#include "platform/thread.h"
#include "platform/timing.h"

using namespace dte_status;

namespace {

// "direct-interface" stands for a path environment whose value offset is 0.
constexpr const char* kDirectInterface = "direct-interface";

// Owns a record while it is being filled. An early return in the loaders then frees the half-built
// record, and ownership ends with release() once the parent's list has accepted the pointer. The
// two overloads let one deleter serve both pointer types.
struct RecordDeleter {
    void operator()(DteGroupRecord* g) const { DteDeleteGroupRecord(g); }
    void operator()(DteAttributeRecord* a) const { DteDeleteAttributeRecord(a); }
};
using GroupPtr = std::unique_ptr<DteGroupRecord, RecordDeleter>;
using AttributePtr = std::unique_ptr<DteAttributeRecord, RecordDeleter>;

// The string at the offset into *slot (none for offset 0). False only when memory failed or the
// string cannot be read (status then says which).
bool readString(const BifImage& image, BifOffset offset, DmiString*& slot, DteStatus& status)
{
    // Success with the slot untouched: callers that test the pointer afterwards to set a fact need
    // it to be null beforehand. It also means that a required string has to be checked for offset
    // 0 before the call.
    if (offset == 0) {
        return true;
    }
    BifString text;
    if (BifReadString(image, offset, text) != BifStatus::Ok) {
        status = kInvalidBif;
        return false;
    }
    // The old pointer is overwritten without being freed, so a slot that may already hold a string
    // must be emptied first, as loadPaths does.
    slot = DteDbStringOf(text.data(), text.size());
    if (slot == nullptr) {
        status = kInstallNoMemory;
        return false;
    }
    return true;
}

void setFact(DteCommandFlags& flags, int word) { flags.words[word] = kDteFactHolds; }

// The fact word of a data type; -1 for a type the loader does not know.
int typeWord(std::uint32_t type)
{
    // Doubles as the test for a supported type: storeValue and loadAttribute reject a type when
    // this gives a negative word. A type added here also needs a case in DteBifValueToUnion.
    switch (type) {
    case DMI_DATATYPE_COUNTER: return dte_fact::kCounter;
    case DMI_DATATYPE_COUNTER64: return dte_fact::kCounter64;
    case DMI_DATATYPE_GAUGE: return dte_fact::kGauge;
    case DMI_DATATYPE_INTEGER: return dte_fact::kInteger;
    case DMI_DATATYPE_INTEGER64: return dte_fact::kInteger64;
    case DMI_DATATYPE_OCTETSTRING: return dte_fact::kOctetString;
    case DMI_DATATYPE_DISPLAYSTRING: return dte_fact::kDisplayString;
    case DMI_DATATYPE_DATE: return dte_fact::kDate;
    default: return -1;
    }
}

// An attribute's maximum size: the compiled size of a string counts its 4-byte length word,
// the record holds the text's own size, a DisplayString's with room for its NUL. An
// instrumented string without a size (0xFFFFFFFF) keeps its mark rather than wrapping.
std::uint32_t maxSizeOf(const BifAttribute& bif)
{
    constexpr std::uint32_t kLengthWord = 4;
    constexpr std::uint32_t kUnsized = 0xFFFFFFFFu;
    const bool display = bif.dataType == DMI_DATATYPE_DISPLAYSTRING;
    // Non-string types pass through unchanged. For strings, a compiled size of 68 gives 64 for an
    // OctetString and 65 for a DisplayString.
    if ((!display && bif.dataType != DMI_DATATYPE_OCTETSTRING) || bif.maxSize == kUnsized) {
        return bif.maxSize;
    }
    // The comparison keeps the unsigned subtraction from wrapping: a compiled size of 3 gives 0
    // here, and so 1 for a DisplayString, instead of a huge number.
    const std::uint32_t text = bif.maxSize < kLengthWord ? 0 : bif.maxSize - kLengthWord;
    return display ? text + 1 : text;
}

// The number of rows the table cells make: 1 + each cell whose id does not grow.
std::uint32_t countRows(const BifImage& image, const BifGroup& group, DteStatus& status)
{
    // Starts at 1, so a group without cells still has one row to hold its attributes' own values.
    // Cell ids 1, 2, 3, 1, 2 give 2 rows.
    std::uint32_t rows = 1;
    std::uint32_t previous = 0;
    for (std::uint32_t i = 0; i < group.cellCount; ++i) {
        BifTableCell cell;
        if (BifReadTableCell(image, BifElementOffset(group.cellList, i, kBifTableCellSize), cell) != BifStatus::Ok) {
            status = kInvalidBif;
            return 0;
        }
        // An equal id also starts a row, since a row holds one value per attribute: ids 4, 4 make
        // two rows. Without the test on i, a first cell with id 0 would be counted as a second
        // row. loadCells repeats this rule and the two must stay the same.
        if (i > 0 && cell.attributeId <= previous) {
            ++rows;
        }
        previous = cell.attributeId;
    }
    return rows;
}

// Stores the value at the offset, read for the attribute's type, into the row's value.
DteStatus storeValue(const BifImage& image, BifOffset offset, DteAttributeRecord& attribute, std::uint32_t row)
{
    // Rows count from 1, and the row's value must already be in the attribute's list.
    // loadAttribute appends them all before it stores anything.
    DmiDataUnion* slot = DteDbRowValue(&attribute, row);
    if (slot == nullptr) {
        return kRowValueNotAdded;
    }
    // Tested before the read so that an unsupported type is reported as such and not as an invalid
    // BIF.
    if (typeWord(attribute.type) < 0) {
        return kUnknownDataType;
    }
    BifValue value;
    if (BifReadValue(image, offset, attribute.type, false, value) != BifStatus::Ok) {
        return kInvalidBif;
    }
    return DteBifValueToUnion(value, attribute.type, *slot);
}

// Runs before the attributes are loaded, because DteLoadAttributesFromBif copies the two key facts
// from the group to its attributes.
DteStatus loadKeys(const BifImage& image, const BifGroup& bifGroup, DteGroupRecord& group)
{
    group.keyCount = bifGroup.keyCount;
    if (group.keyCount == 0) {
        return kDteSuccess;
    }
    setFact(group.flags, dte_fact::kGroupHasKey);
    // Both facts hold for a group with several keys; a single key sets just the first.
    if (group.keyCount > 1) {
        setFact(group.flags, dte_fact::kGroupHasKeys);
    }
    // The nothrow form turns a failed allocation into a status instead of an exception, and the
    // trailing parentheses zero the ids, so a read that fails midway leaves no indeterminate
    // entries.
    group.keyIds = new (std::nothrow) std::uint32_t[group.keyCount]();
    if (group.keyIds == nullptr) {
        // Keeps the count in step with the array, so that nobody walks a list that was not
        // allocated.
        group.keyCount = 0;
        return kNoKeyListMemory;
    }
    for (std::uint32_t i = 0; i < group.keyCount; ++i) {
        if (BifReadKeyId(image, BifElementOffset(bifGroup.keyList, i, kBifKeyIdSize), group.keyIds[i]) != BifStatus::Ok) {
            return kInvalidBif;
        }
    }
    return kDteSuccess;
}

// The group's table cells into its attributes' row values.
DteStatus loadCells(const BifImage& image, const BifGroup& bifGroup, DteGroupRecord& group)
{
    // Walks the cells with the same row rule as countRows. With ids 1, 2, 1, 2 the third cell
    // moves to row 2, and both rows then get values for attributes 1 and 2.
    std::uint32_t row = 1;
    std::uint32_t previous = 0;
    for (std::uint32_t i = 0; i < bifGroup.cellCount; ++i) {
        BifTableCell cell;
        if (BifReadTableCell(image, BifElementOffset(bifGroup.cellList, i, kBifTableCellSize), cell) != BifStatus::Ok) {
            return kInvalidBif;
        }
        if (i > 0 && cell.attributeId <= previous) {
            ++row;
        }
        previous = cell.attributeId;
        // rowCount came from countRows over these same cells, so this trips only when the two
        // scans disagree. It keeps a change to one of them from addressing a row that has no
        // value.
        if (row > group.rowCount) {
            return kTooManyRows;
        }
        // Looks in the group's own list, which is why the attributes have to be loaded before the
        // cells.
        DteAttributeRecord* attribute = DteDbAttribute(&group, cell.attributeId);
        if (attribute == nullptr) {
            return kCellAttributeMissing;
        }
        attribute->instrumented = cell.instrumented;
        // A value from instrumentation, or none at all, leaves the row value as it is.
        if (cell.instrumented != 0 || cell.value == 0) {
            continue;
        }
        // Replaces what loadAttribute put in this row. A row without a cell value for the
        // attribute keeps the attribute's own value, or stays cleared if there was none.
        const DteStatus stored = storeValue(image, cell.value, *attribute, row);
        if (stored != kDteSuccess) {
            return stored;
        }
    }
    return kDteSuccess;
}

// One attribute record from the BIF's attribute, with a row value for each of the group's rows.
DteStatus loadAttribute(const BifImage& image, const BifAttribute& bif, const DteGroupRecord& group,
                        DteAttributeRecord& a)
{
    DteStatus status = kDteSuccess;
    a.id = bif.id;
    // readString takes offset 0 as success, so a missing name has to be caught here.
    if (bif.name == 0) {
        return kNoAttributeName;
    }
    if (!readString(image, bif.name, a.name, status) || !readString(image, bif.description, a.description, status) ||
        !readString(image, bif.pragma, a.pragma, status)) {
        return status;
    }
    if (a.description != nullptr) {
        setFact(a.flags, dte_fact::kAttributeDescription);
    }
    if (a.pragma != nullptr) {
        setFact(a.flags, dte_fact::kAttributePragma);
    }
    a.type = bif.dataType;
    const int word = typeWord(a.type);
    if (word < 0) {
        return kUnknownAttributeType;
    }
    setFact(a.flags, word);
    a.access = bif.access;
    // The two marker bits are masked off for the choice alone; a.access keeps them. An attribute
    // marked unsupported must therefore still carry one of the three basic modes, or the load
    // fails.
    switch (bif.access & ~(kDteAccessUnsupported | kDteAccessUnknown)) {
    case kDteAccessReadOnly: setFact(a.flags, dte_fact::kReadOnly); break;
    case kDteAccessReadWrite: setFact(a.flags, dte_fact::kReadWrite); break;
    case kDteAccessWriteOnly: setFact(a.flags, dte_fact::kWriteOnly); break;
    default: return kUnknownAccessType;
    }
    a.storage = bif.storage == kBifStorageSpecific ? 1 : 0;
    if (bif.enumCount != 0) {
        a.enumeration = DteNewEnumTable(bif.enumCount);
        if (a.enumeration == nullptr) {
            return kNoEnumMemory;
        }
        // Set after the table exists, so a failed allocation does not leave a count without
        // entries.
        a.enumCount = bif.enumCount;
        for (std::uint32_t i = 0; i < bif.enumCount; ++i) {
            BifEnumEntry entry;
            if (BifReadEnumEntry(image, BifElementOffset(bif.enumTable, i, kBifEnumEntrySize), entry) != BifStatus::Ok) {
                return kInvalidBif;
            }
            a.enumeration[i].value = entry.value;
            if (!readString(image, entry.name, a.enumeration[i].name, status)) {
                return status;
            }
        }
    }
    a.instrumented = bif.instrumented;
    a.maxSize = maxSizeOf(bif);
    // Gives rows 1 to rowCount a cleared union of their own, with the row number as the list key.
    // This needs the group's rowCount to be final, and it must come before storeValue, which looks
    // the row up.
    for (std::uint32_t row = 1; row <= group.rowCount; ++row) {
        DmiDataUnion* cleared = DteResetDataUnion(nullptr);
        if (cleared == nullptr || DteHandleAppend(a.rowValues, row, cleared) != kDteSuccess) {
            // The list did not take the union, so it still belongs to this function.
            DteFreeDataUnion(cleared, 1);
            return kRowValueNotAdded;
        }
    }
    // For an instrumented attribute the BIF's value offset leads to a string, kept as valuePath,
    // and not to data of the attribute's type. The rows stay cleared and the value-in-database
    // fact is not set.
    if (a.instrumented != 0) {
        return readString(image, bif.value, a.valuePath, status) ? kDteSuccess : status;
    }
    setFact(a.flags, dte_fact::kValueInDatabase);
    a.persistence = 2;
    // The value is converted afresh for each row, so that rows do not share a string or date
    // allocation. With offset 0 the loop does not run and the rows stay cleared.
    for (std::uint32_t row = 1; bif.value != 0 && row <= group.rowCount; ++row) {
        const DteStatus stored = storeValue(image, bif.value, a, row);
        if (stored != kDteSuccess) {
            return stored;
        }
    }
    return kDteSuccess;
}

DteStatus loadPaths(const BifImage& image, const BifRoot& root, DteComponentRecord& record)
{
    // The count stays 0 until the table is allocated, so a failed allocation leaves a record whose
    // count and table agree.
    record.pathCount = 0;
    if (root.pathCount == 0) {
        return kDteSuccess;
    }
    record.paths = DteNewPathTable(root.pathCount);
    if (record.paths == nullptr) {
        return kNoPathMemory;
    }
    record.pathCount = root.pathCount;
    DteStatus status = kDteSuccess;
    for (std::uint32_t i = 0; i < root.pathCount; ++i) {
        BifPath path;
        if (BifReadPath(image, BifElementOffset(root.pathTable, i, kBifPathSize), path) != BifStatus::Ok) {
            return kInvalidBif;
        }
        DtePathEntry& entry = record.paths[i];
        if (!readString(image, path.name, entry.name, status)) {
            return status;
        }
        for (std::uint32_t e = 0; e < path.environmentCount; ++e) {
            BifPathEnvironment environment;
            const std::uint64_t at = BifElementOffset(path.environments, e, kBifPathEnvironmentSize);
            if (BifReadPathEnvironment(image, at, environment) != BifStatus::Ok) {
                return kInvalidBif;
            }
            // Environment ids count from 1 and index the entry's fixed set of slots as id - 1. The
            // lower bound matters as much as the upper one: id 0 would wrap to a huge index.
            if (environment.environmentId < 1 || environment.environmentId > entry.environments.size()) {
                return kUnknownEnvironment;
            }
            DmiString*& slot = entry.environments[environment.environmentId - 1];
            // A path may list the same environment twice, and the later one wins. The slot must be
            // null before the read, because readString leaves it untouched when the BIF cannot be
            // read and the record would keep a freed pointer.
            DteFreeDmiString(slot);
            slot = nullptr;
            // Handled before readString, which would accept offset 0 and leave the slot empty.
            if (environment.value == 0) {
                slot = DteDbStringOf(kDirectInterface, std::strlen(kDirectInterface));
                if (slot == nullptr) {
                    return kInstallNoMemory;
                }
            } else if (!readString(image, environment.value, slot, status)) {
                return status;
            }
        }
    }
    return kDteSuccess;
}

}  // namespace

// Clears the union, then lets the type alone choose the member to fill, so the value must have
// been read for that same type. Strings and dates get their own allocation, which the union holds
// afterwards. On a failed allocation the type is already set while the pointer is null.
DteStatus DteBifValueToUnion(const BifValue& value, std::uint32_t type, DmiDataUnion& out)
{
    DteResetDataUnion(&out);
    out.type = type;
    switch (type) {
    case DMI_DATATYPE_COUNTER:
    case DMI_DATATYPE_GAUGE:
    case DMI_DATATYPE_INTEGER:
        // The three 32-bit types share one member of the union, as the two 64-bit types do below.
        out.value.counter = value.integer;
        return kDteSuccess;
    case DMI_DATATYPE_COUNTER64:
    case DMI_DATATYPE_INTEGER64:
        out.value.counter64 = value.integer64;
        return kDteSuccess;
    case DMI_DATATYPE_OCTETSTRING:
        out.value.str = DteDbStringOf(value.text.data(), value.text.size());
        if (out.value.str == nullptr) {
            return kInstallNoMemory;
        }
        // The size set by DteDbStringOf counts the closing NUL: three bytes give 4, cut to 3 here.
        out.value.str->size -= 1;  // an OctetString holds its bytes alone
        return kDteSuccess;
    case DMI_DATATYPE_DISPLAYSTRING:
        out.value.str = DteDbStringOf(value.text.data(), value.text.size());
        return out.value.str != nullptr ? kDteSuccess : kInstallNoMemory;
    case DMI_DATATYPE_DATE:
        // A value that was not read in date form succeeds with the type set and no date, so
        // readers must expect a null date pointer.
        if (value.form != BifValue::Form::Date) {
            return kDteSuccess;
        }
        out.value.date = static_cast<DmiDate*>(std::calloc(1, sizeof(DmiDate)));
        if (out.value.date == nullptr) {
            return kInstallNoMemory;
        }
        std::memcpy(out.value.date->bytes, value.date.bytes.data(), sizeof(DmiDate));
        return kDteSuccess;
    default:
        // Undoes the assignment above, so the cleared union does not carry a type that nothing can
        // interpret.
        out.type = 0;
        return kUnknownDataType;
    }
}

// Expects the group's rowCount and key facts to be set already, since both flow into the
// attributes. An existing list is appended to. On failure the attribute in hand is freed, while
// those already appended stay with the group for its owner to delete.
DteStatus DteLoadAttributesFromBif(const BifImage& image, const BifGroup& bifGroup, DteGroupRecord* group,
                                   DteComponentRecord*)
{
    if (group->attributes == 0) {
        group->attributes = DteCreateHandle(dte_handle_type::kAttributeList);
        if (group->attributes == 0) {
            return kNoAttributeListMemory;
        }
    }
    const std::uint32_t pauseMs = platform::timing().bifAttributePauseMs;
    for (std::uint32_t i = 0; i < bifGroup.attributeCount; ++i) {
        AttributePtr attribute(DteNewAttributeRecord());
        if (!attribute) {
            return kNoAttributeListMemory;
        }
        if (pauseMs != 0) {
            platform::pause(pauseMs);
        }
        BifAttribute bif;
        if (BifReadAttribute(image, BifElementOffset(bifGroup.attributeTable, i, kBifAttributeSize), bif) !=
            BifStatus::Ok) {
            return kInvalidBif;
        }
        const DteStatus loaded = loadAttribute(image, bif, *group, *attribute);
        if (loaded != kDteSuccess) {
            return loaded;
        }
        // Facts found on the attribute pass up to the group here. The two key facts travel the
        // other way in the next lines, from the group down to the attribute.
        DteInheritCommandFlags(group->flags, attribute->flags);
        attribute->flags.words[dte_fact::kGroupHasKey] = group->flags.words[dte_fact::kGroupHasKey];
        attribute->flags.words[dte_fact::kGroupHasKeys] = group->flags.words[dte_fact::kGroupHasKeys];
        // With three attributes, the first two get this fact and the last does not. The group is
        // set directly because its inheritance from this attribute has already run.
        if (i + 1 < bifGroup.attributeCount) {
            setFact(attribute->flags, dte_fact::kAttributeFollows);
            setFact(group->flags, dte_fact::kAttributeFollows);
        }
        // The list stores the raw pointer, so the smart pointer lets go only after the append
        // succeeds. Releasing earlier would leak the record on failure.
        const DteStatus appended = DteHandleAppend(group->attributes, attribute->id, attribute.get());
        if (appended != kDteSuccess) {
            return appended;
        }
        attribute.release();
    }
    return kDteSuccess;
}

DteStatus DteLoadGroupsFromBif(const BifImage& image, const BifRoot& root, DteComponentRecord* component)
{
    if (component->groups == 0) {
        component->groups = DteCreateHandle(dte_handle_type::kGroupList);
        if (component->groups == 0) {
            return kNoGroupListMemory;
        }
    }
    for (std::uint32_t i = 0; i < root.groupCount; ++i) {
        GroupPtr group(DteNewGroupRecord());
        if (!group) {
            return kNoGroupListMemory;
        }
        BifGroup bif;
        if (BifReadGroup(image, BifElementOffset(root.groupTable, i, kBifGroupSize), bif) != BifStatus::Ok) {
            return kInvalidBif;
        }
        DteStatus status = kDteSuccess;
        group->id = bif.id;
        if (bif.name == 0) {
            return kNoGroupName;
        }
        if (bif.className == 0) {
            return kNoClassString;
        }
        if (!readString(image, bif.name, group->name, status) ||
            !readString(image, bif.className, group->className, status) ||
            !readString(image, bif.description, group->description, status) ||
            !readString(image, bif.pragma, group->pragma, status)) {
            return status;
        }
        if (group->description != nullptr) {
            setFact(group->flags, dte_fact::kGroupDescription);
        }
        if (group->pragma != nullptr) {
            setFact(group->flags, dte_fact::kGroupPragma);
        }
        group->attributeCount = bif.attributeCount;
        if (group->attributeCount == 0) {
            return kNoAttributesInGroup;
        }
        // Must be known before the attributes are loaded, as they create their row values from it.
        // A return of 0 comes with a failure status, so the status is what gets tested.
        group->rowCount = countRows(image, bif, status);
        if (status != kDteSuccess) {
            return status;
        }
        if (group->rowCount > 1) {
            setFact(group->flags, dte_fact::kGroupHasRows);
        }
        // The order matters: attributes copy the key facts that loadKeys sets, and loadCells needs
        // both the attribute records and their row values. The first failure ends the chain with
        // its status.
        if ((status = loadKeys(image, bif, *group)) != kDteSuccess ||
            (status = DteLoadAttributesFromBif(image, bif, group.get(), component)) != kDteSuccess ||
            (status = loadCells(image, bif, *group)) != kDteSuccess) {
            return status;
        }
        // Done after the attributes are loaded, so facts they passed to the group reach the
        // component as well.
        DteInheritCommandFlags(component->flags, group->flags);
        if (i + 1 < root.groupCount) {
            setFact(group->flags, dte_fact::kGroupFollows);
            setFact(component->flags, dte_fact::kGroupFollows);
        }
        const DteStatus appended = DteHandleAppend(component->groups, group->id, group.get());
        if (appended != kDteSuccess) {
            return appended;
        }
        group.release();
    }
    return kDteSuccess;
}

// Fills a record that the caller owns. On failure it is left partly filled for the caller to
// delete. The installer closes the image while the record lives on, so nothing stored in the
// record may point into the image.
DteStatus DteLoadComponentFromBif(const BifImage& image, const char* path, DteComponentRecord* record)
{
    if (record == nullptr) {
        return kNullComponent;
    }
    BifRoot root;
    if (BifReadRoot(image, root) != BifStatus::Ok) {
        return kInvalidBif;
    }
    if (root.name == 0) {
        return kNoComponentName;
    }
    DteStatus status = kDteSuccess;
    if (!readString(image, root.name, record->name, status) ||
        !readString(image, root.description, record->description, status) ||
        !readString(image, root.pragma, record->pragma, status)) {
        return status;
    }
    // A null or empty path is accepted and leaves sourcePath as it was.
    if (path != nullptr && *path != '\0') {
        record->sourcePath = strdup(path);
        if (record->sourcePath == nullptr) {
            return kInstallNoMemory;
        }
    }
    if (record->description != nullptr) {
        setFact(record->flags, dte_fact::kComponentDescription);
    }
    if (record->pragma != nullptr) {
        setFact(record->flags, dte_fact::kComponentPragma);
    }
    if ((status = loadPaths(image, root, *record)) != kDteSuccess) {
        return status;
    }
    // Taken from the root before any group is read, so after a failed load it can exceed the
    // number of groups in the list.
    record->groupCount = root.groupCount;
    return DteLoadGroupsFromBif(image, root, record);
}
