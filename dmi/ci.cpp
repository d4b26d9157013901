// Component instrumentation registered through this library: registrations, and the SP's calls
// of their entry points. Each registration has a thread of its own, so its calls run one at a
// time and never on a link's reader; unregistering waits for a running call to end.
#include "alloc.h"
#include "callback_queue.h"
#include "client_state.h"
#include "dmi/dmilink.h"

#include <atomic>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace dmi::client {

namespace {

// What the SP asks of an instrumentation (the code of a CiCall, see wire.h).
enum CiCode : std::uint32_t {
    kCiGet = 1,
    kCiGetNext = 2,
    kCiReserve = 3,
    kCiRelease = 4,
    kCiSet = 5,
    kCiAddRow = 6,
    kCiDeleteRow = 7,
};

// Calls beyond this many, or these many bytes, waiting for one registration are refused.
constexpr std::size_t kMaxWaitingCalls = 1000;
constexpr std::size_t kMaxWaitingCallBytes = 16u << 20;

struct Registration {
    DmiHandle handle = 0;
    std::shared_ptr<Link> link;
    std::uint32_t spId = 0;
    DmiRegisterInfo entries{};
    std::atomic<bool> closed{false};
    CallbackQueue queue;
};

struct Registry {
    std::mutex mutex;
    std::map<DmiHandle, std::shared_ptr<Registration>> byHandle;
    // Registrations ended from inside one of their own calls: their thread cannot be joined
    // there, so they are kept until the process ends.
    std::vector<std::shared_ptr<Registration>> retired;
};

Registry& registry() {
    static Registry* r = new Registry;
    return *r;
}

void freeRow(DmiRowData* r) {
    if (r == nullptr) return;
    mem::clearRowData(*r);
    std::free(r);
}

// Runs one call's entry point and writes the reply after the status placeholder.
DmiErrorStatus runCall(const DmiRegisterInfo& e, wire::Reader& r, wire::Writer& w) {
    const std::uint32_t code = r.u32();
    switch (code) {
    case kCiGet:
    case kCiGetNext: {
        const DmiId comp = r.u32(), group = r.u32(), attr = r.u32();
        DmiString* language = r.string();
        DmiAttributeValues* keys = r.attributeValues();
        DmiErrorStatus status = DMIERR_ILL_FORMED_COMMAND;
        DmiAttributeData* data = nullptr;
        auto fn = code == kCiGet ? e.ciGetAttribute : e.ciGetNextAttribute;
        if (!r.failed() && r.atEnd())
            status = fn != nullptr ? fn(comp, group, attr, language, keys, &data)
                                   : static_cast<DmiErrorStatus>(DMIERR_DIRECT_INTERFACE_NOT_REGISTERED);
        if (status == 0 && data != nullptr) {
            w.u8(1);
            w.unionValue(data->data);
        } else {
            w.u8(0);
        }
        ReleaseDmiAttributeData(data, 0);
        mem::freeString(language);
        mem::freeAttributeValues(keys);
        return status;
    }
    case kCiReserve:
    case kCiRelease:
    case kCiSet: {
        const DmiId comp = r.u32(), group = r.u32(), attr = r.u32();
        DmiString* language = code == kCiSet ? r.string() : nullptr;
        DmiAttributeValues* keys = r.attributeValues();
        DmiDataUnion* value = r.unionPtr();
        DmiErrorStatus status = DMIERR_ILL_FORMED_COMMAND;
        if (!r.failed() && r.atEnd()) {
            status = DMIERR_DIRECT_INTERFACE_NOT_REGISTERED;
            if (code == kCiSet && e.ciSetAttribute != nullptr)
                status = e.ciSetAttribute(comp, group, attr, language, keys, value);
            else if (code == kCiReserve && e.ciReserveAttribute != nullptr)
                status = e.ciReserveAttribute(comp, group, attr, keys, value);
            else if (code == kCiRelease && e.ciReleaseAttribute != nullptr)
                status = e.ciReleaseAttribute(comp, group, attr, keys, value);
        }
        mem::freeString(language);
        mem::freeAttributeValues(keys);
        mem::freeUnion(value);
        return status;
    }
    case kCiAddRow:
    case kCiDeleteRow: {
        DmiRowData* row = r.rowDataPtr();
        DmiErrorStatus status = DMIERR_ILL_FORMED_COMMAND;
        auto fn = code == kCiAddRow ? e.ciAddRow : e.ciDeleteRow;
        if (!r.failed() && r.atEnd() && row != nullptr)
            status = fn != nullptr ? fn(row) : static_cast<DmiErrorStatus>(DMIERR_DIRECT_INTERFACE_NOT_REGISTERED);
        freeRow(row);
        return status;
    }
    default: return DMIERR_ILLEGAL_COMMAND;
    }
}

void answer(Registration& reg, std::uint32_t requestId, const std::vector<std::uint8_t>& payload) {
    wire::Writer w(wire::FrameKind::CiReply, requestId);
    const std::size_t statusAt = w.size();
    w.u32(0);
    DmiErrorStatus status = DMIERR_DIRECT_INTERFACE_NOT_REGISTERED;
    if (!reg.closed.load()) {
        wire::Reader r(payload.data(), payload.size());
        r.u32();  // the registration, already matched
        status = runCall(reg.entries, r, w);
    }
    w.patchU32(statusAt, status);
    reg.link->send(w.finish());
}

}  // namespace

bool dispatchCiCall(const std::shared_ptr<Link>& link, std::uint32_t requestId,
                    std::vector<std::uint8_t>& payload) {
    wire::Reader r(payload.data(), payload.size());
    const std::uint32_t spId = r.u32();
    if (r.failed()) return false;
    Registry& g = registry();
    std::lock_guard lock(g.mutex);
    for (auto& [h, reg] : g.byHandle) {
        if (reg->link != link || reg->spId != spId) continue;
        Registration* raw = reg.get();
        const std::size_t bytes = payload.size();
        return raw->queue.post([raw, requestId, p = std::move(payload)] { answer(*raw, requestId, p); }, bytes,
                               kMaxWaitingCalls, kMaxWaitingCallBytes);
    }
    return false;
}

}  // namespace dmi::client

namespace client = dmi::client;
namespace wire = dmi::wire;

extern "C" {

DmiErrorStatus DmiRegisterCi(DmiRegisterInfo* regInfo, DmiHandle* handle, DmiString** dmiSpecLevel) {
    if (handle != nullptr) *handle = 0;
    if (dmiSpecLevel != nullptr) *dmiSpecLevel = nullptr;
    if (regInfo == nullptr || handle == nullptr) return DMIERR_ILL_FORMED_COMMAND;
    const std::optional<dmi::Endpoint> where = client::current();
    DmiErrorStatus status = 0;
    std::shared_ptr<dmi::Link> link = client::linkTo(where ? *where : client::localEndpoint(), status);
    if (!link) return status;
    std::vector<std::uint8_t> payload;
    status = link->call(wire::Command::RegisterCi, 0,
                        [regInfo](wire::Writer& w) {
                            w.u32(regInfo->compId);
                            w.accessDataList(regInfo->accessList);
                        },
                        payload);
    if (status != 0) return status;
    wire::Reader r(payload.data(), payload.size());
    status = r.u32();
    const std::uint32_t spId = r.u32();
    DmiString* level = r.string();
    if (r.failed()) {
        dmi::mem::freeString(level);
        return DMIERR_RPC_GENERAL_FAILURE;
    }
    if (status != 0) {
        dmi::mem::freeString(level);
        return status;
    }
    auto reg = std::make_shared<client::Registration>();
    reg->link = std::move(link);
    reg->spId = spId;
    reg->entries = *regInfo;
    reg->entries.accessList = nullptr;  // the SP holds the list; nothing of the caller is kept
    reg->handle = client::allocateHandle();
    {
        auto& g = client::registry();
        std::lock_guard lock(g.mutex);
        g.byHandle[reg->handle] = reg;
    }
    *handle = reg->handle;
    if (dmiSpecLevel != nullptr)
        *dmiSpecLevel = level;
    else
        dmi::mem::freeString(level);
    return 0;
}

DmiErrorStatus DmiUnregisterCi(DmiHandle handle) {
    auto& g = client::registry();
    std::shared_ptr<client::Registration> reg;
    {
        std::lock_guard lock(g.mutex);
        auto it = g.byHandle.find(handle);
        if (it == g.byHandle.end()) return DMIERR_ILLEGAL_HANDLE;
        reg = std::move(it->second);
        g.byHandle.erase(it);
        reg->closed.store(true);
    }
    // Calls already queued are answered as unregistered; a running one is waited for.
    std::vector<std::uint8_t> payload;
    const std::uint32_t spId = reg->spId;
    DmiErrorStatus status = reg->link->call(
        wire::Command::UnregisterCi, 0, [spId](wire::Writer& w) { w.u32(spId); }, payload);
    if (status == 0) {
        wire::Reader r(payload.data(), payload.size());
        status = r.u32();
        if (r.failed()) status = DMIERR_RPC_GENERAL_FAILURE;
    }
    // A link that dropped took the registration with it on the SP's side.
    if (status == DMIERR_RPC_COMM_FAILURE) status = 0;
    if (reg->queue.onOwnThread()) {
        std::lock_guard lock(g.mutex);
        g.retired.push_back(std::move(reg));
    } else {
        reg->queue.stop();
    }
    return status;
}

}  // extern "C"
