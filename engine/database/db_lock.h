// The reader/writer lock of each engine database (an internal database or a browse cache).
//
// Readers (window queries, TEL lookups, the executors' key fills) hold a read guard while they
// follow records; everything that changes or frees records of a database (inserts, mirrors,
// installs, uninstalls, value stores, deletion) holds its write guard. So a record is never freed
// under a reader, and a pointer found under a guard stays valid until that guard ends: copy what
// must outlive it.
//
// The guards nest on one thread: a read or write guard inside a write guard of the same database,
// and a read guard inside a read guard, pass at once. A write guard inside a read guard of the
// same database on the same thread is a programming error (it would wait for itself) and ends
// the program with a message. Functions that name a database take its guard themselves, so they
// may be called with or without one held. Hold at most one database's guard across a call into
// another database: none of the engine's own code nests two databases.
#pragma once

#include <memory>

#include "engine/dte_types.h"

class DteDbLock;

// A new database handle (type 0xA001) with its lock; 0 when no memory.
DteHandle DteCreateDatabase();

class DteDbReadGuard {
public:
    // Holds the database's lock for reading; nothing is held for 0 or a handle that is no
    // database (held() is then false, and lookups find nothing).
    explicit DteDbReadGuard(DteHandle database);
    ~DteDbReadGuard();
    DteDbReadGuard(const DteDbReadGuard&) = delete;
    DteDbReadGuard& operator=(const DteDbReadGuard&) = delete;
    bool held() const { return lock_ != nullptr; }

private:
    std::shared_ptr<DteDbLock> lock_;
};

class DteDbWriteGuard {
public:
    explicit DteDbWriteGuard(DteHandle database);
    ~DteDbWriteGuard();
    DteDbWriteGuard(const DteDbWriteGuard&) = delete;
    DteDbWriteGuard& operator=(const DteDbWriteGuard&) = delete;
    bool held() const { return lock_ != nullptr; }

private:
    std::shared_ptr<DteDbLock> lock_;
};

// Destroys the database's handle with every record under its write guard, then forgets its lock
// (guards still waiting find no database). 0, or 0x60000521 for a handle that is no database.
DteStatus DteDestroyDatabaseLocked(DteHandle database);
