// The test builder's candidate lists: the commands, components and groups that a command can act
// on, decided by the fact words of the internal database's records (installed components only).
#include <cstdlib>
#include <new>
#include <vector>

#include "engine/dte.h"
#include "engine/dte_connection.h"
#include "engine/dte_queries.h"
#include "queries/db_walk.h"
#include "queries/info_records.h"
#include "queries/query_buffers.h"

namespace {

// Fact words the candidate tests read.
constexpr int kKeyed = 0;
constexpr int kSeveralKeys = 1;
constexpr int kReadOnly = 2;
constexpr int kReadWrite = 3;
constexpr int kWriteOnly = 4;

bool holds(const DteCommandFlags& flags, int word) { return flags.words[word] == kDteFactHolds; }
bool readable(const DteCommandFlags& f) { return holds(f, kReadOnly) || holds(f, kReadWrite); }
bool writable(const DteCommandFlags& f) { return holds(f, kReadWrite) || holds(f, kWriteOnly); }
bool keyed(const DteCommandFlags& f) { return holds(f, kKeyed) || holds(f, kSeveralKeys); }

bool installed(const DteComponentRecord& c) { return c.installed == 1; }

bool inRange(DteCommandCode code, DteCommandCode low, DteCommandCode high) { return code >= low && code <= high; }

bool isGet(DteCommandCode code) { return code == 0x3001 || code == 0x3003; }
bool isSet(DteCommandCode code) { return code == 0x3002 || code == 0x3004; }
bool isRowCommand(DteCommandCode code) { return code == 0x3005 || code == 0x3006; }

// Whether a component can be the target of the command (the per-component test).
bool componentFits(DteCommandCode code, const DteComponentRecord& c)
{
    if (inRange(code, 0x1001, 0x1005) || inRange(code, 0x2001, 0x2006) || inRange(code, 0x4001, 0x4003) ||
        code == 0x4005 || code == 0x4006) {
        return true;
    }
    if (isGet(code)) {
        return readable(c.flags);
    }
    if (isSet(code)) {
        return writable(c.flags);
    }
    if (isRowCommand(code)) {
        return keyed(c.flags);
    }
    return code == 0x4004 && c.id >= 2;
}

// Whether the command is offered at all, given the installed components.
bool commandFits(DteCommandCode code, const std::vector<const DteComponentRecord*>& components)
{
    if (inRange(code, 0x1001, 0x1005) || code == 0x4001) {
        return true;
    }
    if (inRange(code, 0x2001, 0x2006) || inRange(code, 0x4002, 0x4003) || code == 0x4005) {
        return !components.empty();
    }
    for (const DteComponentRecord* c : components) {
        if ((isGet(code) && readable(c->flags)) || (isSet(code) && writable(c->flags)) ||
            (isRowCommand(code) && keyed(c->flags)) || (code == 0x4004 && c->id > 1) ||
            (code == 0x4006 && c->groupCount > 1)) {
            return true;
        }
    }
    return false;
}

std::vector<const DteComponentRecord*> installedComponents(const DteDbRead& db)
{
    std::vector<const DteComponentRecord*> found;
    db.forEachComponent([&](const DteComponentRecord& c) {
        if (installed(c)) {
            found.push_back(&c);
        }
    });
    return found;
}

// Which groups of a component the command lists, and whether they carry attribute entries
// (and which attributes pass).
struct GroupRule {
    bool (*group)(const DteGroupRecord&);
    bool (*attribute)(const DteAttributeRecord&);  // null: no attribute entries
};

bool anyGroup(const DteGroupRecord&) { return true; }
bool anyAttribute(const DteAttributeRecord&) { return true; }
bool readableGroup(const DteGroupRecord& g) { return readable(g.flags); }
bool readableAttribute(const DteAttributeRecord& a) { return readable(a.flags); }
bool writableGroup(const DteGroupRecord& g) { return writable(g.flags); }
bool writableAttribute(const DteAttributeRecord& a) { return writable(a.flags); }
bool keyedGroup(const DteGroupRecord& g) { return keyed(g.flags); }
bool laterGroup(const DteGroupRecord& g) { return g.id >= 2; }

// False for a command without candidate groups.
bool groupRuleOf(DteCommandCode code, GroupRule& rule)
{
    if (code == 0x2002 || code == 0x2005) {
        rule = {anyGroup, nullptr};
    } else if (code == 0x2006) {
        rule = {anyGroup, anyAttribute};
    } else if (isGet(code)) {
        rule = {readableGroup, readableAttribute};
    } else if (isSet(code)) {
        rule = {writableGroup, writableAttribute};
    } else if (isRowCommand(code)) {
        rule = {keyedGroup, nullptr};
    } else if (code == 0x4006) {
        rule = {laterGroup, nullptr};
    } else {
        return false;
    }
    return true;
}

void freeEntries(std::vector<DteKeyEntry>& entries)
{
    for (DteKeyEntry& e : entries) {
        std::free(e.name);
    }
    entries.clear();
}

// One candidate group entry; false when out of memory (the entry then holds what it has, for
// the caller to free).
bool fillGroupEntry(DteGroupInfo& entry, DmiId componentId, const DteGroupRecord& group, const GroupRule& rule)
{
    bool failed = false;
    entry.componentId = componentId;
    entry.groupId = group.id;
    entry.name = DteInfoText(group.name, failed);
    entry.className = DteInfoText(group.className, failed);
    entry.rowCount = group.rowCount;
    entry.flags = group.flags;
    if (failed || rule.attribute == nullptr) {
        return !failed;
    }
    std::vector<DteKeyEntry> attributes;
    DteDbRead::forEachAttribute(group, [&](const DteAttributeRecord& a) {
        if (rule.attribute(a)) {
            DteKeyEntry e;
            e.attributeId = a.id;
            e.name = DteInfoText(a.name, failed);
            attributes.push_back(e);
        }
    });
    if (failed || attributes.empty()) {
        freeEntries(attributes);
        return !failed;
    }
    entry.keys = static_cast<DteKeyEntry*>(std::calloc(attributes.size(), sizeof(DteKeyEntry)));
    if (entry.keys == nullptr) {
        freeEntries(attributes);
        return false;
    }
    for (std::size_t i = 0; i < attributes.size(); ++i) {
        entry.keys[i] = attributes[i];
    }
    entry.keyCount = entry.attributeCount = static_cast<std::uint32_t>(attributes.size());
    return true;
}

}  // namespace

const std::uint32_t* DteListCandidateCommands(DteRequestBlock* block)
{
    std::uint32_t* list = DteCandidateCommandBuffer();
    if (block == nullptr) {
        return nullptr;
    }
    // Without a connection or an internal database, nothing is installed.
    DteDbRead db(block->connection != nullptr ? DteGetConnectionDatabase(block->connection) : 0);
    std::vector<const DteComponentRecord*> components;
    try {
        components = installedComponents(db);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    const DteCommandTableEntry* table = DteCommandTable();
    int listed = 0;
    for (int slot = 1; slot < kDteCommandTableSlots && table[slot].code != 0 && listed < kDteCandidateCommandSlots;
         ++slot) {
        if (commandFits(table[slot].code, components)) {
            list[listed++] = static_cast<std::uint32_t>(slot);
        }
    }
    return list;
}

const DteComponentInfo* DteListCandidateComponents(DteRequestBlock* block)
{
    DteKeepCandidateComponents(nullptr, 0);
    if (block == nullptr || block->connection == nullptr) {
        return nullptr;
    }
    DteDbRead db(DteGetConnectionDatabase(block->connection));
    if (!db.isDatabase()) {
        return nullptr;
    }
    const std::uint32_t room = db.componentCount() + 1;
    auto* entries = new (std::nothrow) DteComponentInfo[room];
    if (entries == nullptr) {
        return nullptr;
    }
    std::uint32_t used = 0;
    bool failed = false;
    db.forEachComponent([&](const DteComponentRecord& c) {
        if (failed || used + 1 >= room || !installed(c) || !componentFits(block->command, c)) {
            return;
        }
        DteComponentInfo& e = entries[used++];
        e.id = c.id;
        e.installed = 1;
        e.name = DteInfoText(c.name, failed);
        e.classes = static_cast<char**>(std::calloc(1, sizeof(char*)));
        failed = failed || e.classes == nullptr;
    });
    if (failed) {
        DteFreeCandidateComponents(entries, room);
        return nullptr;
    }
    return DteKeepCandidateComponents(entries, room);
}

const DteGroupInfo* DteListCandidateGroups(DteRequestBlock* block)
{
    DteKeepCandidateGroups(nullptr, 0);
    GroupRule rule{};
    if (block == nullptr || block->connection == nullptr || !groupRuleOf(block->command, rule)) {
        return nullptr;
    }
    DteDbRead db(DteGetConnectionDatabase(block->connection));
    if (!db.isDatabase()) {
        return nullptr;
    }
    // DmiListComponentsByClass offers the groups of every installed component.
    std::vector<const DteComponentRecord*> components;
    try {
        if (block->command == 0x2002) {
            components = installedComponents(db);
        } else if (const DteComponentRecord* c = db.component(block->componentId); c != nullptr && installed(*c)) {
            components.push_back(c);
        } else {
            return nullptr;
        }
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    std::uint32_t room = 1;
    for (const DteComponentRecord* c : components) {
        room += DteHandleCount(c->groups);
    }
    auto* entries = new (std::nothrow) DteGroupInfo[room];
    if (entries == nullptr) {
        return nullptr;
    }
    std::uint32_t used = 0;
    bool failed = false;
    try {
        for (const DteComponentRecord* c : components) {
            DteDbRead::forEachGroup(*c, [&](const DteGroupRecord& g) {
                if (!failed && used + 1 < room && rule.group(g)) {
                    failed = !fillGroupEntry(entries[used++], c->id, g, rule);
                }
            });
        }
    } catch (const std::bad_alloc&) {
        failed = true;
    }
    if (failed) {
        DteFreeCandidateGroups(entries, room);
        return nullptr;
    }
    return DteKeepCandidateGroups(entries, room);
}
