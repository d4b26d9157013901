// The TEL detail view's texts of one record.
#include "workbench/tel_detail_texts.h"

#include <cstdio>
#include <cstring>

#include "engine/dte.h"
#include "engine/dte_connection.h"
#include "engine/dte_key_values.h"
#include "engine/dte_queries.h"
#include "resources/string_table.h"
#include "workbench/shell_globals.h"
#include "workbench/wizard_source.h"
#include "workbench/wizard_table.h"

namespace workbench {
namespace {

using namespace dmi_cmd;

std::string str(unsigned id) { return std::string(resources::loadString(id)); }

// The 32-bit original printed ids with %ld: a u32 shows as a signed 32-bit value.
long asLong(std::uint32_t v) { return static_cast<long>(static_cast<std::int32_t>(v)); }

std::string commandName(DteCommandCode code) {
    const DteCommandTableEntry* table = DteCommandTable();
    for (int i = 0; i < kDteCommandTableSlots; ++i) {
        if (table[i].code == code && code != 0) return table[i].name ? table[i].name : "";
    }
    return {};
}

std::string modeText(std::uint32_t mode) { return str(mode == 0 ? 24588 : mode == 1 ? 24589 : 24590); }
std::string setModeText(std::uint32_t mode) { return str(mode == 0 ? 24650 : mode == 1 ? 24651 : 24652); }

const void* valuePointer(const DmiDataUnion& u) {
    switch (u.type) {
        case 7:
        case 8: return u.value.str;
        case 11: return u.value.date;
        default: return &u.value;
    }
}

std::string dmiText(const DmiString* s) {
    if (!s || !s->body) return {};
    std::string t(s->body, s->size);
    const std::size_t nul = t.find('\0');
    if (nul != std::string::npos) t.resize(nul);
    return t;
}

std::string textOf(const char* s) { return s ? std::string(s) : std::string(); }

DteRequestBlock blockOf(DteConnection* c, DmiId component, DmiId group, DmiId attribute) {
    DteRequestBlock b;
    b.connection = c;
    b.componentId = component;
    b.groupId = group;
    b.attributeId = attribute;
    return b;
}

const DteGroupInfo* findGroup(DteConnection* c, DmiId component, DmiId group) {
    DteRequestBlock b = blockOf(c, component, group, 0);
    return c ? DteDbFindGroup(&b) : nullptr;
}

class EngineDetailLookups final : public TelDetailLookups {
public:
    DteConnection* connection(const DteTelCommand& r) override {
        DteConnection* c = r.connectionId != 0 ? DteConnectionById(r.connectionId) : nullptr;
        return c ? c : DteConnectionByNumber(r.connectionNumber);
    }
    std::string target(DteConnection* c) override { return c ? DteGetConnectionTarget(c) : std::string(); }
    std::optional<std::string> componentName(DteConnection* c, DmiId component) override {
        DteRequestBlock b = blockOf(c, component, 0, 0);
        const DteComponentInfo* i = c ? DteDbFindComponent(&b) : nullptr;
        return i ? std::optional<std::string>(textOf(i->name)) : std::nullopt;
    }
    std::optional<std::string> groupName(DteConnection* c, DmiId component, DmiId group) override {
        const DteGroupInfo* i = findGroup(c, component, group);
        return i ? std::optional<std::string>(textOf(i->name)) : std::nullopt;
    }
    std::optional<std::string> attributeName(DteConnection* c, DmiId component, DmiId group, DmiId attribute) override {
        DteRequestBlock b = blockOf(c, component, group, attribute);
        const DteAttributeInfo* i = c ? DteDbFindAttribute(&b) : nullptr;
        return i ? std::optional<std::string>(textOf(i->name)) : std::nullopt;
    }
    std::optional<std::uint32_t> groupKeyCount(DteConnection* c, DmiId component, DmiId group) override {
        const DteGroupInfo* i = findGroup(c, component, group);
        return i ? std::optional<std::uint32_t>(i->keyCount) : std::nullopt;
    }
    std::vector<std::string> rowKeyTexts(DteConnection* c, DmiId component, DmiId group, std::uint32_t row) override {
        std::vector<std::string> out;
        const DteGroupInfo* g = findGroup(c, component, group);
        if (!g) return out;
        DteRequestBlock b = blockOf(c, component, group, 0);
        std::vector<std::uint32_t> types;
        for (std::uint32_t k = 0; k < g->keyCount; ++k) types.push_back(g->keys[k].type);
        b.row = row;
        void* const* keys = DteGetRowKeyValues(&b);
        if (!keys) return out;
        for (std::size_t k = 0; k < types.size(); ++k) out.push_back(wizardKeyText(types[k], keys[k]));
        return out;
    }
    std::string statusText(std::uint32_t code) override { return DteStatusText(code); }
    std::string errorText(std::uint32_t code) override { return DteErrorText(code); }
};

// The key values of the record, joined; false when they cannot be had (the text then says why).
std::string keyValuesText(const DteTelCommand& r, DteConnection* c, TelDetailLookups& lookups) {
    const DmiId component = r.command == kListComponentsByClass ? r.dbComponentId : r.componentId;
    const std::optional<std::uint32_t> keyCount = lookups.groupKeyCount(c, component, r.groupId);
    if (!keyCount) return str(24793);
    std::string keys;
    if (r.keyList) {
        keys = keyListText(*r.keyList);
    } else {
        const std::vector<std::string> texts = lookups.rowKeyTexts(c, component, r.groupId, r.row);
        for (std::size_t i = 0; i < texts.size(); ++i) keys += (i ? "," : "") + texts[i];
    }
    if (keys.empty()) return str(24792);
    return FormatId(*keyCount, &keys);
}

void attributeLine(const DteTelCommand& r, const DmiAttributeData& entry, TelDetailTexts& t, DteConnection* c,
                   TelDetailLookups& lookups) {
    const std::optional<std::string> name = lookups.attributeName(c, r.componentId, r.groupId, entry.id);
    if (!name) return;
    char head[64];
    std::snprintf(head, sizeof head, "[%ld] ", asLong(entry.id));
    t.attribute = head + *name;
    if (isSetCommand(r.command) || r.command == kAddRow) t.value = FormatValue(entry.data);
}

}  // namespace

std::unique_ptr<TelDetailLookups> makeEngineDetailLookups() { return std::make_unique<EngineDetailLookups>(); }

std::string FormatId(std::uint32_t id, const std::string* name) {
    char buf[48];
    if (SessionSettings.DecimalDisplay == 1) {
        std::snprintf(buf, sizeof buf, name ? "[%ld] " : "%ld", asLong(id));
    } else {
        std::snprintf(buf, sizeof buf, name ? "[0x%lx] " : "0x%lx", static_cast<unsigned long>(id));
    }
    return name ? buf + *name : std::string(buf);
}

std::string FormatValue(const DmiDataUnion& v) {
    char buf[64];
    switch (v.type) {
        case 1:
        case 3:
        case 5:
            std::snprintf(buf, sizeof buf, "%ld", asLong(v.value.counter));
            return buf;
        case 2:
        case 6:
            std::snprintf(buf, sizeof buf, "0x%lX:0x%lX", static_cast<unsigned long>(v.value.counter64 >> 32),
                          static_cast<unsigned long>(v.value.counter64 & 0xFFFFFFFFu));
            return buf;
        case 7:
        case 8: return dmiText(v.value.str);
        case 11: return v.value.date ? std::string(v.value.date->bytes, strnlen(v.value.date->bytes, 25)) : std::string();
        default: return {};
    }
}

std::string keyListText(const DteKeyValueList& keys) {
    std::string out;
    if (!keys.values) return out;
    for (std::uint32_t i = 0; i < keys.values->count; ++i) {
        const DmiDataUnion& u = keys.values->list[i].data;
        if (i) out += ',';
        out += wizardKeyText(u.type, valuePointer(u));
    }
    return out;
}

TelDetailTexts describeTelRecord(const DteTelCommand& r, std::uint32_t index, std::uint32_t count,
                                 TelDetailLookups& lookups) {
    TelDetailTexts t;
    DteConnection* c = lookups.connection(r);
    if (r.componentId != 0) {
        const std::optional<std::string> name = lookups.componentName(c, r.componentId);
        if (!name) {
            t.componentMissing = true;
            return t;
        }
        t.component = FormatId(r.componentId, &*name);
    }
    t.target = lookups.target(c);
    const std::string name = commandName(r.command);
    if (!name.empty() && (isListWithOptions(r.command) || r.command == kGetMultiple)) {
        t.command = name + " (" + modeText(r.requestMode) + ")";
    } else if (!name.empty() && isSetCommand(r.command)) {
        t.command = name + " (" + setModeText(r.setMode) + ")";
    } else {
        t.command = name;
    }
    const std::string unknown = str(24617);
    if (r.groupId != 0 && r.command != kListComponentsByClass) {
        const std::optional<std::string> g = lookups.groupName(c, r.componentId, r.groupId);
        t.group = FormatId(r.groupId, g ? &*g : &unknown);
    }
    if (r.attributeId != 0) {
        const std::optional<std::string> a = lookups.attributeName(c, r.componentId, r.groupId, r.attributeId);
        t.attribute = FormatId(r.attributeId, a ? &*a : &unknown);
    } else if (r.command == kGetMultiple) {
        t.attribute = str(24657);
    }
    if ((r.flags & kDteFlagKeysFromRow) && r.keyCount != 0) t.keys = keyValuesText(r, c, lookups);
    t.maxCount = FormatId(r.maxCount, nullptr);
    t.classOrLanguage = r.classOrLanguage ? r.classOrLanguage : "";
    t.installFile = r.secondText ? r.secondText : "";
    t.iterations = FormatId(r.repeat, nullptr);

    const bool attributeList = isSetCommand(r.command) || r.command == kAddRow || (r.command == kGetMultiple && r.values);
    if (attributeList && r.values) {
        t.listLabel = str(24669);
        bool first = true;
        for (std::uint32_t i = 0; i < r.values->count; ++i) {
            const DmiAttributeData& e = r.values->list[i];
            const std::optional<std::string> a = lookups.attributeName(c, r.componentId, r.groupId, e.id);
            if (!a) continue;
            char line[64];
            std::snprintf(line, sizeof line, "0x%x (%d) : ", e.id, static_cast<int>(e.id));
            t.list.push_back({line + *a, e.id});
            if (first) attributeLine(r, e, t, c, lookups);
            first = false;
        }
    } else if (isFileCommand(r.command) && r.files) {
        t.listLabel = str(24670);
        for (std::uint32_t i = 0; i < r.files->count; ++i) {
            const DmiFileDataInfo& f = r.files->list[i];
            t.list.push_back({std::to_string(i + 1) + " : " + fileDataTypeText(f.fileType), f.fileType});
        }
        if (r.files->count > 0) t.installFile = dmiText(r.files->list[0].fileData);
    }

    if (r.flags & kDteFlagIntendedError) {
        std::string text = lookups.statusText(r.userIntendedError);
        if (text == "Unknown Error") text = lookups.errorText(r.userIntendedError);
        char head[32];
        std::snprintf(head, sizeof head, "[0x%lx] ", static_cast<unsigned long>(r.userIntendedError));
        t.error = head + text;
    }
    std::vector<std::string> modifiers;
    if (r.flags & kDteFlagKeysFromRow) modifiers.push_back(str(24583));
    if (r.flags & kDteFlagClassString) modifiers.push_back(str(24584));
    if (isListWithOptions(r.command) && r.getDescription) modifiers.push_back(str(24585));
    if (isListWithOptions(r.command) && r.getPragma) modifiers.push_back(str(24586));
    if (r.flags & kDteFlagIntendedError) modifiers.push_back(str(24587));
    for (std::size_t i = 0; i < modifiers.size(); ++i) t.modifiers += (i ? ", " : "") + modifiers[i];
    t.prevEnabled = count > 1 && index != 0;
    t.nextEnabled = count > 1 && index + 1 < count;
    return t;
}

void selectDetailLine(const DteTelCommand& r, std::size_t line, TelDetailTexts& t, TelDetailLookups& lookups) {
    DteConnection* c = lookups.connection(r);
    if ((r.command == kGetMultiple || r.command == kSetMultiple || r.command == kAddRow) && r.values) {
        if (line >= t.list.size()) return;
        const DmiId id = static_cast<DmiId>(t.list[line].data);
        for (std::uint32_t i = 0; i < r.values->count; ++i) {
            if (r.values->list[i].id == id) {
                attributeLine(r, r.values->list[i], t, c, lookups);
                return;
            }
        }
    } else if (isFileCommand(r.command) && r.files && line < r.files->count) {
        t.installFile = dmiText(r.files->list[line].fileData);
    }
}

}  // namespace workbench
