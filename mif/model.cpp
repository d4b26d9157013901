// The component model's lists and the indexes that keep its queries fast.
#include "model.h"

#include <algorithm>
#include <stdexcept>

std::uint32_t MifPath::environmentCount() const {
    return static_cast<std::uint32_t>(std::count_if(
        environments.begin(), environments.end(), [](const auto& e) { return e.id != 0; }));
}

bool MifGroup::hasKey(std::uint32_t attributeId) const {
    return std::binary_search(keys.begin(), keys.end(), attributeId);
}

MifPath* MifModel::findPath(const std::string& name) const {
    auto it = pathsByName_.find(name);
    return it == pathsByName_.end() ? nullptr : it->second;
}

MifPath& MifModel::appendPath(std::string name) {
    auto path = std::make_unique<MifPath>();
    path->name = std::move(name);
    MifPath& result = *path;
    pathsByName_.emplace(result.name, &result);
    paths_.push_back(std::move(path));
    return result;
}

void MifModel::dropPath(const MifPath* path) {
    auto it = std::find_if(paths_.begin(), paths_.end(),
                           [path](const auto& p) { return p.get() == path; });
    if (it == paths_.end()) return;
    pathsByName_.erase((*it)->name);
    paths_.erase(it);
}

MifGroup& MifModel::appendGroup(std::string name, std::string className, std::uint32_t id) {
    auto group = std::make_unique<MifGroup>();
    group->name = std::move(name);
    group->className = std::move(className);
    group->id = id;
    MifGroup& result = *group;
    groups_.push_back(std::move(group));
    if (id != 0) byId_[id] = &result;
    byClass_[result.className].push_back(&result);
    return result;
}

MifGroup& MifModel::copyTemplateGroup(std::uint32_t id, const MifGroup& templ) {
    MifGroup& copy = appendGroup(templ.name, templ.className, id);
    copy.description = templ.description;
    copy.pragma = templ.pragma;
    copy.keys = templ.keys;
    return copy;
}

void MifModel::dropGroup(const MifGroup* group) {
    auto it = std::find_if(groups_.begin(), groups_.end(),
                           [group](const auto& g) { return g.get() == group; });
    if (it == groups_.end()) return;
    MifGroup& g = **it;
    if (g.id != 0) {
        auto byId = byId_.find(g.id);
        if (byId != byId_.end() && byId->second == &g) byId_.erase(byId);
    }
    auto& sameClass = byClass_[g.className];
    std::erase(sameClass, &g);
    if (sameClass.empty()) byClass_.erase(g.className);
    // No group may keep pointing at the one that goes.
    for (auto& other : groups_)
        if (other->templ == &g) other->templ = nullptr;
    groups_.erase(it);
}

void MifModel::setGroupId(MifGroup& group, std::uint32_t id) {
    if (group.id != 0) {
        auto it = byId_.find(group.id);
        if (it != byId_.end() && it->second == &group) byId_.erase(it);
    }
    group.id = id;
    if (id != 0) byId_[id] = &group;
}

MifGroup* MifModel::findGroup(std::uint32_t id) const {
    if (id == 0) return nullptr;
    auto it = byId_.find(id);
    return it == byId_.end() ? nullptr : it->second;
}

std::vector<const MifGroup*> MifModel::groupsInIdOrder() const {
    std::vector<const MifGroup*> groups;
    groups.reserve(byId_.size());
    for (const auto& [id, group] : byId_) groups.push_back(group);
    std::sort(groups.begin(), groups.end(),
              [](const MifGroup* a, const MifGroup* b) { return a->id < b->id; });
    return groups;
}

MifGroup* MifModel::findGroupByClass(const std::string& className) const {
    auto it = byClass_.find(className);
    return it == byClass_.end() || it->second.empty() ? nullptr : it->second.front();
}

std::size_t MifModel::countGroupsWithClass(const std::string& className) const {
    auto it = byClass_.find(className);
    return it == byClass_.end() ? 0 : it->second.size();
}

MifAttributeMap::const_iterator MifAttributeMap::find(std::uint32_t id) const {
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

void MifAttributeMap::put(std::uint32_t id, MifAttribute* attribute) {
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
    MifAttribute& attribute = attributeStore_.emplace_back();
    attribute.owner = &group;
    attribute.id = id;
    attribute.name = std::move(name);
    group.attributes.put(id, &attribute);
    return attribute;
}

void MifModel::dropAttribute(MifAttribute* attribute) {
    if (attribute == nullptr || attribute->owner == nullptr) return;
    auto& attributes = attribute->owner->attributes;
    auto it = attributes.find(attribute->id);
    if (it != attributes.end() && it->second == attribute) attributes.erase(it);
}

MifEnum* MifModel::findEnum(const std::string& name) const {
    auto it = enumsByName_.find(name);
    return it == enumsByName_.end() ? nullptr : it->second;
}

MifEnum& MifModel::appendEnum(std::optional<std::string> name) {
    auto enumeration = std::make_unique<MifEnum>();
    enumeration->name = std::move(name);
    MifEnum& result = *enumeration;
    if (result.name) enumsByName_.emplace(*result.name, &result);
    enums_.push_back(std::move(enumeration));
    return result;
}

void MifModel::dropEnum(const MifEnum* enumeration) {
    auto it = std::find_if(enums_.begin(), enums_.end(),
                           [enumeration](const auto& e) { return e.get() == enumeration; });
    if (it == enums_.end()) return;
    if ((*it)->name) {
        auto byName = enumsByName_.find(*(*it)->name);
        if (byName != enumsByName_.end() && byName->second == enumeration)
            enumsByName_.erase(byName);
    }
    enums_.erase(it);
}

MifCellValue MifTable::addText(std::string_view text) {
    std::size_t offset = bytes.size();
    bytes.append(text);
    return MifCellValue::inBytes(MifCellValue::Kind::Text, offset, text.size());
}

MifCellValue MifTable::addDate(const MifDateValue& date) {
    std::size_t offset = bytes.size();
    bytes.append(reinterpret_cast<const char*>(date.bytes.data()), date.bytes.size());
    return MifCellValue::inBytes(MifCellValue::Kind::Date, offset, date.bytes.size());
}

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
    auto table = std::make_unique<MifTable>();
    table->id = id;
    MifTable& result = *table;
    tablesById_.emplace(id, &result);
    tables_.push_back(std::move(table));
    return result;
}

void MifModel::dropTable(const MifTable* table) {
    auto it = std::find_if(tables_.begin(), tables_.end(),
                           [table](const auto& t) { return t.get() == table; });
    if (it == tables_.end()) return;
    auto byId = tablesById_.find((*it)->id);
    if (byId != tablesById_.end() && byId->second == table) tablesById_.erase(byId);
    tables_.erase(it);
}

MifTable* MifModel::findTable(std::uint32_t id) const {
    auto it = tablesById_.find(id);
    return it == tablesById_.end() ? nullptr : it->second;
}

void MifModel::keepText(std::uint32_t position, std::string_view text) {
    auto [it, added] = keptTexts_.try_emplace(position, KeptPlace{keptBytes_.size(), text.size()});
    if (added) keptBytes_.append(text);
}

std::optional<std::string_view> MifModel::keptText(std::uint32_t position) const {
    auto it = keptTexts_.find(position);
    if (it == keptTexts_.end()) return std::nullopt;
    return std::string_view(keptBytes_).substr(it->second.offset, it->second.size);
}

void MifModel::clear() { *this = MifModel(); }

MifModel& MifCurrentModel() {
    static MifModel model;
    return model;
}

void MifResetModel() { MifCurrentModel().clear(); }
