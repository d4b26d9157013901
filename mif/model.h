// The in-memory component model that the block parsers build and the BIF writer reads.
//
// One model per compile run, held as module state (the compiler runs one compile at a time).
// Descriptions, pragmas and enumeration value names are kept as text positions in the token
// file. The texts of descriptions and pragmas are also copied into the model while the parser
// stands on them (their token page is then at hand), so that the BIF writer need not read the
// token file's pages a second time.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "mif/bif.h"
#include "platform/local_time.h"
#include "model_index.h"
#include "model_store.h"
#include "table_cells.h"

// The 28-byte date value: 25 characters, two zero bytes, then 1 when the default was filled in.
struct MifDateValue {
    std::array<std::uint8_t, kBifDateSize> bytes{};
    bool operator==(const MifDateValue&) const = default;
};

// A value in one of its four forms: u32, 64-bit, counted text (also an instrumented path name),
// date.
using MifValue = std::variant<std::uint32_t, std::uint64_t, std::string, MifDateValue>;

struct MifGroup;

struct MifEnumValue {
    std::int32_t value = 0;
    std::uint32_t name = 0;  // text position of the name literal
    std::string text;        // the name itself, for lookups by name and for the BIF
};

struct MifEnum {
    std::optional<std::string> name;  // none for an inline enumeration
    MifGroup* owner = nullptr;        // inline: the group and attribute whose Type holds it
    std::uint32_t attributeId = 0;
    std::vector<MifEnumValue> values;
};

struct MifAttribute {
    MifGroup* owner = nullptr;
    std::uint32_t id = 0;
    std::string name;
    std::uint32_t description = 0;  // text positions, 0 when not given
    std::uint32_t pragma = 0;
    std::uint32_t access = 0;  // kMifAccess* flags, 0 while not given
    std::int32_t storage = -1;  // 1 Common, 0 Specific, -1 not given
    std::uint32_t type = 0;
    std::uint32_t size = 0;  // 0xFFFFFFFF: instrumented string without a size
    MifEnum* enumeration = nullptr;
    std::optional<MifValue> value;
    std::uint32_t instrumented = 0;
    // Inline enumerations read in this attribute's Type statements; they go with it.
    std::vector<std::unique_ptr<MifEnum>> inlineEnums;

    bool marked() const { return (access & (kMifAccessUnsupported | kMifAccessUnknown)) != 0; }
};

// A group's attributes by id, ascending: a sorted array of pointers into the model's attribute
// store. Attributes mostly come in ascending id order, so adding one is usually an append.
class MifAttributeMap {
public:
    using Entry = std::pair<std::uint32_t, MifAttribute*>;
    using const_iterator = std::vector<Entry>::const_iterator;

    const_iterator begin() const { return entries_.begin(); }
    const_iterator end() const { return entries_.end(); }
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    const_iterator find(std::uint32_t id) const;
    std::size_t count(std::uint32_t id) const { return find(id) != end() ? 1 : 0; }
    MifAttribute* at(std::uint32_t id) const;  // throws std::out_of_range when absent
    // Adds the attribute under its id, or puts it in the place of the one with that id.
    void put(std::uint32_t id, MifAttribute* attribute);
    void erase(const_iterator it) { entries_.erase(it); }

private:
    static constexpr std::size_t kFirstCapacity = 8;

    std::vector<Entry> entries_;
};

struct MifPathEnvironment {
    std::uint32_t id = 0;    // 1..6 once given, 0 while not given
    std::uint32_t kind = 0;  // 1 file name, 2 direct interface
    std::optional<std::string> value;
};

struct MifPath {
    std::string name;
    std::array<MifPathEnvironment, kMifEnvironmentCount> environments{};
    std::uint32_t environmentCount() const;
};

struct MifGroup {
    std::string name;
    std::string className;
    std::uint32_t description = 0;
    std::uint32_t pragma = 0;
    std::vector<std::uint32_t> keys;  // ascending
    std::uint32_t id = 0;             // 0: a template that no table has taken
    MifGroup* templ = nullptr;        // a table's template (itself when taken over)
    MifAttributeMap attributes;  // by id

    // The group whose attributes and keys this group shows: its template, else itself.
    const MifGroup& columns() const { return templ != nullptr ? *templ : *this; }
    bool hasKey(std::uint32_t attributeId) const;
};

struct MifTable {
    std::uint32_t id = 0;
    MifTableCells cells;
    std::string bytes;  // the texts and dates of the cells, one after the other

    // The cell value of a text or a date, its bytes appended to the table's.
    MifCellValue addText(std::string_view text) {
        std::size_t offset = bytes.size();
        bytes.append(text);
        return MifCellValue::inBytes(MifCellValue::Kind::Text, offset, text.size());
    }
    MifCellValue addDate(const MifDateValue& date);
    MifCellValue addValue(const MifValue& value);  // any of the four forms
    // The bytes of a Text or Date value.
    std::string_view bytesOf(const MifCellValue& value) const {
        return std::string_view(bytes).substr(value.offset(), value.size());
    }
};

struct MifComponent {
    std::string name;
    std::uint32_t description = 0;
    std::uint32_t pragma = 0;
};

// Reads the text of a literal back from its text position; none when there is none.
using MifTextSource = std::function<std::optional<std::string>(std::uint32_t position)>;

class MifModel {
public:
    MifComponent component;
    // The cell count of the table read last and the room its cells took
    // (MifTableCells::storageSize); the next table reserves as much, as the tables of one
    // component tend to be alike in size.
    std::size_t lastTableCells = 0;
    std::size_t lastTableStorage = 0;

    // Paths, in order of first appearance.
    const std::vector<MifPath*>& paths() const { return paths_; }
    MifPath* findPath(const std::string& name) const;
    MifPath& appendPath(std::string name);
    void dropPath(const MifPath* path);

    // Groups, in creation order.
    const std::vector<MifGroup*>& groups() const { return groups_; }
    MifGroup& appendGroup(std::string name, std::string className, std::uint32_t id);
    MifGroup& copyTemplateGroup(std::uint32_t id, const MifGroup& templ);
    void dropGroup(const MifGroup* group);
    void setGroupId(MifGroup& group, std::uint32_t id);
    MifGroup* findGroup(std::uint32_t id) const;  // none for 0
    MifGroup* findGroupByClass(const std::string& className) const;  // first in list order
    std::size_t countGroupsWithClass(const std::string& className) const;
    std::size_t countGroups() const { return byId_.size(); }  // ids other than 0
    std::size_t countTemplates() const { return groups_.size() - byId_.size(); }
    std::vector<const MifGroup*> groupsInIdOrder() const;  // ids other than 0, ascending

    // Attributes of a group.
    MifAttribute& appendAttribute(MifGroup& group, std::uint32_t id, std::string name);
    void dropAttribute(MifAttribute* attribute);

    // Enumerations at component level, in text order.
    MifEnum* findEnum(const std::string& name) const;
    MifEnum& appendEnum(std::optional<std::string> name);
    void dropEnum(const MifEnum* enumeration);
    const std::vector<MifEnum*>& enums() const { return enums_; }

    // Tables, in text order.
    const std::vector<MifTable*>& tables() const { return tables_; }
    MifTable& appendTable(std::uint32_t id);
    void dropTable(const MifTable* table);
    MifTable* findTable(std::uint32_t id) const;

    // The texts of description and pragma statements, by text position.
    void keepText(std::uint32_t position, std::string_view text);
    std::optional<std::string_view> keptText(std::uint32_t position) const;  // none when not kept

    void clear();

private:
    // The groups of one class string: the first in list order, and how many there are.
    struct ClassEntry {
        MifGroup* first = nullptr;
        std::size_t count = 0;
    };
    // Kept texts, one after the other, and each one's place among them by text position.
    struct KeptPlace {
        std::size_t offset = 0;
        std::size_t size = 0;
    };

    // The lists hold the objects of the stores; a dropped object leaves its list but stays in
    // its store until the model is cleared.
    std::vector<MifPath*> paths_;
    std::unordered_map<std::string, MifPath*> pathsByName_;
    std::vector<MifGroup*> groups_;
    MifIdIndex<MifGroup*> byId_;
    MifNameIndex<ClassEntry> byClass_;
    std::vector<MifEnum*> enums_;
    MifNameIndex<MifEnum*> enumsByName_;  // none for a name whose enumeration was dropped
    std::vector<MifTable*> tables_;
    MifIdIndex<MifTable*> tablesById_;
    std::string keptBytes_;
    MifIdIndex<KeptPlace> keptTexts_;
    MifStableStore<MifPath, 16> pathStore_;
    MifStableStore<MifGroup> groupStore_;
    MifStableStore<MifEnum> enumStore_;
    MifStableStore<MifTable> tableStore_;
    MifStableStore<MifAttribute> attributeStore_;

    void dropFromClass(std::vector<MifGroup*>::const_iterator it);
};

// The model of the current compile run.
MifModel& MifCurrentModel();
// Clears and frees every list of the model (at the start and the end of each run).
void MifResetModel();

// DMI dates.
bool MifIsValidDate(std::string_view text);
inline constexpr char kMifZeroDate[] = "00000000000000.000000+000";
// Local time as the date clock gives it, with the offset from UTC in force (the shared rule of
// platform/local_time.h).
using MifLocalTime = platform::LocalTime;
using MifDateClock = std::function<MifLocalTime()>;
// Replaces the clock (none restores the system's local time).
void MifSetDateClock(MifDateClock clock);
// The current date as 25 characters.
std::string MifCurrentDate();
// The 28-byte form of a 25-character date text.
MifDateValue MifMakeDate(std::string_view text, bool defaulted);
