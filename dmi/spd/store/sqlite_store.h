// The SP's stored database: an SQLite file in the data folder, one transaction per change (the
// write-ahead log with full syncs makes each change durable, and a change cut short leaves the
// one before it). Tables, each record written as dmi/spd/store/record_codec.h describes:
//
//   meta(key TEXT PRIMARY KEY, value INTEGER)      "schema" 1; "handles": the first session
//                                                  handle no SP has handed out yet
//   components(id INTEGER PRIMARY KEY, header BLOB)
//   groups(component, id, definition BLOB)         primary key (component, id)
//   rows(id INTEGER PRIMARY KEY, component, grp, cells BLOB)
//                                                  a group's rows in the order of their ids
//
// Not thread-safe: the service makes its changes one at a time.
#pragma once

#include "dmispd/model.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace dmispd {

class Store;

// The writes of one change. Rows get their store ids as they are written.
class StoreWrites {
public:
    void putComponent(Component& c);  // header, groups and rows
    void putHeader(const Component& c);
    void eraseComponent(std::uint32_t id);
    void putGroup(std::uint32_t comp, Group& g);  // definition and rows
    void eraseGroup(std::uint32_t comp, std::uint32_t group);
    void putRow(std::uint32_t comp, std::uint32_t group, Row& r);  // new (store id 0) or changed
    void eraseRow(const Row& r);
    void replaceAll(Database& db);
    void setHandles(std::uint32_t next);

private:
    friend class Store;
    explicit StoreWrites(Store& s) : store_(s) {}
    bool run(sqlite3_stmt* statement);
    Store& store_;
    bool failed_ = false;
};

class Store {
public:
    Store();
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // Opens the file, making the tables of a new one; false with a message (the file is never
    // replaced).
    bool open(const std::string& path, std::string& error);
    void close();

    // Reads the whole database; false with a message when a record cannot be read.
    bool load(Database& db, std::string& error);

    // Runs the writes in one transaction: true when it was committed, else nothing of it is
    // stored and `error` says why.
    bool apply(const std::function<void(StoreWrites&)>& writes, std::string& error);

    // The first session handle not yet handed out (0 when none is stored).
    std::uint32_t handles();
    // The file's size in bytes.
    std::uint64_t sizeBytes();

    // For tests: the next `count` changes fail as a failed write would.
    void failChanges(std::uint32_t count) { failing_ = count; }

private:
    friend class StoreWrites;
    struct Statements;
    bool exec(const char* sql, std::string& error);
    std::string message() const;
    sqlite3* db_ = nullptr;
    std::unique_ptr<Statements> statements_;
    std::uint32_t failing_ = 0;
};

}  // namespace dmispd
