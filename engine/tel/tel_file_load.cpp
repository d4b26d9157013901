// Loading a TEL file: the reader, then every command bound again to today's connections and
// components, since ids and connections differ from session to session.
//
// A record is bound to the connection its connection number names now. A record that names a
// component (component id non-zero) on an open connection is bound to the first component of
// that connection's internal database whose name is the record's and which the browse cache
// lists under the same id, with the same name and group count (so the id sent is one the Service
// Provider knows for that component). DmiDeleteComponent records each take a component of their
// own: a component that an earlier DmiDeleteComponent record of the same load took is passed
// over, so two such records bind two components of that name; each load starts afresh. A taken
// component's deleteBound word is set. An empty internal database, or no such component, leaves
// the record unbound (component id 0, counted); an empty browse cache leaves it as saved.
#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "connections/connection.h"
#include "database/database.h"
#include "engine/dte_connection.h"
#include "engine/dte_tel_file.h"
#include "pool/handle_table.h"
#include "tel/tel_command.h"
#include "tel/tel_file_reader.h"

namespace {

constexpr DteCommandCode kDeleteComponent = 0x4004;

std::string_view bytesOf(const DmiString* s)
{
    return s != nullptr && s->body != nullptr ? std::string_view(s->body, s->size) : std::string_view();
}

// The components of one connection's databases, as the binding needs them, read once per load.
class ConnectionComponents {
public:
    explicit ConnectionComponents(DteConnectionRef connection);

    std::uint32_t connectionId() const { return connectionId_; }
    // Binds one record; false when it stays unbound.
    bool bind(DteTelCommand& record);
    // Sets deleteBound on the components DmiDeleteComponent records took.
    void markTaken();

private:
    struct Candidate {
        const DteComponentRecord* record;
        DmiId id;
        bool taken = false;
    };

    DteConnectionRef connection_;
    std::uint32_t connectionId_ = 0;
    DteHandle database_ = 0;
    bool databaseEmpty_ = true;
    bool cacheEmpty_ = true;
    // Found by a record's name without copying it.
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
    };

    // By name bytes (with the terminating zero the names carry): the internal components the
    // Service Provider lists under the same id, name and group count, in database order.
    std::unordered_map<std::string, std::vector<Candidate>, NameHash, std::equal_to<>> candidates_;
    std::vector<const DteComponentRecord*> taken_;
};

struct CacheKey {
    DmiId id;
    std::uint32_t groupCount;
    std::string name;
    bool operator<(const CacheKey& o) const
    {
        return id != o.id ? id < o.id : groupCount != o.groupCount ? groupCount < o.groupCount : name < o.name;
    }
};

ConnectionComponents::ConnectionComponents(DteConnectionRef connection) : connection_(std::move(connection))
{
    if (!connection_) {
        return;
    }
    connectionId_ = DteConnectionId(connection_.get());
    database_ = connection_->internalDatabase.load();
    // The browse cache first, then the internal database: each is read under its own read
    // guard alone, never one inside the other.
    std::map<CacheKey, int> listed;
    const DteHandle cacheHandle = connection_->browseCache.load();
    if (DteDbReadGuard guard(cacheHandle); guard.held()) {
        if (auto cache = DteLookupHandle(cacheHandle)) {
            cache->forEach([&](DteListCell& cell) {
                const auto* c = static_cast<const DteComponentRecord*>(cell.data);
                if (c != nullptr) {
                    listed.emplace(CacheKey{c->id, c->groupCount, std::string(bytesOf(c->name))}, 0);
                }
            });
        }
    }
    cacheEmpty_ = listed.empty();
    DteDbReadGuard guard(database_);
    auto internal = guard.held() ? DteLookupHandle(database_) : nullptr;
    if (!internal) {
        return;
    }
    internal->forEach([&](DteListCell& cell) {
        const auto* c = static_cast<const DteComponentRecord*>(cell.data);
        if (c == nullptr) {
            return;
        }
        databaseEmpty_ = false;
        std::string name(bytesOf(c->name));
        if (c->name != nullptr && listed.count(CacheKey{c->id, c->groupCount, name}) != 0) {
            candidates_[std::move(name)].push_back(Candidate{c, c->id});
        }
    });
}

bool ConnectionComponents::bind(DteTelCommand& record)
{
    if (databaseEmpty_) {
        return false;
    }
    if (cacheEmpty_) {
        return true;  // nothing to bind against: the record stays as saved
    }
    if (record.componentName == nullptr) {
        return false;
    }
    // The record's name with its terminating zero, as the candidates' names are kept.
    const std::string_view name(record.componentName, std::strlen(record.componentName) + 1);
    auto found = candidates_.find(name);
    if (found == candidates_.end()) {
        return false;
    }
    Candidate* chosen = nullptr;
    for (Candidate& candidate : found->second) {
        if (record.command != kDeleteComponent || !candidate.taken) {
            chosen = &candidate;
            break;
        }
    }
    if (chosen == nullptr) {
        return false;
    }
    if (record.command == kDeleteComponent) {
        chosen->taken = true;
        taken_.push_back(chosen->record);
    }
    record.componentId = chosen->id;
    if (record.keyList != nullptr) {
        record.keyList->componentId = chosen->id;
        record.keyList->database = database_;
    }
    return true;
}

void ConnectionComponents::markTaken()
{
    if (taken_.empty()) {
        return;
    }
    DteDbWriteGuard guard(database_);
    auto internal = guard.held() ? DteLookupHandle(database_) : nullptr;
    if (!internal) {
        return;
    }
    std::sort(taken_.begin(), taken_.end());
    internal->forEach([&](DteListCell& cell) {
        if (cell.data != nullptr && std::binary_search(taken_.begin(), taken_.end(), cell.data)) {
            static_cast<DteComponentRecord*>(cell.data)->deleteBound = 1;
        }
    });
}

// Binds each record as the reader hands it over, in file (TEL) order; the connections' components
// are read once per load, when a record first names the connection.
class Binder {
public:
    static void visit(void* context, DteTelCommand& record) { static_cast<Binder*>(context)->bind(record); }

    void bind(DteTelCommand& record) noexcept
    {
        try {
            ConnectionComponents& components = componentsOf(record.connectionNumber);
            record.connectionId = components.connectionId();
            if (components.connectionId() == 0 || record.componentId == 0) {
                return;
            }
            if (!components.bind(record)) {
                record.componentId = 0;
                ++unbound;
            }
        } catch (const std::bad_alloc&) {
            outOfMemory = true;
        }
    }

    // After a successful read: the components DmiDeleteComponent records took are marked.
    void finish()
    {
        for (auto& entry : connections_) {
            entry.second->markTaken();
        }
    }

    std::uint32_t unbound = 0;
    bool outOfMemory = false;

private:
    ConnectionComponents& componentsOf(std::uint32_t number)
    {
        if (last_ != nullptr && lastNumber_ == number) {
            return *last_;
        }
        std::unique_ptr<ConnectionComponents>& slot = connections_[number];
        if (!slot) {
            slot = std::make_unique<ConnectionComponents>(DteAcquireConnectionByNumber(number));
        }
        last_ = slot.get();
        lastNumber_ = number;
        return *slot;
    }

    std::map<std::uint32_t, std::unique_ptr<ConnectionComponents>> connections_;
    ConnectionComponents* last_ = nullptr;
    std::uint32_t lastNumber_ = 0;
};

}  // namespace

DteHandle DteLoadTelFile(const char* path, DteStatus* status, std::uint16_t* unbound)
{
    DteStatus ignored = 0;
    DteStatus& result = status != nullptr ? *status : ignored;
    std::uint16_t ignoredCount = 0;
    std::uint16_t& count = unbound != nullptr ? *unbound : ignoredCount;
    count = 0;
    Binder binder;
    const DteTelRecordHook hook{&Binder::visit, &binder};
    const DteHandle tel = DteReadTelFileWith(path, result, &hook);
    if (tel == 0) {
        return 0;
    }
    if (binder.outOfMemory) {
        DteDestroyTel(tel);
        result = dte_status::kMallocFailed;
        return 0;
    }
    binder.finish();
    count = static_cast<std::uint16_t>(binder.unbound > 0xFFFF ? 0xFFFF : binder.unbound);
    result = binder.unbound != 0 ? dte_status::kTelComponentNotFound : kDteSuccess;
    return tel;
}
