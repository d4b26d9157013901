// Connection set-up, the lists of RPC types and transports, and the subscriber address.
#include "alloc.h"
#include "client_state.h"
#include "dmi/dmilink.h"

#include <atomic>
#include <cctype>
#include <string>
#include <vector>

namespace dmi::client {

// Gets a link, sends Register on it and records the session. A failure at any step leaves *handle
// at 0 and adds no session, but a link that was opened stays in the table for the next attempt.
DmiErrorStatus registerAt(const Endpoint& where, DmiHandle* handle) {
    if (handle != nullptr) *handle = 0;
    DmiErrorStatus status = 0;
    std::shared_ptr<Link> link = linkTo(where, status);
    if (!link) return status;
    std::vector<std::uint8_t> payload;
    // Register goes out with SP handle 0 because the session's handle only arrives in the reply.
    status = link->call(wire::Command::Register, 0, nullptr, payload);
    if (status != 0) return status;
    wire::Reader r(payload.data(), payload.size());
    status = r.u32();
    // Read before the status is examined, so even a refusal must carry this field, or the answer
    // becomes a general failure.
    const std::uint32_t spHandle = r.u32();
    if (r.failed()) return DMIERR_RPC_GENERAL_FAILURE;
    if (status != 0) return status;
    const DmiHandle h = addSession(std::move(link), spHandle);
    if (handle != nullptr) *handle = h;
    return 0;
}

}  // namespace dmi::client

namespace {

std::atomic<std::uint32_t> nextConnection{1};

// Trailing NULs go first, so "DCE" with size 4 becomes "dce" and matches a literal.
std::string lower(const DmiString* s) {
    std::string t;
    if (s != nullptr && s->body != nullptr) t.assign(s->body, s->size);
    while (!t.empty() && t.back() == '\0') t.pop_back();
    for (char& c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return t;
}

DmiStringList* listOf(const std::vector<const char*>& texts) {
    auto* l = dmi::mem::allocArray<DmiStringList>(1);
    if (l == nullptr) return nullptr;
    l->list = dmi::mem::allocArray<DmiString*>(texts.size());
    if (l->list == nullptr) {
        std::free(l);
        return nullptr;
    }
    // Set before the entries are filled, so that freeStringList gets a list with its count in
    // place if one of them fails.
    l->count = static_cast<std::uint32_t>(texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        l->list[i] = dmi::mem::makeStringFromText(texts[i]);
        if (l->list[i] == nullptr) {
            dmi::mem::freeStringList(l);
            return nullptr;
        }
    }
    return l;
}

}  // namespace

extern "C" {

// Works for this one session only; the endpoint DmiRegister uses is left unchanged.
DmiErrorStatus RegisterOverConnection(DmiHandle* handle, ConnectionInfo* connection) {
    if (handle != nullptr) *handle = 0;
    dmi::Endpoint where;
    const DmiErrorStatus status = dmi::client::resolve(connection, where);
    if (status != 0) return status;
    return dmi::client::registerAt(where, handle);
}

DmiErrorStatus OpenConnection(ConnectionInfo* connection, uint32_t* opened) {
    dmi::Endpoint where;
    DmiErrorStatus status = dmi::client::resolve(connection, where);
    if (status != 0) return status;
    // A null `opened` means close. It clears the current connection only if that is the same
    // endpoint, and otherwise still answers 0. Links and sessions stay open.
    if (opened == nullptr) {
        const auto cur = dmi::client::current();
        if (cur && cur->key() == where.key()) dmi::client::setCurrent(std::nullopt);
        return 0;
    }
    *opened = 0;
    // The link is opened before the endpoint becomes current, so a failed open keeps the previous
    // one.
    if (!dmi::client::linkTo(where, status)) return status;
    dmi::client::setCurrent(where);
    *opened = nextConnection.fetch_add(1);
    return 0;
}

DmiErrorStatus GetRpcTypeList(DmiStringList** rpcTypes) {
    if (rpcTypes == nullptr) return DMIERR_ILL_FORMED_COMMAND;
    *rpcTypes = listOf({"local", "dce", "onc"});
    return *rpcTypes != nullptr ? 0 : DMIERR_OUT_OF_MEMORY;
}

DmiErrorStatus GetTransportList(DmiString* rpcType, DmiStringList** transports) {
    if (transports == nullptr) return DMIERR_ILL_FORMED_COMMAND;
    *transports = nullptr;
    // A null rpcType gives an empty string here and ends as transport unavailable.
    const std::string rpc = lower(rpcType);
    if (rpc == "local")
        *transports = listOf({"ncalrpc"});
    else if (rpc == "dce")
        *transports = listOf({"ncacn_ip_tcp"});
    else if (rpc == "onc")
        *transports = listOf({"tcp"});
    else
        return DMIERR_RPC_TRANSPORT_UNAVAILABLE;
    return *transports != nullptr ? 0 : DMIERR_OUT_OF_MEMORY;
}

// Ignores the RPC type and transport: the process has one address for all of them.
DmiErrorStatus GetSubscriberAddress(DmiString*, DmiString*, DmiString** address) {
    if (address == nullptr) return DMIERR_ILL_FORMED_COMMAND;
    *address = dmi::mem::makeStringFromText(dmi::client::subscriberAddress());
    return *address != nullptr ? 0 : DMIERR_OUT_OF_MEMORY;
}

}  // extern "C"
