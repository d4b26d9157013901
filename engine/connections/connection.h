// The engine's link to one DMI Service Provider, with its lifetime: a connection is held by
// references (the connection list or the session registry holds one, each command cell that
// uses it another), so closing it never frees it under a command that still runs; commands
// issued after the close no longer find it.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "dmi/dmitypes.h"
#include "engine/dte_connection.h"
#include "engine/dte_request.h"
#include "engine/dte_types.h"
#include "pool/text_holder.h"

inline constexpr DteStatus kDteNotConnected = 0x60000E01;
inline constexpr DteStatus kDteMallocFailed = 0x60000703;

// Browse-scan states a connection passes.
inline constexpr std::uint32_t kDteScanNotStarted = 256;
inline constexpr std::uint32_t kDteScanFailed = 3584;
inline constexpr std::uint32_t kDteScanDone = 3841;

struct DteConnection {
    std::atomic<DteStatus> status{kDteNotConnected};
    std::atomic<DmiHandle> dmiHandle{0};
    ConnectionInfo nodeAddress{};  // target, RPC type, transport as sent; owned
    std::atomic<DteHandle> internalDatabase{0};
    std::atomic<DteHandle> browseCache{0};
    std::atomic<std::uint32_t> scanState{kDteScanNotStarted};
    std::atomic<std::uint32_t> scanBusy{0};
    std::atomic<std::uint16_t> subscribed{0};
    std::atomic<std::uint16_t> filtered{0};
    std::uint16_t wantIndications = 0;
    std::uint16_t local = 0;
    DteTextHolder target;
    DteTextHolder rpcType;
    DteTextHolder transport;
    DmiString* subscriberAddress = nullptr;  // released through the client library
    std::uint32_t subscriptionGroupId = 0;   // the SP's subscription group on component 1
    std::uint32_t filterGroupId = 0;         // the SP's filter group on component 1
    // The rows of the indication subscription: row data of two rows, the subscription row and
    // the filter row, each with its class string and its keys (kept for the unsubscribe).
    DteRequestBlock indicationRequest{};
    // Indication callbacks acting on the connection now (see DteAwaitIndicationHolds).
    std::atomic<std::uint32_t> indicationHolds{0};

    // Lifetime.
    std::uint32_t id = 0;
    std::atomic<std::uint32_t> references{1};
    std::atomic<std::uint16_t> open{0};  // 1 while in the connection list
};

// A counted reference to a connection; the connection is destroyed (its session unregistered)
// when the last reference goes.
class DteConnectionRef {
public:
    DteConnectionRef() = default;
    // Takes over one reference the caller already holds.
    static DteConnectionRef adopt(DteConnection* connection);
    // Adds a reference to a connection the caller knows to be alive.
    static DteConnectionRef share(DteConnection* connection);
    DteConnectionRef(const DteConnectionRef& other);
    DteConnectionRef(DteConnectionRef&& other) noexcept;
    DteConnectionRef& operator=(DteConnectionRef other) noexcept;
    ~DteConnectionRef();

    DteConnection* get() const { return connection_; }
    DteConnection* operator->() const { return connection_; }
    explicit operator bool() const { return connection_ != nullptr; }
    void reset();
    // Gives up the reference without releasing it.
    DteConnection* release();

private:
    DteConnection* connection_ = nullptr;
};

void DteAcquireConnection(DteConnection* connection);
void DteReleaseConnection(DteConnection* connection);

// Constructs a connection and connects (step by step as the connect dialog's connections, but
// not put in the connection list); the caller holds its one reference. Null only when no memory.
DteConnection* DteConstructConnection(const char* target, const char* rpcType, const char* transport,
                                      std::uint16_t wantIndications);
// Drops the caller's reference of a constructed connection.
void DteDestroyConnection(DteConnection* connection);

// Lookups that hold the connection while the caller uses it (empty when not open).
DteConnectionRef DteAcquireConnectionByNumber(std::uint32_t number);
DteConnectionRef DteAcquireConnectionById(std::uint32_t id);

// Calls DmiUnregister with the handle, or with the invalid-id marker when asked; the result
// becomes the status, and on success the handle becomes 0.
void DteUnregisterSession(DteConnection* connection, std::uint16_t useInvalidHandle);

// The names as the connection holds them: stable while the caller holds a reference.
const char* DteConnectionTargetText(const DteConnection* connection);
const char* DteConnectionRpcTypeText(const DteConnection* connection);
const char* DteConnectionTransportText(const DteConnection* connection);

// Tells a running browse scan to stop (state 3584) and waits until it has.
void DteStopBrowseScan(DteConnection& connection);

// Hands the connection's browse scan to an idle executor (callers set the scan state first).
void DteStartBrowseScan(DteConnection* connection);

// Steps other engine modules own, called by the connect and the destruction.
DteStatus DteSubscribeIndications(DteConnection& connection);
void DteUnsubscribeIndications(DteConnection& connection);

// Calls `choose` with the open connections in list order, under the list's lock: none of them
// is closed before `choose` returns, since a close takes its connection out under that lock.
void DteWithOpenConnections(const std::function<void(const std::vector<DteConnection*>&)>& choose);

// A close, once the connection is out of the list: waits (up to the timing profile's bound) until
// no indication callback acts on it any more. True when the caller then gives up the list's
// reference; false when callbacks still act on it after the bound: the last of them gives it up.
bool DteAwaitIndicationHolds(DteConnection& connection);
