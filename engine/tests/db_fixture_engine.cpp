// The database tests' records built in memory from short descriptions, a connection that holds
// them without connecting, and a sink that records browser updates.
#include "db_fixture_engine.h"

#include <cstring>

#include "connections/connection.h"
#include "dmi/dmistruct.h"
#include "engine/dte_handle.h"
#include "pool/handle_table.h"

namespace enginetest {

namespace {

DmiString* text(const std::string& s) { return DteDbStringOf(s.data(), s.size()); }

DteAttributeRecord* makeAttribute(const AttributeSpec& spec)
{
    DteAttributeRecord* a = DteNewAttributeRecord();
    a->id = spec.id;
    a->type = spec.type;
    a->name = text("Attribute " + std::to_string(spec.id));
    a->access = kDteAccessReadWrite;
    for (std::size_t r = 0; r < spec.rows.size(); ++r) {
        if (spec.rows[r] < 0) {
            continue;
        }
        DmiDataUnion value{};
        value.type = spec.type;
        value.value.integer64 = spec.rows[r];
        DteDbSetRowValue(a, static_cast<std::uint32_t>(r + 1), value);
    }
    return a;
}

DteGroupRecord* makeGroup(const GroupSpec& spec)
{
    DteGroupRecord* g = DteNewGroupRecord();
    g->id = spec.id;
    g->name = text("Group " + std::to_string(spec.id));
    g->className = text(spec.className);
    g->rowCount = spec.rowCount;
    g->attributeCount = static_cast<std::uint32_t>(spec.attributes.size());
    g->keyCount = static_cast<std::uint32_t>(spec.keys.size());
    if (!spec.keys.empty()) {
        g->keyIds = new std::uint32_t[spec.keys.size()];
        std::copy(spec.keys.begin(), spec.keys.end(), g->keyIds);
    }
    g->attributes = DteCreateHandle(dte_handle_type::kAttributeList);
    for (const AttributeSpec& a : spec.attributes) {
        DteHandleAppend(g->attributes, a.id, makeAttribute(a));
    }
    return g;
}

}  // namespace

DteComponentRecord* makeComponent(const ComponentSpec& spec)
{
    DteComponentRecord* c = DteNewComponentRecord();
    c->id = spec.id;
    c->installed = spec.installed;
    c->name = text(spec.name);
    c->groupCount = spec.groupCount != 0xFFFFFFFF ? spec.groupCount : static_cast<std::uint32_t>(spec.groups.size());
    if (!spec.groups.empty()) {
        c->groups = DteCreateHandle(dte_handle_type::kGroupList);
        for (const GroupSpec& g : spec.groups) {
            DteHandleAppend(c->groups, g.id, makeGroup(g));
        }
    }
    return c;
}

void appendComponents(DteHandle database, const std::vector<ComponentSpec>& specs)
{
    DteDbWriteGuard guard(database);
    for (const ComponentSpec& spec : specs) {
        DteHandleAppend(database, spec.id, makeComponent(spec));
    }
}

std::vector<std::pair<std::uint32_t, std::int64_t>> rowValues(DteHandle database, DmiId component, DmiId group,
                                                              DmiId attribute)
{
    std::vector<std::pair<std::uint32_t, std::int64_t>> out;
    DteDbReadGuard guard(database);
    const DteAttributeRecord* a = DteDbAttribute(DteDbGroup(database, component, group), attribute);
    if (a == nullptr) {
        return out;
    }
    DteLookupHandle(a->rowValues)->forEach([&](const DteListCell& cell) {
        out.emplace_back(cell.key, static_cast<const DmiDataUnion*>(cell.data)->value.integer64);
    });
    return out;
}

std::vector<DmiId> componentIds(DteHandle database)
{
    std::vector<DmiId> ids;
    DteDbReadGuard guard(database);
    if (auto list = DteLookupHandle(database)) {
        list->forEach([&](const DteListCell& cell) { ids.push_back(static_cast<DteComponentRecord*>(cell.data)->id); });
    }
    return ids;
}

OfflineConnection::OfflineConnection() : connection_(DteConstructConnection(nullptr, "local", "", 0))
{
    connection_->internalDatabase.store(DteCreateDatabase());
    connection_->browseCache.store(DteCreateDatabase());
}

OfflineConnection::~OfflineConnection() { DteDestroyConnection(connection_); }

DteHandle OfflineConnection::internal() const { return connection_->internalDatabase.load(); }
DteHandle OfflineConnection::cache() const { return connection_->browseCache.load(); }

BrowserUpdates::BrowserUpdates() { DteSubscribeChannel(kDteChannelBrowser, this, 0x8002); }

BrowserUpdates::~BrowserUpdates() { DteUnsubscribeChannel(kDteChannelBrowser); }

bool BrowserUpdates::post(std::uint32_t, DteChannelPayload payload)
{
    std::lock_guard lock(mutex_);
    if (payload.browserUpdate) {
        updates_.push_back(*payload.browserUpdate);
    }
    return true;
}

std::vector<DteBrowserUpdate> BrowserUpdates::take()
{
    std::lock_guard lock(mutex_);
    std::vector<DteBrowserUpdate> out;
    out.swap(updates_);
    return out;
}

}  // namespace enginetest
