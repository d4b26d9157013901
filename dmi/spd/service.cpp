// The Service Provider's command engine: opening the database, the dispatch of a request to its
// command family (service_sessions, service_lists, service_install, service_rows,
// service_values, service_ci, service_indications), the test fault switch and the queue of
// announced indications.
#include "dmispd/service.h"

#include "service_support.h"
#include "store/sqlite_store.h"
#include "platform/thread.h"

#include <cstdio>
#include <unistd.h>

namespace dmispd {

using dmi::wire::Command;
using namespace support;

namespace {

// The management commands after DmiRegister: 0x1002-0x1005 sessions and configuration, 0x2001-
// 0x2006 lists, 0x3001-0x3006 attributes and rows, 0x4001-0x4006 database changes.
bool isManagement(Command c) {
    const auto code = static_cast<std::uint32_t>(c);
    const std::uint32_t family = code >> 12, item = code & 0xFFF;
    if (family == 1) return item >= 2 && item <= 5;
    return family >= 2 && family <= 4 && item >= 1 && item <= 6;
}

// The commands that change the stored database (and so wait for the store).
bool changesDatabase(Command c) {
    return (static_cast<std::uint32_t>(c) >> 12) == 4 || c == Command::SetAttribute || c == Command::SetMultiple ||
           c == Command::AddRow || c == Command::DeleteRow;
}

}  // namespace

Service::Service(std::string dataDir, bool faultsEnabled, ServiceLimits limits)
    : dataDir_(std::move(dataDir)), faultsEnabled_(faultsEnabled), limits_(limits) {}

Service::~Service() = default;

void Service::setLog(std::function<void(const std::string&)> log) { log_ = std::move(log); }

void Service::log(const std::string& message) const {
    if (log_)
        log_(message);
    else
        std::fprintf(stderr, "dmispd: %s\n", message.c_str());
}

void Service::announce(Indication indication) {
    std::lock_guard lock(announcedMutex_);
    announced_.push_back(std::move(indication));
    announcedCount_.store(announced_.size());
}

std::vector<Indication> Service::takeAnnounced() {
    std::vector<Indication> out;
    std::lock_guard lock(announcedMutex_);
    out.swap(announced_);
    announcedCount_.store(0);
    return out;
}

bool Service::mayWait(Command command, const std::uint8_t* args, std::size_t size) {
    if (changesDatabase(command)) return true;
    switch (command) {
    case Command::GetAttribute: {
        dmi::wire::Reader r(args, size);
        const std::uint32_t comp = r.u32();
        if (ci_.serves(comp)) return true;
        break;
    }
    case Command::GetMultiple:
        if (ci_.serves(std::nullopt)) return true;
        break;
    default: break;
    }
    if (!faultsEnabled_) return false;
    std::lock_guard lock(faultMutex_);
    return !faults_.empty();
}

bool Service::holdsState(std::uint64_t clientId) {
    if (ci_.registrationsOf(clientId) > 0) return true;
    std::shared_lock lock(sessionMutex_);
    for (const auto& [h, s] : sessions_)
        if (s.client == clientId) return true;
    return false;
}

void Service::dropClient(std::uint64_t clientId) {
    ci_.dropClient(clientId);
    std::unique_lock lock(sessionMutex_);
    for (auto it = sessions_.begin(); it != sessions_.end();) {
        if (it->second.client == clientId)
            it = sessions_.erase(it);
        else
            ++it;
    }
}

bool Service::sessionOf(const ClientInfo& c, std::uint32_t h, Session* copy) {
    std::shared_lock lock(sessionMutex_);
    auto it = sessions_.find(h);
    if (it == sessions_.end() || it->second.client != c.id) return false;
    if (copy != nullptr) *copy = it->second;
    return true;
}

// Returns true when the command must be answered with status instead of being run. A delay applies
// whether or not a status is forced.
bool Service::applyFault(Command command, DmiErrorStatus& status) {
    std::uint32_t delay = 0;
    bool answer = false;
    {
        std::lock_guard lock(faultMutex_);
        auto it = faults_.find(static_cast<std::uint32_t>(command));
        if (it == faults_.end()) return false;
        delay = it->second.delayMs;
        // A count of 2 hits the next two commands of this kind, and the entry, with its delay, is
        // gone after the second. A fault set with count 0 and a delay is never used up: it slows
        // each such command until it is replaced or erased. A counted fault with status 0 delays
        // but lets the command run.
        if (it->second.count > 0) {
            --it->second.count;
            status = it->second.status;
            answer = status != 0;
            if (it->second.count == 0) faults_.erase(it);
        }
    }
    // The wait happens after faultMutex_ is released, so one slowed command does not hold up the
    // others at the fault table.
    if (delay > 0) platform::pause(delay);
    return answer;
}

// Writes the empty form of each command's outputs, in the same order and with the same field sizes
// as the do methods use: 0 for an id or handle, a 0 byte for an absent text or list. AddComponent,
// for example, gives a u32 id and a byte for the error list. A command that gains outputs needs a
// matching case here.
void Service::writeNullOutputs(Command command, dmi::wire::Writer& w) {
    switch (command) {
    case Command::Register: w.u32(0); break;
    case Command::GetVersion:
        w.u8(0);
        w.u8(0);
        w.u8(0);
        break;
    case Command::AddComponent:
    case Command::AddGroup:
        w.u32(0);
        w.u8(0);
        break;
    case Command::GetConfig:
    case Command::ListComponents:
    case Command::ListComponentsByClass:
    case Command::ListLanguages:
    case Command::ListClassNames:
    case Command::ListGroups:
    case Command::ListAttributes:
    case Command::AddLanguage:
    case Command::GetAttribute:
    case Command::GetMultiple:
    case Command::Describe: w.u8(0); break;
    case Command::RegisterCi:
        w.u32(0);
        w.u8(0);
        break;
    default: break;
    }
}

Result Service::handle(const ClientInfo& client, Command command, std::uint32_t h, Reader& r,
                       Writer& w) {
    if (command == Command::SetFault) return faultsEnabled_ ? doSetFault(r) : fail(DMIERR_ILLEGAL_COMMAND);
    if (faultsEnabled_) {
        DmiErrorStatus forced = 0;
        if (applyFault(command, forced)) return fail(forced);
    }
    if (command == Command::Register) return doRegister(client, r, w);
    if (command == Command::RegisterCi) return doRegisterCi(client, r, w);
    if (command == Command::UnregisterCi) return doUnregisterCi(client, r);
    if (command == Command::InjectEvent || command == Command::InjectNotice ||
        command == Command::Describe) {
        // The SP's own user (or root) on the local socket only.
        if (!client.local || (client.hasPeer && client.uid != 0 && client.uid != ::geteuid()))
            return fail(DMIERR_INSUFFICIENT_PRIVILEGES);
        if (command == Command::InjectEvent) return doInjectEvent(r);
        if (command == Command::InjectNotice) return doInjectNotice(r);
        return doDescribe(r, w);
    }
    if (!isManagement(command)) return fail(DMIERR_ILLEGAL_COMMAND);
    Session session;
    if (!sessionOf(client, h, &session)) return fail(DMIERR_ILLEGAL_HANDLE);
    switch (command) {
    case Command::Unregister: return doUnregister(h, r);
    case Command::GetVersion: return doGetVersion(r, w);
    case Command::GetConfig: return doGetConfig(h, r, w);
    case Command::SetConfig: return doSetConfig(h, r);
    case Command::ListComponents: return doListComponents(r, w, false);
    case Command::ListComponentsByClass: return doListComponents(r, w, true);
    case Command::ListLanguages: return doListLanguages(r, w);
    case Command::ListClassNames: return doListClassNames(r, w);
    case Command::ListGroups: return doListGroups(r, w);
    case Command::ListAttributes: return doListAttributes(r, w);
    case Command::AddComponent: return doAddComponent(client, r, w);
    case Command::AddLanguage: return doAddLanguage(client, r, w);
    case Command::AddGroup: return doAddGroup(client, r, w);
    case Command::DeleteComponent: return doDeleteComponent(r);
    case Command::DeleteLanguage: return doDeleteLanguage(r);
    case Command::DeleteGroup: return doDeleteGroup(r);
    case Command::AddRow: return doAddRow(client, r);
    case Command::DeleteRow: return doDeleteRow(r);
    case Command::GetAttribute: return doGetAttribute(r, w, session.language);
    case Command::GetMultiple: return doGetMultiple(r, w, session.language);
    case Command::SetAttribute: return doSetAttribute(r, session.language);
    case Command::SetMultiple: return doSetMultiple(r, session.language);
    default: return fail(DMIERR_ILLEGAL_COMMAND);
    }
}

Result Service::doSetFault(Reader& r) {
    const std::uint32_t command = r.u32();
    Fault f;
    f.status = r.u32();
    f.count = r.u32();
    f.delayMs = r.u32();
    if (badArgs(r)) return malformed();
    std::lock_guard lock(faultMutex_);
    // Count and delay both 0 remove the fault for the command. Any other setting replaces the
    // earlier one as a whole; counts are not added up.
    if (f.count == 0 && f.delayMs == 0)
        faults_.erase(command);
    else
        faults_[command] = f;
    return ok(false);
}

}  // namespace dmispd
