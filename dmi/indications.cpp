// Indication delivery and unasked frames. A link's reader hands every unasked frame to the
// delivery thread; callbacks and instrumentation calls never run on a reader.
#include "alloc.h"
#include "callback_queue.h"
#include "client_state.h"
#include "dmi/dmilink.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace dmi::client {

namespace {

// Two locks with separate jobs: mutex guards table and haveTable and is held just long enough to
// read or replace them, while running is held for a whole callback. deliver takes running first
// and mutex inside it, so code that holds mutex must not go on to take running.
struct Delivery {
    std::mutex mutex;
    DmiIndicationCallbacks table{};
    bool haveTable = false;
    std::atomic<bool> delivering{false};
    std::mutex running;  // held while a callback runs, so that stopping can wait for it
    CallbackQueue queue;
};

// Unasked frames beyond this many, or these many bytes, waiting are dropped (and the drops
// logged): an SP cannot make the library grow without bound.
constexpr std::size_t kMaxWaiting = 10000;
constexpr std::size_t kMaxWaitingBytes = 64u << 20;

// Allocated once and never destroyed, so the delivery thread can still use the queue and locks
// while the process runs its static destructors.
Delivery& delivery() {
    static Delivery* d = new Delivery;
    return *d;
}

// Returns a copy so that mutex is free again before a callback starts. A callback may therefore
// call SetIndicationCallbacks without deadlocking on it.
DmiIndicationCallbacks tableCopy(bool& have) {
    Delivery& d = delivery();
    std::lock_guard lock(d.mutex);
    have = d.haveTable;
    return d.table;
}

// The link whose indication the delivery thread is handing to a callback now (0: none).
thread_local std::uint32_t deliveringLink = 0;

class DeliveringFor {
public:
    explicit DeliveringFor(std::uint32_t link) { deliveringLink = link; }
    ~DeliveringFor() { deliveringLink = 0; }
    DeliveringFor(const DeliveringFor&) = delete;
    DeliveringFor& operator=(const DeliveringFor&) = delete;
};

// Decodes one indication (see wire.h) that came over the link and calls its callback.
void deliver(const std::vector<std::uint8_t>& payload, std::uint32_t link) {
    std::lock_guard running(delivery().running);
    const DeliveringFor during(link);
    bool have = false;
    const DmiIndicationCallbacks cb = tableCopy(have);
    if (!have || !delivery().delivering.load()) return;
    wire::Reader r(payload.data(), payload.size());
    const std::uint32_t code = r.u32();
    const DmiUnsigned handle = r.u32();
    DmiNodeAddress sender{};
    if (!r.nodeAddress(sender)) return;
    switch (code) {
    case 1: {
        DmiString* language = r.string();
        const DmiId comp = r.u32();
        DmiDate* when = r.date();
        DmiMultiRowData* rows = r.multiRowData();
        if (!r.failed() && cb.deliverEvent != nullptr)
            cb.deliverEvent(handle, &sender, language, comp, when, rows);
        mem::freeString(language);
        std::free(when);
        mem::freeMultiRowData(rows);
        break;
    }
    case 2: {
        DmiComponentInfo* info = r.componentInfoPtr();
        if (!r.failed() && cb.componentAdded != nullptr) cb.componentAdded(handle, &sender, info);
        mem::freeComponentInfo(info);
        break;
    }
    case 3: {
        const DmiId comp = r.u32();
        if (!r.failed() && cb.componentDeleted != nullptr) cb.componentDeleted(handle, &sender, comp);
        break;
    }
    case 4:
    case 5: {
        const DmiId comp = r.u32();
        DmiString* language = r.string();
        auto fn = code == 4 ? cb.languageAdded : cb.languageDeleted;
        if (!r.failed() && fn != nullptr) fn(handle, &sender, comp, language);
        mem::freeString(language);
        break;
    }
    case 6: {
        const DmiId comp = r.u32();
        DmiGroupInfo* info = r.groupInfoPtr();
        if (!r.failed() && cb.groupAdded != nullptr) cb.groupAdded(handle, &sender, comp, info);
        mem::freeGroupInfo(info);
        break;
    }
    case 7: {
        const DmiId comp = r.u32();
        const DmiId group = r.u32();
        if (!r.failed() && cb.groupDeleted != nullptr) cb.groupDeleted(handle, &sender, comp, group);
        break;
    }
    case 8: {
        const std::uint8_t expired = r.u8();
        DmiRowData* row = r.rowDataPtr();
        if (!r.failed() && cb.subscriptionNotice != nullptr)
            cb.subscriptionNotice(handle, &sender, expired, row);
        if (row != nullptr) {
            mem::clearRowData(*row);
            std::free(row);
        }
        break;
    }
    default: break;
    }
    mem::clearNodeAddress(sender);
}

// A call for no registration of this process is refused.
void refuseCi(const std::weak_ptr<Link>& weak, std::uint32_t requestId) {
    auto link = weak.lock();
    if (!link) return;
    wire::Writer w(wire::FrameKind::CiReply, requestId);
    w.u32(DMIERR_DIRECT_INTERFACE_NOT_REGISTERED);
    link->send(w.finish());
}

void noteDropped(const char* what, std::size_t bytes) {
    // One line a second at the most, with what was dropped since the last one.
    static std::mutex mutex;
    static std::size_t dropped = 0, droppedBytes = 0;
    static std::chrono::steady_clock::time_point last{};
    std::lock_guard lock(mutex);
    ++dropped;
    droppedBytes += bytes;
    const auto now = std::chrono::steady_clock::now();
    if (now - last < std::chrono::seconds(1)) return;
    std::fprintf(stderr, "dmilink: dropped %zu frame(s) of %zu bytes that the Service Provider sent unasked (last: %s); "
                         "%zu frames or %zu bytes may wait\n",
                 dropped, droppedBytes, what, kMaxWaiting, kMaxWaitingBytes);
    dropped = droppedBytes = 0;
    last = now;
}

}  // namespace

void onUnasked(Link& link, wire::FrameKind kind, std::uint32_t requestId, std::vector<std::uint8_t> payload) {
    const std::size_t bytes = payload.size();
    if (kind == wire::FrameKind::Indication) {
        if (!delivery().queue.post([p = std::move(payload), from = link.serial()] { deliver(p, from); }, bytes,
                                   kMaxWaiting, kMaxWaitingBytes))
            noteDropped("an indication", bytes);
    } else if (kind == wire::FrameKind::CiCall) {
        auto strong = link.shared_from_this();
        if (dispatchCiCall(strong, requestId, payload)) return;
        std::weak_ptr<Link> weak = strong;
        if (!delivery().queue.post([weak, requestId] { refuseCi(weak, requestId); }, 0, kMaxWaiting, kMaxWaitingBytes))
            noteDropped("an instrumentation call", bytes);
    }
}

}  // namespace dmi::client

extern "C" {

// The table is copied, so the caller need not keep its struct; null removes all callbacks. A
// callback already running finishes from the old copy, and the next indication sees the new table.
DmiErrorStatus SetIndicationCallbacks(const DmiIndicationCallbacks* callbacks, uint32_t) {
    auto& d = dmi::client::delivery();
    std::lock_guard lock(d.mutex);
    if (callbacks == nullptr) {
        d.table = DmiIndicationCallbacks{};
        d.haveTable = false;
    } else {
        d.table = *callbacks;
        d.haveTable = true;
    }
    return DMIERR_NO_ERROR;
}

DmiErrorStatus StartIndicationDelivery(void) {
    // Indications are queued even while delivery is off and are judged when their turn comes, so
    // one that arrived before this call can still be delivered after it.
    dmi::client::delivery().delivering.store(true);
    return DMIERR_NO_ERROR;
}

uint32_t GetIndicationLink(void) { return dmi::client::deliveringLink; }

uint32_t GetSessionLink(DmiHandle handle) { return dmi::client::sessionLink(handle); }

DmiErrorStatus StopIndicationDelivery(void) {
    auto& d = dmi::client::delivery();
    // The flag must be cleared before running is waited for: a callback in progress is waited out,
    // and each later deliver sees false. Waiting on the delivery thread itself would deadlock,
    // since deliver already holds running there.
    d.delivering.store(false);
    // Once this returns no callback runs (unless it is called from a callback itself).
    if (!d.queue.onOwnThread()) std::lock_guard running(d.running);
    return DMIERR_NO_ERROR;
}

}  // extern "C"
