// The databases' reader/writer locks: one per database handle, found in a table of their own and
// made when a database is first guarded; each thread counts the guards it holds, so they nest.
#include "database/db_lock.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <condition_variable>
#include <unordered_map>
#include <vector>

#include "database/db_records.h"
#include "engine/dte_handle.h"

// Readers share the lock; a writer that waits goes before readers that come after it, so a
// stream of window queries never holds the logger's mirrors back for long.
class DteDbLock {
public:
    void lock_shared()
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return !writer_ && waitingWriters_ == 0; });
        ++readers_;
    }
    void unlock_shared()
    {
        std::lock_guard lock(mutex_);
        if (--readers_ == 0) {
            changed_.notify_all();
        }
    }
    void lock()
    {
        std::unique_lock lock(mutex_);
        ++waitingWriters_;
        changed_.wait(lock, [this] { return !writer_ && readers_ == 0; });
        --waitingWriters_;
        writer_ = true;
    }
    void unlock()
    {
        std::lock_guard lock(mutex_);
        writer_ = false;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int readers_ = 0;
    int waitingWriters_ = 0;
    bool writer_ = false;
};

namespace {

constexpr DteStatus kDatabaseNotFound = 0x60000521;

struct LockTable {
    std::mutex mutex;
    std::unordered_map<DteHandle, std::shared_ptr<DteDbLock>> locks;
};

LockTable& table()
{
    static LockTable instance;
    return instance;
}

// The lock of a database; made when the handle is a database without one. Null otherwise.
std::shared_ptr<DteDbLock> lockOf(DteHandle database)
{
    if (database == 0) {
        return nullptr;
    }
    LockTable& t = table();
    std::lock_guard guard(t.mutex);
    auto it = t.locks.find(database);
    if (it != t.locks.end()) {
        return it->second;
    }
    if (DteGetHandleType(database) != dte_handle_type::kDatabase) {
        return nullptr;
    }
    try {
        auto lock = std::make_shared<DteDbLock>();
        t.locks.emplace(database, lock);
        return lock;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void forget(DteHandle database)
{
    LockTable& t = table();
    std::lock_guard guard(t.mutex);
    t.locks.erase(database);
}

// What this thread holds of each lock.
struct Held {
    const DteDbLock* lock;
    int reads;
    int writes;
};

std::vector<Held>& heldHere()
{
    thread_local std::vector<Held> held;
    return held;
}

Held* findHeld(const DteDbLock* lock)
{
    for (Held& h : heldHere()) {
        if (h.lock == lock) {
            return &h;
        }
    }
    return nullptr;
}

void dropHeld(const DteDbLock* lock)
{
    auto& held = heldHere();
    for (auto it = held.begin(); it != held.end(); ++it) {
        if (it->lock == lock) {
            held.erase(it);
            return;
        }
    }
}

// Records a guard of this thread; false when the thread held nothing of the lock before, so the
// caller must take the mutex. Throws only std::bad_alloc.
bool nestRead(DteDbLock* lock)
{
    if (Held* h = findHeld(lock)) {
        ++h->reads;
        return true;
    }
    heldHere().push_back(Held{lock, 1, 0});
    return false;
}

bool nestWrite(DteDbLock* lock)
{
    if (Held* h = findHeld(lock)) {
        if (h->writes == 0) {
            std::fputs("engine: a database's write guard was taken inside its read guard\n", stderr);
            std::abort();
        }
        ++h->writes;
        return true;
    }
    heldHere().push_back(Held{lock, 0, 1});
    return false;
}

}  // namespace

DteHandle DteCreateDatabase()
{
    const DteHandle database = DteCreateHandle(dte_handle_type::kDatabase);
    if (database != 0 && !lockOf(database)) {
        DteDestroyHandle(database, 0);
        return 0;
    }
    return database;
}

DteDbReadGuard::DteDbReadGuard(DteHandle database) : lock_(lockOf(database))
{
    if (!lock_) {
        return;
    }
    try {
        if (!nestRead(lock_.get())) {
            lock_->lock_shared();
        }
    } catch (const std::bad_alloc&) {
        lock_.reset();
    }
}

DteDbReadGuard::~DteDbReadGuard()
{
    if (!lock_) {
        return;
    }
    Held* h = findHeld(lock_.get());
    if (h == nullptr) {
        return;
    }
    if (--h->reads == 0 && h->writes == 0) {
        dropHeld(lock_.get());
        lock_->unlock_shared();
    }
}

DteDbWriteGuard::DteDbWriteGuard(DteHandle database) : lock_(lockOf(database))
{
    if (!lock_) {
        return;
    }
    try {
        if (!nestWrite(lock_.get())) {
            lock_->lock();
        }
    } catch (const std::bad_alloc&) {
        lock_.reset();
    }
}

DteDbWriteGuard::~DteDbWriteGuard()
{
    if (!lock_) {
        return;
    }
    Held* h = findHeld(lock_.get());
    if (h == nullptr) {
        return;
    }
    // A read guard nested inside this write guard counts under it: the write goes last.
    if (--h->writes == 0) {
        dropHeld(lock_.get());
        lock_->unlock();
    }
}

DteStatus DteDestroyDatabaseLocked(DteHandle database)
{
    if (DteGetHandleType(database) != dte_handle_type::kDatabase) {
        return kDatabaseNotFound;
    }
    {
        DteDbWriteGuard guard(database);
        DteFreeDatabaseRecords(database);
    }
    forget(database);
    return kDteSuccess;
}
