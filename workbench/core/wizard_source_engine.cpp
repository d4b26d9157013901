// The wizard's lists and lookups from the engine's window queries over a connection's internal
// database, and the texts of the row lines.
#include <cstdio>
#include <cstring>

#include "engine/dte.h"
#include "engine/dte_connection.h"
#include "engine/dte_intended_errors.h"
#include "engine/dte_queries.h"
#include "workbench/connection_list.h"
#include "workbench/wizard_source.h"
#include "workbench/wizard_table.h"

namespace workbench {
namespace {

std::string textOf(const char* s) { return s ? std::string(s) : std::string(); }

DteRequestBlock blockFor(const WizardQuery& q) {
    DteRequestBlock b;
    b.connection = q.connection;
    b.command = q.command;
    b.requestMode = q.requestMode;
    b.componentId = q.componentId;
    b.groupId = q.groupId;
    b.attributeId = q.attributeId;
    return b;
}

// The rows of one group: one line per row whose key values all read.
void addGroupRows(const WizardQuery& q, DmiId componentId, DmiId groupId, std::vector<WizardRowLine>& out) {
    DteRequestBlock b = blockFor(q);
    b.componentId = componentId;
    b.groupId = groupId;
    const DteGroupInfo* g = DteDbFindGroup(&b);
    if (!g || g->keyCount == 0) return;
    const std::uint32_t rows = g->rowCount;
    std::vector<std::uint32_t> types;
    for (std::uint32_t k = 0; k < g->keyCount; ++k) types.push_back(g->keys[k].type);
    for (std::uint32_t r = 0; r < rows; ++r) {
        DteRequestBlock rowBlock = blockFor(q);
        rowBlock.componentId = componentId;
        rowBlock.groupId = groupId;
        rowBlock.row = r;
        void* const* keys = DteGetRowKeyValues(&rowBlock);
        if (!keys) return;
        std::vector<std::string> texts;
        for (std::size_t k = 0; k < types.size(); ++k) texts.push_back(wizardKeyText(types[k], keys[k]));
        out.push_back({wizardRowText(componentId, groupId, r, texts),
                       WizardRowRecord{componentId, groupId, static_cast<std::uint32_t>(types.size()), r}});
    }
}

class EngineWizardSource final : public WizardSource {
public:
    EngineWizardSource(const ConnectionList& connections, NewRowAsker askRow)
        : connections_(connections), askRow_(askRow) {}

    std::vector<std::pair<std::string, DteConnection*>> systems() override {
        std::vector<std::pair<std::string, DteConnection*>> out;
        for (const ConnectionEntry& e : connections_.entries()) {
            auto* c = static_cast<DteConnection*>(e.engineConnection);
            out.emplace_back(c ? DteGetConnectionTarget(c) : e.systemName, c);
        }
        return out;
    }
    std::uint32_t connectionId(DteConnection* c) override { return DteConnectionId(c); }

    std::vector<WizardLine> commands(const WizardQuery& q) override {
        DteRequestBlock b = blockFor(q);
        std::vector<WizardLine> out;
        const std::uint32_t* slots = DteListCandidateCommands(&b);
        if (!slots) return out;
        const DteCommandTableEntry* table = DteCommandTable();
        out.reserve(kDteCandidateCommandSlots);
        for (int i = 0; i < kDteCandidateCommandSlots && slots[i] != 0; ++i) {
            if (slots[i] >= static_cast<std::uint32_t>(kDteCommandTableSlots)) continue;
            out.push_back({textOf(table[slots[i]].name), table[slots[i]].code});
        }
        return out;
    }
    std::vector<WizardLine> components(const WizardQuery& q) override {
        DteRequestBlock b = blockFor(q);
        std::vector<WizardLine> out;
        for (const DteComponentInfo* c = DteListCandidateComponents(&b); c && c->id != 0; ++c) {
            out.push_back({textOf(c->name), c->id});
        }
        return out;
    }
    std::vector<WizardLine> groups(const WizardQuery& q) override {
        DteRequestBlock b = blockFor(q);
        std::vector<WizardLine> out;
        for (const DteGroupInfo* g = DteListCandidateGroups(&b); g && g->groupId != 0; ++g) {
            out.push_back({textOf(g->name), g->groupId});
        }
        return out;
    }
    std::vector<WizardLine> groupAttributes(const WizardQuery& q) override {
        DteRequestBlock b = blockFor(q);
        std::vector<WizardLine> out;
        for (const DteGroupInfo* g = DteListCandidateGroups(&b); g && g->groupId != 0; ++g) {
            if (g->groupId != q.groupId) continue;
            for (std::uint32_t i = 0; i < g->keyCount && g->keys; ++i) {
                out.push_back({textOf(g->keys[i].name), g->keys[i].attributeId});
            }
            break;
        }
        return out;
    }
    std::vector<WizardLine> classStrings(const WizardQuery& q) override {
        WizardQuery byClass = q;
        byClass.command = dmi_cmd::kListComponentsByClass;
        DteRequestBlock b = blockFor(byClass);
        std::vector<WizardLine> out;
        for (const DteGroupInfo* g = DteListCandidateGroups(&b); g && g->groupId != 0; ++g) {
            out.push_back({textOf(g->className), g->groupId});
        }
        return out;
    }
    std::vector<WizardRowLine> rows(const WizardQuery& q) override {
        std::vector<WizardRowLine> out;
        if (q.command != dmi_cmd::kListComponentsByClass) {
            addGroupRows(q, q.componentId, q.groupId, out);
            return out;
        }
        // From the first component (mode First) or the chosen one; only it for mode Unique.
        DteRequestBlock walk = blockFor(q);
        const DteComponentInfo* c = q.requestMode == 1 ? DteDbFirstComponent(&walk) : DteDbFindComponent(&walk);
        std::vector<std::pair<DmiId, bool>> components;
        while (c) {
            components.emplace_back(c->id, c->installed == 1);
            if (q.requestMode == 0) break;
            c = DteDbNextComponent(&walk);
        }
        for (const auto& [id, installed] : components) {
            if (!installed) continue;
            DteRequestBlock groups = blockFor(q);
            groups.componentId = id;
            std::vector<DmiId> ids;
            for (const DteGroupInfo* g = DteDbFirstGroup(&groups); g; g = DteDbNextGroup(&groups)) ids.push_back(g->groupId);
            for (DmiId g : ids) addGroupRows(q, id, g, out);
        }
        return out;
    }
    std::vector<WizardLine> fileTypes(const WizardQuery& q) override {
        DteRequestBlock b = blockFor(q);
        std::vector<WizardLine> out;
        const DteFileTypeList* types = DteSpGetFileTypes(&b);
        for (std::uint32_t i = 0; types && i < types->count; ++i) {
            out.push_back({fileDataTypeText(types->types[i]), types->types[i]});
        }
        return out;
    }
    bool groupHasKeys(const WizardQuery& q) override {
        DteRequestBlock b = blockFor(q);
        const DteGroupInfo* g = DteDbFindGroup(&b);
        return g && g->keyCount != 0;
    }
    std::uint32_t attributeType(const WizardQuery& q) override {
        DteRequestBlock b = blockFor(q);
        const DteAttributeInfo* a = DteDbFindAttribute(&b);
        return a ? a->type : 0;
    }
    std::vector<std::uint32_t> intendedErrors(const DteTelCommand& record) override {
        std::vector<std::uint32_t> out;
        for (const std::uint32_t* e = DteGetIntendedErrors(&record); e && *e != 0; ++e) out.push_back(*e);
        return out;
    }
    std::string errorText(std::uint32_t code) override { return textOf(DteStatusText(code)); }
    bool askNewRowValues(const WizardQuery& q, DmiAttributeValues*& values, DteKeyValueList*& keys) override {
        return askRow_ && askRow_(q, values, keys);
    }

private:
    const ConnectionList& connections_;
    NewRowAsker askRow_;
};

}  // namespace

std::unique_ptr<WizardSource> makeEngineWizardSource(const ConnectionList& connections, NewRowAsker askRow) {
    return std::make_unique<EngineWizardSource>(connections, askRow);
}

std::string wizardKeyText(std::uint32_t type, const void* value) {
    char buf[64];
    if (!value) return {};
    switch (type) {
        case 1:
        case 3:
        case 5:
            std::snprintf(buf, sizeof buf, "0x%lx", static_cast<unsigned long>(*static_cast<const std::uint32_t*>(value)));
            return buf;
        case 2:
        case 6: {
            const std::uint64_t v = *static_cast<const std::uint64_t*>(value);
            std::snprintf(buf, sizeof buf, "0x%04lx:0x%04lx", static_cast<unsigned long>(v >> 32),
                          static_cast<unsigned long>(v & 0xFFFFFFFFu));
            return buf;
        }
        case 7:
        case 8: {
            const auto* s = static_cast<const DmiString*>(value);
            std::string text = s->body ? std::string(s->body, s->size) : std::string();
            const std::size_t nul = text.find('\0');
            if (nul != std::string::npos) text.resize(nul);
            return text.size() < 51 ? text : text.substr(0, 47) + "...";
        }
        case 11: {
            const auto* d = static_cast<const DmiDate*>(value);
            return std::string(d->bytes, strnlen(d->bytes, sizeof d->bytes));
        }
        default: return {};
    }
}

std::string wizardRowText(DmiId componentId, DmiId groupId, std::uint32_t row, const std::vector<std::string>& keys) {
    char head[64];
    std::snprintf(head, sizeof head, "0x%lx,0x%lx,R%d: ", static_cast<unsigned long>(componentId),
                  static_cast<unsigned long>(groupId), static_cast<int>(row));
    std::string out = head;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (i) out += ',';
        out += keys[i];
    }
    return out;
}

}  // namespace workbench
