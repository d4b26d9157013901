// The client library's lists of RPC types and transports that the engine holds for the
// connection dialog, and the library's default memory context.
#include <mutex>

#include "connections/connection.h"
#include "dmi/dmilink.h"
#include "startup/startup_steps.h"

namespace {

// Caches the latest RPC type list and transport list obtained from the DMI client library,
// together with the memory context used to free them. DteSetUpClientLibrary must run first, since
// it fetches that context and resets both pointers without freeing. The lists stay owned here: a
// returned pointer is good only until the same listing function is called again or
// DteReleaseClientLists runs.
struct RpcLists {
    std::mutex lock;
    MemoryContext context = 0;
    DmiStringList* rpcTypes = nullptr;
    DmiStringList* transports = nullptr;
};

RpcLists& lists()
{
    static RpcLists state;
    return state;
}

// Takes the pointer by reference and nulls it, so a repeated release does nothing.
void releaseList(DmiStringList*& list, MemoryContext context)
{
    if (list != nullptr) {
        ReleaseDmiStringList(list, context);
        list = nullptr;
    }
}

}  // namespace

void DteSetUpClientLibrary()
{
    RpcLists& l = lists();
    std::lock_guard guard(l.lock);
    DmiErrorStatus status = 0;
    l.context = GetDefaultMemoryContext(&status);
    l.rpcTypes = nullptr;
    l.transports = nullptr;
}

void DteReleaseClientLists()
{
    RpcLists& l = lists();
    std::lock_guard guard(l.lock);
    releaseList(l.rpcTypes, l.context);
    releaseList(l.transports, l.context);
}

const DmiStringList* DteListRpcTypes()
{
    RpcLists& l = lists();
    std::lock_guard guard(l.lock);
    releaseList(l.rpcTypes, l.context);
    if (GetRpcTypeList(&l.rpcTypes) != 0) {
        // Frees whatever a failed call may have left behind, so the caller gets null.
        releaseList(l.rpcTypes, l.context);
    }
    return l.rpcTypes;
}

const DmiStringList* DteListTransports(const DmiString* rpcType)
{
    RpcLists& l = lists();
    std::lock_guard guard(l.lock);
    releaseList(l.transports, l.context);
    if (GetTransportList(const_cast<DmiString*>(rpcType), &l.transports) != 0) {
        releaseList(l.transports, l.context);
    }
    return l.transports;
}
