// The library's memory calls, constructors and release calls. Memory contexts are tags only.
#include "alloc.h"
#include "dmi/dmilink.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

using namespace dmi;

namespace {

// Starts at 1 because 0 is the default context.
std::atomic<MemoryContext> nextContext{1};

// Turns a null result into an out-of-memory status and passes the pointer through. Callers may
// give a null status, so arguments refused for another reason must be handled before coming here.
template <typename T>
T* report(T* made, DmiErrorStatus* status) {
    if (status != nullptr) *status = made != nullptr ? DMIERR_NO_ERROR : DMIERR_OUT_OF_MEMORY;
    return made;
}

}  // namespace

extern "C" {

MemoryContext GetMemoryContext(uint32_t) {
    MemoryContext c = nextContext.fetch_add(1, std::memory_order_relaxed);
    // Steps over 0 when the counter wraps, so a new context is not mistaken for the default one.
    // Relaxed order is enough, as the number guards no other data.
    return c == 0 ? nextContext.fetch_add(1, std::memory_order_relaxed) : c;
}

MemoryContext GetDefaultMemoryContext(DmiErrorStatus* status) {
    if (status != nullptr) *status = DMIERR_NO_ERROR;
    return 0;
}

void* AllocLibraryMemory(uint32_t size, MemoryContext, DmiErrorStatus* status) {
    // The block is zeroed. A size of 0 still asks for one byte, so a null result means out of
    // memory and nothing else.
    return report(std::calloc(size == 0 ? 1 : size, 1), status);
}

// Frees the one block and nothing it points to, so structures with parts of their own need their
// matching release call. Null is accepted.
DmiErrorStatus ReleaseLibraryMemory(void* block, MemoryContext) {
    std::free(block);
    return DMIERR_NO_ERROR;
}

DmiString* NewDmiStringFromText(const char* text, MemoryContext, DmiErrorStatus* status) {
    // Missing text is the caller's mistake and gets its own status, where report would have called
    // it out of memory.
    if (text == nullptr) {
        if (status != nullptr) *status = DMIERR_ILL_FORMED_COMMAND;
        return nullptr;
    }
    return report(mem::makeStringFromText(text), status);
}

DmiString* NewDmiString(uint32_t length, const char* characters, MemoryContext,
                        DmiErrorStatus* status) {
    // The caller's length is passed on; the text is not measured here.
    return report(mem::makeString(characters, length), status);
}

DmiAttributeData* NewDmiAttributeData(MemoryContext, DmiErrorStatus* status) {
    return report(mem::allocArray<DmiAttributeData>(1), status);
}

// Makes the list and its array as two allocations. If the second fails the first is freed, so the
// caller gets both or null. A null array is taken as out of memory for a count of 0 too.
DmiFileDataList* NewDmiFileDataList(uint32_t count, MemoryContext, DmiErrorStatus* status) {
    auto* l = mem::allocArray<DmiFileDataList>(1);
    if (l != nullptr) {
        l->list = mem::allocArray<DmiFileDataInfo>(count);
        if (l->list == nullptr) {
            std::free(l);
            l = nullptr;
        } else {
            // Set once the array exists, so the count does not promise entries that are not there.
            l->count = count;
        }
    }
    return report(l, status);
}

// Works as NewDmiFileDataList does: both allocations succeed, or the request is freed and null is
// returned.
DmiMultiRowRequest* NewDmiMultiRowRequest(uint32_t count, MemoryContext, DmiErrorStatus* status) {
    auto* r = mem::allocArray<DmiMultiRowRequest>(1);
    if (r != nullptr) {
        r->list = mem::allocArray<DmiRowRequest>(count);
        if (r->list == nullptr) {
            std::free(r);
            r = nullptr;
        } else {
            r->count = count;
        }
    }
    return report(r, status);
}

// Null arguments become empty strings, so on success all three members point to a string and
// readers need no null check.
ConnectionInfo* NewConnectionInfo(const char* target, const char* rpcType, const char* transport,
                                  MemoryContext, DmiErrorStatus* status) {
    auto* c = mem::allocArray<ConnectionInfo>(1);
    if (c != nullptr) {
        c->target = mem::makeStringFromText(target != nullptr ? target : "");
        c->rpcType = mem::makeStringFromText(rpcType != nullptr ? rpcType : "");
        c->transport = mem::makeStringFromText(transport != nullptr ? transport : "");
        if (c->target == nullptr || c->rpcType == nullptr || c->transport == nullptr) {
            // Some of the strings may have been made before one failed, so the release goes
            // through the full free call and not a plain free.
            mem::freeConnectionInfo(c);
            c = nullptr;
        }
    }
    return report(c, status);
}

// This and the release calls below ignore the context and report no error. Each must get the type
// it is named for, since the matching free call also releases what the structure holds.
DmiErrorStatus ReleaseDmiString(DmiString* s, MemoryContext) {
    mem::freeString(s);
    return DMIERR_NO_ERROR;
}
DmiErrorStatus ReleaseDmiDataUnion(DmiDataUnion* u, MemoryContext) {
    mem::freeUnion(u);
    return DMIERR_NO_ERROR;
}
DmiErrorStatus ReleaseDmiAttributeList(DmiAttributeList* l, MemoryContext) {
    mem::freeAttributeList(l);
    return DMIERR_NO_ERROR;
}
DmiErrorStatus ReleaseDmiGroupList(DmiGroupList* l, MemoryContext) {
    mem::freeGroupList(l);
    return DMIERR_NO_ERROR;
}
DmiErrorStatus ReleaseDmiComponentList(DmiComponentList* l, MemoryContext) {
    mem::freeComponentList(l);
    return DMIERR_NO_ERROR;
}
DmiErrorStatus ReleaseDmiFileDataList(DmiFileDataList* l, MemoryContext) {
    mem::freeFileDataList(l);
    return DMIERR_NO_ERROR;
}
DmiErrorStatus ReleaseDmiClassNameList(DmiClassNameList* l, MemoryContext) {
    mem::freeClassNameList(l);
    return DMIERR_NO_ERROR;
}
DmiErrorStatus ReleaseDmiStringList(DmiStringList* l, MemoryContext) {
    mem::freeStringList(l);
    return DMIERR_NO_ERROR;
}
DmiErrorStatus ReleaseDmiFileTypeList(DmiFileTypeList* l, MemoryContext) {
    mem::freeFileTypeList(l);
    return DMIERR_NO_ERROR;
}
// Releases the array along with the request, so a caller must not free list on its own first.
DmiErrorStatus ReleaseDmiMultiRowRequest(DmiMultiRowRequest* r, MemoryContext) {
    mem::freeMultiRowRequest(r);
    return DMIERR_NO_ERROR;
}
DmiErrorStatus ReleaseDmiMultiRowData(DmiMultiRowData* d, MemoryContext) {
    mem::freeMultiRowData(d);
    return DMIERR_NO_ERROR;
}
DmiErrorStatus ReleaseConnectionInfo(ConnectionInfo* c, MemoryContext) {
    mem::freeConnectionInfo(c);
    return DMIERR_NO_ERROR;
}
DmiErrorStatus ReleaseDmiAttributeData(DmiAttributeData* d, MemoryContext) {
    if (d != nullptr) {
        // The data inside the union goes first, because it can no longer be reached once the
        // struct is freed.
        mem::clearUnion(d->data);
        std::free(d);
    }
    return DMIERR_NO_ERROR;
}

}  // extern "C"
