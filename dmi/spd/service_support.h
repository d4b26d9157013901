// What the service's command files share: owners of decoded structures, the results of a
// command, and the checks of language and date texts. Private to the service.
#pragma once

#include "alloc.h"
#include "dmispd/service.h"

#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>

namespace dmispd {

// The locks of one change of the database: other changes wait from the start; reads go on while
// the change is checked and stored, and wait only while it is made in memory (after apply()).
// Changes take the writers' lock first, then the database lock.
class ChangeLock {
public:
    ChangeLock(std::mutex& writers, std::shared_mutex& db) : writer_(writers), read_(db), db_(db) {}
    void apply() {
        read_.unlock();
        exclusive_ = std::unique_lock<std::shared_mutex>(db_);
    }

private:
    std::lock_guard<std::mutex> writer_;
    std::shared_lock<std::shared_mutex> read_;
    std::shared_mutex& db_;
    std::unique_lock<std::shared_mutex> exclusive_;
};

}  // namespace dmispd

namespace dmispd::support {

namespace mem = dmi::mem;
using Command = dmi::wire::Command;
using Reader = dmi::wire::Reader;
using Writer = dmi::wire::Writer;

// A handle value the engine uses to mark a bad handle: never handed out.
inline constexpr std::uint32_t kInvalidMarker = 0xbad0beefu;

template <typename T, void (*F)(T*)>
struct Freer {
    void operator()(T* p) const { F(p); }
};
using OwnedValues = std::unique_ptr<DmiAttributeValues, Freer<DmiAttributeValues, mem::freeAttributeValues>>;
using OwnedString = std::unique_ptr<DmiString, Freer<DmiString, mem::freeString>>;
using OwnedFiles = std::unique_ptr<DmiFileDataList, Freer<DmiFileDataList, mem::freeFileDataList>>;
using OwnedRequest = std::unique_ptr<DmiMultiRowRequest, Freer<DmiMultiRowRequest, mem::freeMultiRowRequest>>;
using OwnedRows = std::unique_ptr<DmiMultiRowData, Freer<DmiMultiRowData, mem::freeMultiRowData>>;
inline void freeUnion(DmiDataUnion* u) { mem::freeUnion(u); }
using OwnedUnion = std::unique_ptr<DmiDataUnion, Freer<DmiDataUnion, freeUnion>>;
inline void freeRow(DmiRowData* r) { mem::release(r); }
using OwnedRow = std::unique_ptr<DmiRowData, Freer<DmiRowData, freeRow>>;

inline Result fail(DmiErrorStatus s) { return Result{s, false, false}; }
inline Result ok(bool outputs = true) { return Result{0, outputs, false}; }
inline Result malformed() { return Result{DMIERR_ILL_FORMED_COMMAND, false, true}; }
// The request's arguments were read: anything left over, or a failed read, is malformed.
inline bool badArgs(const dmi::wire::Reader& r) { return r.failed() || !r.atEnd(); }

// The current time as a DMI date in universal time.
std::string nowAsDmiDate();
// A language text of the form language|territory|encoding.
bool wellFormedLanguage(const std::string& l);

}  // namespace dmispd::support
