// The service's stored database: opening it (importing the database file of earlier versions
// once), checking it before it is served, storing each change, and the blocks of session
// handles reserved in it so that sessions themselves touch no file.
#include "dmispd/service.h"

#include "service_support.h"
#include "store/database_checks.h"
#include "store/record_codec.h"
#include "store/sqlite_store.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

namespace dmispd {

using namespace support;

namespace {

// Session handles reserved in the store at a time: a restart starts after the block.
constexpr std::uint32_t kHandleBlock = 1u << 20;
// The database file of earlier versions, and the name it keeps once imported.
constexpr const char* kLegacyFile = "/spdb.bin";
constexpr const char* kImportedFile = "/spdb.bin.imported";
constexpr std::size_t kMaxLegacyBytes = 1u << 30;

bool exists(const std::string& path) {
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0;
}

bool readLegacy(const std::string& path, Database& db, std::string& error) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec || size > kMaxLegacyBytes) {
        error = path + " cannot be read";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    records::Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string why;
    if (!in.good() && !in.eof()) why = "it cannot be read";
    if (why.empty() && records::readDatabaseFile(bytes, db, why) && checkDatabase(db, why)) return true;
    error = path + " is damaged: " + why;
    return false;
}

}  // namespace

std::string Service::databasePath() const { return dataDir_ + "/spdb.sqlite"; }

void Service::failStoredChanges(std::uint32_t count) {
    std::lock_guard lock(writeMutex_);
    if (store_) store_->failChanges(count);
}

bool Service::open(std::string& error) {
    ::mkdir(dataDir_.c_str(), 0700);
    const std::string work = dataDir_ + "/work";
    ::mkdir(work.c_str(), 0700);
    // Files of install runs that an earlier SP left behind.
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(work, ec))
        if (entry.is_regular_file(ec)) std::filesystem::remove(entry.path(), ec);
    std::lock_guard writer(writeMutex_);
    std::unique_lock lock(dbMutex_);
    return openStore(error);
}

bool Service::openStore(std::string& error) {
    const std::string path = databasePath();
    const std::string legacy = dataDir_ + kLegacyFile;
    const bool fresh = !exists(path);
    Database db;
    if (fresh && exists(legacy)) {
        if (!readLegacy(legacy, db, error)) return false;
    } else if (fresh) {
        db.insert(builtinComponent(nowAsDmiDate()));
    }
    store_ = std::make_unique<Store>();
    std::string why;
    if (!store_->open(path, why)) {
        error = path + " is damaged or cannot be opened: " + why;
        return false;
    }
    if (fresh) {
        const std::uint32_t handles = db.nextHandle;
        if (!store_->apply([&](StoreWrites& w) {
                w.replaceAll(db);
                w.setHandles(handles);
            }, why)) {
            error = "cannot write " + path + ": " + why;
            store_.reset();
            std::error_code ignored;
            std::filesystem::remove(path, ignored);
            return false;
        }
        // The imported file stays beside as it was.
        std::error_code ignored;
        if (exists(legacy)) std::filesystem::rename(legacy, dataDir_ + kImportedFile, ignored);
    } else if (!store_->load(db, why) || !checkDatabase(db, why)) {
        error = path + " is damaged: " + why;
        store_.reset();
        return false;
    }
    db_ = std::move(db);
    nextHandle_ = std::max(db_.nextHandle, kFirstSessionHandle);
    // This run's first block of session handles, stored once at the start.
    if (!reserveHandles()) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

bool Service::reserveHandles() {
    const std::uint32_t limit = nextHandle_ + kHandleBlock;
    if (!store([limit](StoreWrites& w) { w.setHandles(limit); })) return false;
    handleLimit_ = limit;
    return true;
}

std::uint32_t Service::nextSessionHandle() {
    std::lock_guard lock(handleMutex_);
    for (;;) {
        // A new block is stored before any handle of it is handed out (rarely: once in a
        // million sessions).
        if (nextHandle_ == handleLimit_) {
            std::lock_guard writer(writeMutex_);
            if (!reserveHandles()) return 0;
        }
        const std::uint32_t h = nextHandle_++;
        if (h != 0 && h != kInvalidMarker) return h;
    }
}

bool Service::store(const std::function<void(StoreWrites&)>& writes) {
    std::string error;
    if (store_ && store_->apply(writes, error)) return true;
    log("a change of the database could not be stored and was not made: " + error);
    return false;
}

bool Service::remoteGrowthRefused(const ClientInfo& c) {
    return !c.local && limits_.remoteDatabaseBytes != 0 && store_ && store_->sizeBytes() >= limits_.remoteDatabaseBytes;
}

bool Service::withDatabase(const std::function<bool(Database&)>& change) {
    std::lock_guard writer(writeMutex_);
    std::unique_lock lock(dbMutex_);
    if (!change(db_)) return true;
    return store([this](StoreWrites& w) { w.replaceAll(db_); });
}

}  // namespace dmispd
