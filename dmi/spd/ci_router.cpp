// Component-instrumentation registrations and the calls the SP makes to them, with their
// time-out and the failure of calls whose client went away.
#include "dmispd/ci_router.h"

#include <chrono>

namespace dmispd {

void CiRouter::setSender(Sender sender) {
    std::lock_guard lock(mutex_);
    sender_ = std::move(sender);
}

void CiRouter::setTimeout(std::uint32_t ms) {
    std::lock_guard lock(mutex_);
    timeoutMs_ = ms;
}

std::uint32_t CiRouter::add(CiRegistration r) {
    std::lock_guard lock(mutex_);
    r.id = nextRegistration_++;
    const std::uint32_t id = r.id;
    registrations_[id] = std::move(r);
    count_.store(registrations_.size());
    return id;
}

bool CiRouter::remove(std::uint64_t client, std::uint32_t id) {
    std::lock_guard lock(mutex_);
    auto it = registrations_.find(id);
    if (it == registrations_.end() || it->second.client != client) return false;
    registrations_.erase(it);
    count_.store(registrations_.size());
    return true;
}

void CiRouter::dropClient(std::uint64_t client) {
    std::lock_guard lock(mutex_);
    for (auto it = registrations_.begin(); it != registrations_.end();) {
        if (it->second.client == client)
            it = registrations_.erase(it);
        else
            ++it;
    }
    count_.store(registrations_.size());
    for (auto& [id, p] : pending_) {
        if (p->client != client) continue;
        p->done = true;
        p->payload.clear();
    }
    cv_.notify_all();
}

void CiRouter::dropComponent(std::uint32_t compId) {
    std::lock_guard lock(mutex_);
    std::erase_if(registrations_, [compId](const auto& entry) { return entry.second.compId == compId; });
    count_.store(registrations_.size());
}

std::optional<std::uint32_t> CiRouter::covering(std::uint32_t comp, std::uint32_t group,
                                                std::uint32_t attr) const {
    std::lock_guard lock(mutex_);
    // Ids grow with each add, so walking the map backwards meets the newest first. An access pair
    // (5, 0) covers every attribute of group 5; (5, 2) covers attribute 2 and a query for
    // attribute 0, but not attribute 3.
    for (auto it = registrations_.rbegin(); it != registrations_.rend(); ++it) {
        if (it->second.compId != comp) continue;
        for (const auto& [g, a] : it->second.access)
            if (g == group && (a == 0 || attr == 0 || a == attr)) return it->first;
    }
    return std::nullopt;
}

bool CiRouter::serves(std::optional<std::uint32_t> comp) const {
    if (count_.load() == 0) return false;  // the common case, without the lock
    std::lock_guard lock(mutex_);
    if (!comp) return !registrations_.empty();
    for (const auto& [id, r] : registrations_)
        if (r.compId == *comp) return true;
    return false;
}

std::size_t CiRouter::registrationsOf(std::uint64_t client) const {
    if (count_.load() == 0) return 0;
    std::lock_guard lock(mutex_);
    std::size_t n = 0;
    for (const auto& [id, r] : registrations_) n += r.client == client ? 1 : 0;
    return n;
}

std::vector<CiRegistration> CiRouter::list() const {
    std::lock_guard lock(mutex_);
    std::vector<CiRegistration> out;
    for (const auto& [id, r] : registrations_) out.push_back(r);
    return out;
}

DmiErrorStatus CiRouter::call(std::uint32_t registration, CiCode code,
                              const std::function<void(dmi::wire::Writer&)>& args,
                              std::vector<std::uint8_t>& outputs) {
    outputs.clear();
    Pending pending;
    std::uint32_t requestId = 0;
    Sender sender;
    std::uint32_t timeout = 0;
    {
        std::lock_guard lock(mutex_);
        auto it = registrations_.find(registration);
        if (it == registrations_.end() || !sender_) return DMIERR_DIRECT_INTERFACE_NOT_REGISTERED;
        pending.client = it->second.client;
        requestId = nextRequest_++;
        if (requestId == 0) requestId = nextRequest_++;
        // The entry has to exist before the frame goes out, or a fast reply would find nothing and
        // be dropped. It points into this call's stack, so it is erased under the lock before the
        // function returns.
        pending_[requestId] = &pending;
        sender = sender_;
        timeout = timeoutMs_;
    }
    dmi::wire::Writer w(dmi::wire::FrameKind::CiCall, requestId);
    w.u32(registration);
    w.u32(static_cast<std::uint32_t>(code));
    if (args) args(w);
    bool sent = !w.tooLarge() && sender(pending.client, w.finish());
    std::unique_lock lock(mutex_);
    if (sent)
        cv_.wait_for(lock, std::chrono::milliseconds(timeout), [&pending] { return pending.done; });
    pending_.erase(requestId);
    // A 3-byte reply counts as a failure; a 4-byte one is a bare status with empty outputs.
    if (!pending.done || pending.payload.size() < 4) return DMIERR_DIRECT_INTERFACE_NOT_REGISTERED;
    dmi::wire::Reader r(pending.payload.data(), pending.payload.size());
    const DmiErrorStatus status = r.u32();
    outputs.assign(pending.payload.begin() + 4, pending.payload.end());
    return status;
}

void CiRouter::onReply(std::uint64_t client, std::uint32_t requestId,
                       std::vector<std::uint8_t> payload) {
    std::lock_guard lock(mutex_);
    auto it = pending_.find(requestId);
    // Drops a reply that comes after the timeout, from a client other than the one called, or a
    // second time for the same request.
    if (it == pending_.end() || it->second->client != client || it->second->done) return;
    it->second->payload = std::move(payload);
    it->second->done = true;
    cv_.notify_all();
}

}  // namespace dmispd
