// Sessions and configuration: DmiRegister, DmiUnregister, DmiGetVersion, DmiGetConfig and
// DmiSetConfig. Sessions are not stored data: they live in memory only.
#include "service_support.h"

#include "values.h"

namespace dmispd {

using namespace support;

Result Service::doRegister(const ClientInfo& c, Reader& r, Writer& w) {
    if (badArgs(r)) return malformed();
    {
        std::unique_lock lock(sessionMutex_);
        std::uint32_t open = 0;
        for (const auto& [handle, s] : sessions_) open += s.client == c.id ? 1 : 0;
        if (limits_.sessionsPerClient != 0 && open >= limits_.sessionsPerClient) {
            log("a client has " + std::to_string(open) + " sessions open; DmiRegister refused (sessions per client)");
            return fail(DMIERR_OUT_OF_MEMORY);
        }
    }
    const std::uint32_t h = nextSessionHandle();
    if (h == 0) return fail(DMIERR_OUT_OF_MEMORY);
    {
        std::unique_lock lock(sessionMutex_);
        sessions_[h] = Session{c.id, kDefaultLanguage};
    }
    w.u32(h);
    return ok();
}

Result Service::doUnregister(std::uint32_t h, Reader& r) {
    if (badArgs(r)) return malformed();
    std::unique_lock lock(sessionMutex_);
    sessions_.erase(h);
    return ok(false);
}

Result Service::doGetVersion(Reader& r, Writer& w) {
    if (badArgs(r)) return malformed();
    w.text("V2.0");
    w.text("Velt DMI Service Provider");
    w.u8(1);
    w.u32(2);
    w.u32(DMI_MIF_FILE_NAME);
    w.u32(DMI_MIF_FILE_DATA);
    return ok();
}

Result Service::doGetConfig(std::uint32_t h, Reader& r, Writer& w) {
    if (badArgs(r)) return malformed();
    std::shared_lock lock(sessionMutex_);
    auto it = sessions_.find(h);
    if (it == sessions_.end()) return fail(DMIERR_ILLEGAL_HANDLE);
    w.text(it->second.language);
    return ok();
}

Result Service::doSetConfig(std::uint32_t h, Reader& r) {
    OwnedString language(r.string());
    if (badArgs(r)) return malformed();
    if (!language || language->body == nullptr) return fail(DMIERR_ILLEGAL_TO_SET);
    const std::string text = textOf(language.get());
    if (!wellFormedLanguage(text)) return fail(DMIERR_ILLEGAL_TO_SET);
    std::unique_lock lock(sessionMutex_);
    auto it = sessions_.find(h);
    if (it == sessions_.end()) return fail(DMIERR_ILLEGAL_HANDLE);
    it->second.language = text;
    return ok(false);
}

}  // namespace dmispd
