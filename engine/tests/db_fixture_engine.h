// Databases built in memory for the database tests: components, groups and attributes with row
// values, a connection that holds them without connecting, and a sink that records browser
// updates.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "database/database.h"
#include "engine/dte_channels.h"

struct DteConnection;

namespace enginetest {

// One attribute: its id, type and its integer values by row (row i + 1; a value of -1 is left out).
struct AttributeSpec {
    DmiId id = 0;
    std::uint32_t type = DMI_DATATYPE_INTEGER;
    std::vector<std::int64_t> rows;
};

struct GroupSpec {
    DmiId id = 0;
    std::uint32_t rowCount = 1;
    std::vector<DmiId> keys;
    std::vector<AttributeSpec> attributes;
    std::string className = "Test|Group|001";
};

struct ComponentSpec {
    DmiId id = 0;
    std::string name;
    std::uint16_t installed = 1;
    std::vector<GroupSpec> groups;
    std::uint32_t groupCount = 0xFFFFFFFF;  // default: the number of groups given
};

// A component record built from its ComponentSpec (strings with their NUL, as from a BIF).
DteComponentRecord* makeComponent(const ComponentSpec& spec);
// Appends the components to the database in the order given, keyed by id.
void appendComponents(DteHandle database, const std::vector<ComponentSpec>& specs);

// The integer values of the attribute by row key, in list order: {row, value}.
std::vector<std::pair<std::uint32_t, std::int64_t>> rowValues(DteHandle database, DmiId component, DmiId group,
                                                              DmiId attribute);
// The ids of the database's components in list order.
std::vector<DmiId> componentIds(DteHandle database);

// A connection that is never connected, holding an internal database and a browse cache.
class OfflineConnection {
public:
    OfflineConnection();
    ~OfflineConnection();
    OfflineConnection(const OfflineConnection&) = delete;
    OfflineConnection& operator=(const OfflineConnection&) = delete;
    DteConnection* get() const { return connection_; }
    DteHandle internal() const;
    DteHandle cache() const;

private:
    DteConnection* connection_ = nullptr;
};

// Records what channel 2 delivers while it lives.
class BrowserUpdates : public DteChannelSink {
public:
    BrowserUpdates();
    ~BrowserUpdates() override;
    bool post(std::uint32_t message, DteChannelPayload payload) override;
    void send(std::uint32_t, const std::string&) override {}
    std::vector<DteBrowserUpdate> take();

private:
    std::mutex mutex_;
    std::vector<DteBrowserUpdate> updates_;
};

}  // namespace enginetest
