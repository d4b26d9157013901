// The component model's lists and the indexes that keep its queries fast.
#include "model.h"

#include <algorithm>
#include <stdexcept>

std::uint32_t MifPath::environmentCount() const {
    return static_cast<std::uint32_t>(std::count_if(
        environments.begin(), environments.end(), [](const auto& e) { return e.id != 0; }));
}

// The binary search relies on keys being ascending; a key stored out of order could be missed.
bool MifGroup::hasKey(std::uint32_t attributeId) const {
    return std::binary_search(keys.begin(), keys.end(), attributeId);
}

MifPath* MifModel::findPath(const std::string& name) const {
    auto it = pathsByName_.find(name);
    return it == pathsByName_.end() ? nullptr : it->second;
}

// The index and the list hold pointers to the stored object, so it must not move in memory once
// appended.
MifPath& MifModel::appendPath(std::string name) {
    MifPath& result = pathStore_.emplaceBack();
    result.name = std::move(name);
    // Uses result.name because the parameter has been moved from. emplace leaves an existing entry
    // alone, so the first path of a name stays the one findPath returns.
    pathsByName_.emplace(result.name, &result);
    paths_.push_back(&result);
    return result;
}

// Matches by address, and a path that is not in the list is ignored. The name entry goes first,
// while the iterator still leads to the path.
void MifModel::dropPath(const MifPath* path) {
    auto it = std::find(paths_.begin(), paths_.end(), path);
    if (it == paths_.end()) return;
    pathsByName_.erase((*it)->name);
    paths_.erase(it);
}

MifGroup& MifModel::appendGroup(std::string name, std::string className, std::uint32_t id) {
    MifGroup& result = groupStore_.emplaceBack();
    result.name = std::move(name);
    result.className = std::move(className);
    result.id = id;
    groups_.push_back(&result);
    // Id 0 marks a template and stays out of the index; countGroups and countTemplates depend on
    // that.
    if (id != 0) byId_.put(id, &result);
    ClassEntry& sameClass = byClass_[result.className];
    // Only the group that raises the count from 0 becomes the first of its class. This also holds
    // when earlier groups of the class have all been dropped, since the entry then remains with
    // count 0.
    if (sameClass.count++ == 0) sameClass.first = &result;
    return result;
}

// The template's attributes are not copied and templ is not set: until the caller sets templ,
// columns() returns the copy itself, with no attributes.
MifGroup& MifModel::copyTemplateGroup(std::uint32_t id, const MifGroup& templ) {
    MifGroup& copy = appendGroup(templ.name, templ.className, id);
    copy.description = templ.description;
    copy.pragma = templ.pragma;
    copy.keys = templ.keys;
    return copy;
}

void MifModel::dropGroup(const MifGroup* group) {
    auto it = std::find(groups_.begin(), groups_.end(), group);
    if (it == groups_.end()) return;
    MifGroup& g = **it;
    if (g.id != 0) byId_.eraseIfHolds(g.id, &g);
    // Has to run before the group leaves groups_, because it searches onward from this position
    // for a successor.
    dropFromClass(it);
    // No group may keep pointing at the one that goes.
    for (auto& other : groups_)
        if (other->templ == &g) other->templ = nullptr;
    groups_.erase(it);
}

// Takes the group at it out of its class's entry; the next group of the class in list order
// becomes the class's first when the group was.
void MifModel::dropFromClass(std::vector<MifGroup*>::const_iterator it) {
    const MifGroup& g = **it;
    ClassEntry* sameClass = byClass_.find(g.className);
    if (sameClass == nullptr || sameClass->count == 0) return;
    // With classes X, Y, X in the list, dropping the first group lowers X's count from 2 to 1 and
    // makes the third group X's first. Dropping the third instead only lowers the count.
    --sameClass->count;
    if (sameClass->first != &g) return;
    // Searching from the next position is enough: the group that goes was the earliest of its
    // class, so none can stand before it.
    auto next = std::find_if(std::next(it), groups_.cend(),
                             [&g](const auto& other) { return other->className == g.className; });
    sameClass->first = next == groups_.cend() ? nullptr : *next;
}

void MifModel::setGroupId(MifGroup& group, std::uint32_t id) {
    // The old index entry is looked up by the old id, so it must go before the id is overwritten.
    // A new id of 0 leaves the group out of the index, as a template.
    if (group.id != 0) byId_.eraseIfHolds(group.id, &group);
    group.id = id;
    if (id != 0) byId_.put(id, &group);
}

MifGroup* MifModel::findGroup(std::uint32_t id) const {
    if (id == 0) return nullptr;
    MifGroup* const* group = byId_.find(id);
    return group == nullptr ? nullptr : *group;
}

std::vector<const MifGroup*> MifModel::groupsInIdOrder() const {
    std::vector<const MifGroup*> groups;
    groups.reserve(byId_.size());
    byId_.forEach([&groups](std::uint32_t, const MifGroup* group) { groups.push_back(group); });
    // The order in which the index is walked is not relied on; the sort alone gives the ascending
    // ids.
    std::sort(groups.begin(), groups.end(),
              [](const MifGroup* a, const MifGroup* b) { return a->id < b->id; });
    return groups;
}

MifGroup* MifModel::findGroupByClass(const std::string& className) const {
    const ClassEntry* sameClass = byClass_.find(className);
    // An entry outlives its last group with first set to null, so a class that has been emptied
    // gives the same result as an unknown one.
    return sameClass == nullptr ? nullptr : sameClass->first;
}

std::size_t MifModel::countGroupsWithClass(const std::string& className) const {
    const ClassEntry* sameClass = byClass_.find(className);
    return sameClass == nullptr ? 0 : sameClass->count;
}

MifAttributeMap::const_iterator MifAttributeMap::find(std::uint32_t id) const {
    // Settles the usual question about an id above all present ones without a search. With ids 1,
    // 2, 5, looking for 7 ends here, while 3 goes on to the search, lands on 5 and is reported
    // absent.
    if (entries_.empty() || entries_.back().first < id) return entries_.end();
    auto it = std::lower_bound(entries_.begin(), entries_.end(), id,
                               [](const Entry& e, std::uint32_t key) { return e.first < key; });
    return it != entries_.end() && it->first == id ? it : entries_.end();
}

MifAttribute* MifAttributeMap::at(std::uint32_t id) const {
    auto it = find(id);
    if (it == end()) throw std::out_of_range("no attribute with this id");
    return it->second;
}

// Keeps the array sorted without duplicates, which find relies on. With ids 1, 2, 5, adding 7
// appends, adding 3 inserts before 5, and adding 5 replaces the pointer held there. Iterators
// obtained earlier may become invalid.
void MifAttributeMap::put(std::uint32_t id, MifAttribute* attribute) {
    // Room for a group's first few attributes at once.
    if (entries_.capacity() == 0) entries_.reserve(kFirstCapacity);
    if (entries_.empty() || entries_.back().first < id) {
        entries_.emplace_back(id, attribute);
        return;
    }
    auto it = std::lower_bound(entries_.begin(), entries_.end(), id,
                               [](const Entry& e, std::uint32_t key) { return e.first < key; });
    if (it != entries_.end() && it->first == id)
        it->second = attribute;
    else
        entries_.emplace(it, id, attribute);
}

MifAttribute& MifModel::appendAttribute(MifGroup& group, std::uint32_t id, std::string name) {
    MifAttribute& attribute = attributeStore_.emplaceBack();
    attribute.owner = &group;
    attribute.id = id;
    attribute.name = std::move(name);
    // With an id the group already has, the new attribute takes the place of the old one, which
    // stays in the store and still names this group as its owner.
    group.attributes.put(id, &attribute);
    return attribute;
}

void MifModel::dropAttribute(MifAttribute* attribute) {
    if (attribute == nullptr || attribute->owner == nullptr) return;
    auto& attributes = attribute->owner->attributes;
    auto it = attributes.find(attribute->id);
    // The pointer is compared as well as the id, so dropping an attribute that has been replaced
    // does not remove its replacement. Dropping the same attribute twice is harmless for the same
    // reason.
    if (it != attributes.end() && it->second == attribute) attributes.erase(it);
}

MifEnum* MifModel::findEnum(const std::string& name) const {
    MifEnum* const* enumeration = enumsByName_.find(name);
    return enumeration == nullptr ? nullptr : *enumeration;
}

MifEnum& MifModel::appendEnum(std::optional<std::string> name) {
    MifEnum& result = enumStore_.emplaceBack();
    result.name = std::move(name);
    // The enumerations of one component tend to be alike: room for as many values as the last.
    if (!enums_.empty()) result.values.reserve(enums_.back()->values.size());
    if (result.name) {
        MifEnum*& byName = enumsByName_[*result.name];
        // The first enumeration of a name keeps the slot. A slot emptied by dropEnum is null and
        // is taken by the next one appended under that name.
        if (byName == nullptr) byName = &result;
    }
    // Comes after the reservation above, which needs back() to be the previous enumeration.
    enums_.push_back(&result);
    return result;
}

void MifModel::dropEnum(const MifEnum* enumeration) {
    auto it = std::find(enums_.begin(), enums_.end(), enumeration);
    if (it == enums_.end()) return;
    if ((*it)->name) {
        MifEnum** byName = enumsByName_.find(*(*it)->name);
        // Clears the slot only if it holds this enumeration, so dropping a later one of the same
        // name leaves the first findable.
        if (byName != nullptr && *byName == enumeration) *byName = nullptr;
    }
    enums_.erase(it);
}

MifCellValue MifTable::addDate(const MifDateValue& date) {
    // The offset is taken before the append, so it marks where the date starts: with 10 bytes
    // present, the date gets offset 10. An offset stays right when the string reallocates, where a
    // pointer would not.
    std::size_t offset = bytes.size();
    bytes.append(reinterpret_cast<const char*>(date.bytes.data()), date.bytes.size());
    return MifCellValue::inBytes(MifCellValue::Kind::Date, offset, date.bytes.size());
}

// Numbers become cell values through the implicit constructors and leave the table's bytes
// untouched; texts and dates are appended to them. Each call appends again, even for an equal
// text.
MifCellValue MifTable::addValue(const MifValue& value) {
    struct Visitor {
        MifTable& table;
        MifCellValue operator()(std::uint32_t v) const { return v; }
        MifCellValue operator()(std::uint64_t v) const { return v; }
        MifCellValue operator()(const std::string& v) const { return table.addText(v); }
        MifCellValue operator()(const MifDateValue& v) const { return table.addDate(v); }
    };
    return std::visit(Visitor{*this}, value);
}

MifTable& MifModel::appendTable(std::uint32_t id) {
    MifTable& result = tableStore_.emplaceBack();
    result.id = id;
    // The tables of one component tend to be alike: room for as many bytes as the last one's.
    if (!tables_.empty()) result.bytes.reserve(tables_.back()->bytes.size());
    tablesById_.tryEmplace(id, &result);
    tables_.push_back(&result);
    return result;
}

void MifModel::dropTable(const MifTable* table) {
    auto it = std::find(tables_.begin(), tables_.end(), table);
    if (it == tables_.end()) return;
    tablesById_.eraseIfHolds((*it)->id, *it);
    tables_.erase(it);
}

MifTable* MifModel::findTable(std::uint32_t id) const {
    MifTable* const* table = tablesById_.find(id);
    return table == nullptr ? nullptr : *table;
}

// The first text kept for a position stays; a repeated call adds no bytes. An empty text is
// recorded with size 0, so keptText returns an empty view for it and not none.
void MifModel::keepText(std::uint32_t position, std::string_view text) {
    bool added = keptTexts_.tryEmplace(position, KeptPlace{keptBytes_.size(), text.size()}).second;
    if (added) keptBytes_.append(text);
}

std::optional<std::string_view> MifModel::keptText(std::uint32_t position) const {
    const KeptPlace* place = keptTexts_.find(position);
    if (place == nullptr) return std::nullopt;
    // The view points into keptBytes_, so a later keepText or clear can invalidate it; copy the
    // text to hold it longer.
    return std::string_view(keptBytes_).substr(place->offset, place->size);
}

// Assigning a fresh model also resets component and lastTableCells. Pointers and references to the
// old groups, attributes, enumerations, paths and tables are dead afterwards, while a reference to
// the model itself stays good.
void MifModel::clear() { *this = MifModel(); }

MifModel& MifCurrentModel() {
    // Built on first use, so code that runs during static initialization can call this too.
    static MifModel model;
    return model;
}

void MifResetModel() { MifCurrentModel().clear(); }
