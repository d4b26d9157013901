// The Service Provider's command engine: sessions (in memory only), the database (in memory,
// stored change by change in an SQLite file of the data folder), the management commands and
// the test fault switch. Thread-safe: reads share the database, changes take it one at a time.
#pragma once

#include "dmi/dmitypes.h"
#include "dmi/wire.h"
#include "dmispd/ci_router.h"
#include "dmispd/indication.h"
#include "dmispd/model.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>
#include <shared_mutex>
#include <string>
#include <sys/types.h>

namespace dmispd {

// Who sent a request.
struct ClientInfo {
    std::uint64_t id = 0;
    bool local = true;   // Unix socket (may name files), or TCP
    bool hasPeer = false;
    uid_t uid = 0;       // the local peer's credentials
    gid_t gid = 0;
    std::string subscriber;
};

struct Result {
    DmiErrorStatus status = 0;
    bool outputs = false;    // the handler wrote the reply's outputs
    bool malformed = false;  // the request did not decode: the client is closed
};

class Store;
class StoreWrites;
class ChangeLock;

// The bounds the service keeps for each client (0: none).
struct ServiceLimits {
    std::uint32_t sessionsPerClient = 1024;      // open sessions of one connection
    std::uint32_t registrationsPerClient = 256;  // instrumentation registrations of one connection
    std::uint64_t remoteDatabaseBytes = 64u << 20;  // TCP clients' additions stop at this stored size
};

class Service {
public:
    Service(std::string dataDir, bool faultsEnabled, ServiceLimits limits = {});
    ~Service();
    Service(const Service&) = delete;
    Service& operator=(const Service&) = delete;

    // Loads the database from the data folder (made with component 1 when there is none). A
    // folder that holds only the database file of earlier versions has it imported once; the
    // file is then kept beside, renamed to spdb.bin.imported. A database that fails its checks
    // is refused with a message, never replaced.
    bool open(std::string& error);

    // Where messages go (a failed store, a refused client); standard error when unset.
    void setLog(std::function<void(const std::string&)> log);
    void log(const std::string& message) const;

    // Runs one request; the reply's outputs go to `out` after its status.
    Result handle(const ClientInfo& client, dmi::wire::Command command, std::uint32_t spHandle,
                  dmi::wire::Reader& args, dmi::wire::Writer& out);
    // Whether a request may wait (a compile, a stored change, an instrumentation call, a slowed
    // test fault), so that it runs on a thread of its own rather than where it was read. `args`
    // are the request's bytes after the command and the session handle.
    bool mayWait(dmi::wire::Command command, const std::uint8_t* args, std::size_t size);
    // The client holds sessions or instrumentation registrations.
    bool holdsState(std::uint64_t clientId);
    // Writes the null outputs of a command whose handler wrote none.
    static void writeNullOutputs(dmi::wire::Command command, dmi::wire::Writer& out);

    // The client went away: its sessions end.
    void dropClient(std::uint64_t clientId);

    // Direct access for tests and tools: changes are saved when `change` returns true.
    bool withDatabase(const std::function<bool(Database&)>& change);

    std::string databasePath() const;  // the SQLite file
    // For tests: the next `count` stored changes fail as a failing disk would make them.
    void failStoredChanges(std::uint32_t count);

    // The most entries one component, group or attribute list reply carries (0: no limit); a
    // client asking for more gets the first ones and "More Data Available", and goes on with Next.
    void setListPageSize(std::uint32_t entries) { listPageSize_.store(entries); }

    // Component instrumentation registered with this SP.
    CiRouter& instrumentation() { return ci_; }

    // The remote subscribers an indication goes to, by the subscription and filter rows of
    // component 1.
    std::vector<Subscriber> recipients(const Indication& indication);
    // Subscription notices due at `now` (a DMI date): a warning once when the warning date has
    // passed; at the expiration date the notice and the end of the subscription and its filters.
    // The notices are announced; returns how many.
    std::size_t sweepSubscriptions(const std::string& now);

    // The indications of the changes made since the last call, in the order the changes were
    // made. Callers that publish take them and deliver them under one lock of their own, so that
    // listeners see changes in that order.
    std::vector<Indication> takeAnnounced();
    bool anyAnnounced() const { return announcedCount_.load() > 0; }
    // An event of a component, with its rows (severity for the filters).
    // Delivery to a subscriber failed (it has no link): after as many failures in a row as its
    // subscription's failure threshold, the subscription ends with its filters.
    void deliveryFailed(const Subscriber& subscriber);
    void deliverySucceeded(const Subscriber& subscriber);
    static Indication makeEvent(std::uint32_t compId, std::uint32_t severity,
                                const DmiString* language, const DmiMultiRowData* rows,
                                const std::string& when);
    static Indication makeNotice(bool expired, const DmiRowData& subscription);

private:
    struct Session {
        std::uint64_t client = 0;
        std::string language;
    };
    struct Fault {
        DmiErrorStatus status = 0;
        std::uint32_t count = 0;
        std::uint32_t delayMs = 0;
    };
    using Reader = dmi::wire::Reader;
    using Writer = dmi::wire::Writer;

    bool sessionOf(const ClientInfo& c, std::uint32_t h, Session* copy = nullptr);
    // Stores one change, with the writers' lock held: false (the change is then not made) when
    // it could not be stored, which is logged.
    bool store(const std::function<void(StoreWrites&)>& writes);
    // The stored size past which TCP clients may add nothing (0x204).
    bool remoteGrowthRefused(const ClientInfo& c);
    bool openStore(std::string& error);  // with the database lock held
    // A fresh session handle (never 0 or the engine's bad-handle marker, never handed out before);
    // 0 when no block of handles can be stored.
    std::uint32_t nextSessionHandle();
    bool reserveHandles();  // with the writers' lock held (and the handle lock, once open)
    // Ends the subscriptions with their filters, stored first; false (nothing ends) when that
    // cannot be stored. With the change's lock held (not the notice lock).
    bool endSubscriptions(const std::vector<Subscriber>& ended, ChangeLock& lock);
    // Queues an indication of a change; called while the change's lock is still held.
    void announce(Indication indication);
    bool applyFault(dmi::wire::Command command, DmiErrorStatus& status);

    Result doRegister(const ClientInfo& c, Reader& r, Writer& w);
    Result doUnregister(std::uint32_t h, Reader& r);
    Result doGetVersion(Reader& r, Writer& w);
    Result doGetConfig(std::uint32_t h, Reader& r, Writer& w);
    Result doSetConfig(std::uint32_t h, Reader& r);
    Result doListComponents(Reader& r, Writer& w, bool byClass);
    Result doListLanguages(Reader& r, Writer& w);
    Result doListClassNames(Reader& r, Writer& w);
    Result doListGroups(Reader& r, Writer& w);
    Result doListAttributes(Reader& r, Writer& w);
    Result doAddComponent(const ClientInfo& c, Reader& r, Writer& w);
    Result doAddLanguage(const ClientInfo& c, Reader& r, Writer& w);
    Result doAddGroup(const ClientInfo& c, Reader& r, Writer& w);
    Result doDeleteComponent(Reader& r);
    Result doDeleteLanguage(Reader& r);
    Result doDeleteGroup(Reader& r);
    Result doAddRow(const ClientInfo& c, Reader& r);
    Result doDeleteRow(Reader& r);
    Result doGetAttribute(Reader& r, Writer& w, const std::string& language);
    Result doGetMultiple(Reader& r, Writer& w, const std::string& language);
    Result doSetAttribute(Reader& r, const std::string& language);
    Result doSetMultiple(Reader& r, const std::string& language);
    Result doSetFault(Reader& r);
    Result doRegisterCi(const ClientInfo& c, Reader& r, Writer& w);
    Result doUnregisterCi(const ClientInfo& c, Reader& r);
    Result doInjectEvent(Reader& r);
    Result doInjectNotice(Reader& r);
    Result doDescribe(Reader& r, Writer& w);

    // Requests for attributes that registered instrumentation serves (nothing when the request
    // names none).
    std::optional<Result> ciGetAttribute(std::uint32_t comp, std::uint32_t group, std::uint32_t attr,
                                         const DmiAttributeValues* keys, const std::string& language,
                                         Writer& w);
    std::optional<Result> ciGetMultiple(const DmiMultiRowRequest& request, const std::string& language,
                                        Writer& w);
    std::optional<Result> ciSetAttribute(std::uint32_t comp, std::uint32_t group, std::uint32_t attr,
                                         const DmiAttributeValues* keys, std::uint32_t mode,
                                         const DmiDataUnion* value, const std::string& language);
    std::optional<Result> ciSetMultiple(std::uint32_t mode, const DmiMultiRowData& rows,
                                        const std::string& language);
    std::optional<Result> ciRowChange(bool add, const DmiRowData& row);
    bool routedGroup(std::uint32_t comp, std::uint32_t group);  // with the database lock held
    // The MIF text of an install into a component (a missing component is reported before a
    // file that cannot be read), compiled.
    DmiErrorStatus compileForComponent(const ClientInfo& c, const DmiFileDataList* files, std::uint32_t compId,
                                       std::string& text, struct LoadedComponent& loaded);

    const std::string dataDir_;
    const bool faultsEnabled_;
    const ServiceLimits limits_;
    std::function<void(const std::string&)> log_;
    std::atomic<std::uint32_t> listPageSize_{0};
    // The maximum count a list reply keeps to: the client's, cut to the page size.
    std::uint32_t pageOf(std::uint32_t maxCount) const;
    std::mutex writeMutex_;  // one change at a time, and the store (see ChangeLock)
    std::shared_mutex dbMutex_;
    Database db_;
    std::unique_ptr<Store> store_;
    std::mutex handleMutex_;       // the session handles; taken before the database lock
    std::uint32_t nextHandle_ = 0;
    std::uint32_t handleLimit_ = 0;  // the end of the block of handles reserved in the store
    std::shared_mutex sessionMutex_;  // the sessions: shared to look one up
    std::map<std::uint32_t, Session> sessions_;
    std::mutex faultMutex_;
    std::map<std::uint32_t, Fault> faults_;
    std::mutex installMutex_;  // one install at a time (the compiler is not re-entrant)
    CiRouter ci_;
    std::mutex noticeMutex_;
    std::map<std::string, bool> warned_;  // subscriptions warned of their expiry, by key text
    std::map<std::string, std::uint32_t> failures_;  // failed deliveries in a row, by key text
    std::mutex announcedMutex_;
    std::vector<Indication> announced_;
    std::atomic<std::size_t> announcedCount_{0};
};

}  // namespace dmispd
