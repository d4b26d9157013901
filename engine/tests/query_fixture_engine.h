// A hand-built internal database for the query tests, held by a connection that is not
// connected:
//   component 1 "Alpha" (installed): group 1 ComponentID (one row, a read-only DisplayString).
//   component 2 "Beta" (installed): group 1 ComponentID; group 2 "Ports", keyed by attribute 1
//     (Integer) and 2 (DisplayString), rows (1,"a") (2,"b") (3,"c"), attribute 3 read-write
//     Counter, attribute 4 write-only Integer, attribute 6 unsupported (access 0x05);
//     group 3 "Empty", keyed by attribute 1, no rows.
//   component 5 "Gamma" (not installed): group 1.
// The fact words are set as a load would set them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "database/db_records.h"
#include "engine/dte_request.h"

struct DteConnection;

namespace enginetest {

class QueryDatabase {
public:
    QueryDatabase();
    ~QueryDatabase();
    QueryDatabase(const QueryDatabase&) = delete;
    QueryDatabase& operator=(const QueryDatabase&) = delete;

    DteConnection* connection() const { return connection_; }
    DteHandle database() const { return database_; }
    // A block on the connection with the ids given.
    DteRequestBlock block(DmiId component = 0, DmiId group = 0, DmiId attribute = 0, std::uint32_t mode = 0) const;
    DteComponentRecord* component(DmiId id) const;
    DteGroupRecord* group(DmiId component, DmiId id) const;

private:
    DteComponentRecord* addComponent(DmiId id, const char* name, std::uint16_t installed);
    DteGroupRecord* addGroup(DteComponentRecord& c, DmiId id, const char* name, const char* className,
                             std::vector<std::uint32_t> keys, std::uint32_t rows);
    DteAttributeRecord* addAttribute(DteGroupRecord& g, DmiId id, const char* name, std::uint32_t type,
                                     std::uint32_t access);
    static void setNumber(DteAttributeRecord& a, std::uint32_t row, std::uint32_t value);
    static void setText(DteAttributeRecord& a, std::uint32_t row, const char* text);

    DteConnection* connection_ = nullptr;
    DteHandle database_ = 0;
};

}  // namespace enginetest
