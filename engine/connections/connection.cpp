// Constructing, connecting, holding and destroying a connection.
#include "connections/connection.h"

#include <cstring>
#include <new>
#include <utility>

#include "dmi/dmilink.h"
#include "dmi/dmistruct.h"
#include "commands/dmi2_cmd_base.h"
#include "database/database.h"
#include "platform/paths.h"
#include "platform/thread.h"
#include "platform/timing.h"
#include "run/request_block.h"

namespace {

std::atomic<std::uint32_t>& lastConnectionId()
{
    static std::atomic<std::uint32_t> last{0};
    return last;
}

std::uint32_t issueConnectionId()
{
    std::uint32_t id = lastConnectionId().fetch_add(1) + 1;
    while (id == 0) {
        id = lastConnectionId().fetch_add(1) + 1;
    }
    return id;
}

// A DmiString of size 0 and no text.
DmiString* emptyDmiString()
{
    auto* s = static_cast<DmiString*>(std::calloc(1, sizeof(DmiString)));
    return s;
}

DmiString* dmiStringOf(const char* text)
{
    DmiString* s = nullptr;
    return DteSetDmiStringText(&s, text) != 0 ? s : nullptr;
}

// Fills the node address; false when a string cannot be made.
bool fillNodeAddress(DteConnection& c, const char* target, const char* rpcType, const char* transport)
{
    ConnectionInfo& a = c.nodeAddress;
    if (platform::equalsNoCase(transport, "ncalrpc")) {
        c.local = 1;
        a.target = emptyDmiString();
        a.rpcType = dmiStringOf(rpcType);
        a.transport = dmiStringOf(transport);
    } else if (platform::equalsNoCase(rpcType, "local")) {
        c.local = 1;
        a.target = emptyDmiString();
        a.rpcType = dmiStringOf(rpcType);
        a.transport = emptyDmiString();
    } else {
        a.target = dmiStringOf(target);
        a.rpcType = dmiStringOf(rpcType);
        a.transport = dmiStringOf(transport);
    }
    return a.target != nullptr && a.rpcType != nullptr && a.transport != nullptr;
}

void freeNodeAddress(ConnectionInfo& a)
{
    DteFreeDmiString(a.target);
    DteFreeDmiString(a.rpcType);
    DteFreeDmiString(a.transport);
    a = ConnectionInfo{};
}

void destroy(DteConnection* c)
{
    DteStopBrowseScan(*c);
    const DmiHandle handle = c->dmiHandle.load();
    if (handle != 0) {
        if (c->wantIndications == 1 && c->local == 0) {
            DteUnsubscribeIndications(*c);
            DteFreeRequestBlock(&c->indicationRequest, kDteFreeRowData);
        }
        c->status.store(DmiUnregister(handle));
        c->dmiHandle.store(0);
    }
    DteFreeRequestBlock(&c->indicationRequest, kDteFreeAllMembers);
    freeNodeAddress(c->nodeAddress);
    DteDeleteConnectionDatabase(c->internalDatabase.exchange(0));
    DteDeleteConnectionDatabase(c->browseCache.exchange(0));
    if (c->subscriberAddress != nullptr) {
        DmiErrorStatus ignored = 0;
        ReleaseDmiString(c->subscriberAddress, GetDefaultMemoryContext(&ignored));
        c->subscriberAddress = nullptr;
    }
    delete c;
}

}  // namespace

void DteAcquireConnection(DteConnection* connection)
{
    if (connection != nullptr) {
        connection->references.fetch_add(1);
    }
}

void DteReleaseConnection(DteConnection* connection)
{
    if (connection != nullptr && connection->references.fetch_sub(1) == 1) {
        destroy(connection);
    }
}

DteConnectionRef DteConnectionRef::adopt(DteConnection* connection)
{
    DteConnectionRef ref;
    ref.connection_ = connection;
    return ref;
}

DteConnectionRef DteConnectionRef::share(DteConnection* connection)
{
    DteAcquireConnection(connection);
    return adopt(connection);
}

DteConnectionRef::DteConnectionRef(const DteConnectionRef& other) : connection_(other.connection_)
{
    DteAcquireConnection(connection_);
}

DteConnectionRef::DteConnectionRef(DteConnectionRef&& other) noexcept : connection_(other.connection_)
{
    other.connection_ = nullptr;
}

DteConnectionRef& DteConnectionRef::operator=(DteConnectionRef other) noexcept
{
    std::swap(connection_, other.connection_);
    return *this;
}

DteConnectionRef::~DteConnectionRef() { reset(); }

void DteConnectionRef::reset()
{
    DteReleaseConnection(std::exchange(connection_, nullptr));
}

DteConnection* DteConnectionRef::release() { return std::exchange(connection_, nullptr); }

DteConnection* DteConstructConnection(const char* target, const char* rpcType, const char* transport,
                                      std::uint16_t wantIndications)
{
    auto* c = new (std::nothrow) DteConnection;
    if (c == nullptr) {
        return nullptr;
    }
    c->id = issueConnectionId();
    DteInitRequestBlock(&c->indicationRequest);
    if (target == nullptr || rpcType == nullptr || transport == nullptr) {
        return c;
    }
    try {
        c->target = DteTextHolder(target);
        c->rpcType = DteTextHolder(rpcType);
        c->transport = DteTextHolder(transport);
    } catch (const std::bad_alloc&) {
        c->status.store(kDteMallocFailed);
        return c;
    }
    if (!fillNodeAddress(*c, target, rpcType, transport)) {
        c->status.store(kDteMallocFailed);
        return c;
    }
    DmiHandle handle = 0;
    const DmiErrorStatus status = RegisterOverConnection(&handle, &c->nodeAddress);
    c->dmiHandle.store(status == 0 ? handle : 0);
    c->status.store(status);
    if (status == 0) {
        c->wantIndications = wantIndications;
        if (wantIndications == 1 && c->local == 0) {
            DteSubscribeIndications(*c);
        }
    }
    return c;
}

void DteDestroyConnection(DteConnection* connection) { DteReleaseConnection(connection); }

void DteUnregisterSession(DteConnection* connection, std::uint16_t useInvalidHandle)
{
    if (connection == nullptr) {
        return;
    }
    const DmiHandle handle = connection->dmiHandle.load();
    if (handle == 0) {
        return;
    }
    const DmiErrorStatus status = DmiUnregister(useInvalidHandle != 0 ? DteInvalidIdMarker : handle);
    connection->status.store(status);
    if (status == 0) {
        connection->dmiHandle.store(0);
    }
}

const char* DteConnectionTargetText(const DteConnection* connection)
{
    return connection != nullptr ? connection->target.text() : nullptr;
}

const char* DteConnectionRpcTypeText(const DteConnection* connection)
{
    return connection != nullptr ? connection->rpcType.text() : nullptr;
}

const char* DteConnectionTransportText(const DteConnection* connection)
{
    return connection != nullptr ? connection->transport.text() : nullptr;
}

std::string DteGetConnectionTarget(const DteConnection* connection)
{
    return connection != nullptr ? connection->target.GetText() : std::string();
}

std::string DteGetConnectionRpcType(const DteConnection* connection)
{
    return connection != nullptr ? connection->rpcType.GetText() : std::string();
}

std::string DteGetConnectionTransport(const DteConnection* connection)
{
    return connection != nullptr ? connection->transport.GetText() : std::string();
}

DteStatus DteGetConnectionStatus(const DteConnection* connection)
{
    return connection != nullptr ? connection->status.load() : kDteNotConnected;
}

DmiHandle DteGetConnectionHandle(const DteConnection* connection)
{
    return connection != nullptr ? connection->dmiHandle.load() : 0;
}

std::uint16_t DteIsLocalConnection(const DteConnection* connection)
{
    return connection != nullptr ? connection->local : 0;
}

DteHandle DteGetConnectionDatabase(const DteConnection* connection)
{
    return connection != nullptr ? connection->internalDatabase.load() : 0;
}

DteHandle DteGetConnectionBrowseCache(const DteConnection* connection)
{
    return connection != nullptr ? connection->browseCache.load() : 0;
}

std::uint32_t DteConnectionId(const DteConnection* connection)
{
    return connection != nullptr ? connection->id : 0;
}

std::uint16_t DteSameNode(const DteConnection* connection, const char* target, const char* rpcType,
                          const char* transport)
{
    if (connection == nullptr || target == nullptr || rpcType == nullptr || transport == nullptr) {
        return 0;
    }
    const char* own[] = {connection->target.text(), connection->rpcType.text(), connection->transport.text()};
    const char* given[] = {target, rpcType, transport};
    for (int i = 0; i < 3; ++i) {
        if (own[i] == nullptr || !platform::equalsNoCase(own[i], given[i])) {
            return 0;
        }
    }
    return 1;
}
