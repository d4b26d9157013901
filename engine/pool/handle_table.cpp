// Typed handles: the table of handle lists and the keyed-list operations behind each handle call.
#include "pool/handle_table.h"

#include <cstdlib>
#include <map>
#include <mutex>
#include <new>
#include <unordered_map>

using namespace dte_status;

namespace {

// Handles are issued from a counter that skips 0; a destroyed handle's number is not reissued
// until the counter wraps, so a stale handle finds nothing.
struct HandleTable {
    std::mutex lock;
    std::map<DteHandle, std::shared_ptr<DteKeyedList>> lists;  // creation order = handle order
    DteHandle lastHandle = 0;
    std::unordered_map<DteHandleType, DteDataDeleter> deleters;

    ~HandleTable()
    {
        // At exit every list still here frees its cells, not their data.
        lists.clear();
    }
};

HandleTable& table()
{
    static HandleTable instance;
    return instance;
}

DteDataDeleter deleterFor(DteHandleType type)
{
    HandleTable& t = table();
    std::lock_guard guard(t.lock);
    auto it = t.deleters.find(type);
    return it == t.deleters.end() ? &std::free : it->second;
}

}  // namespace

std::shared_ptr<DteKeyedList> DteLookupHandle(DteHandle handle)
{
    if (handle == 0) {
        return nullptr;
    }
    HandleTable& t = table();
    std::lock_guard guard(t.lock);
    auto it = t.lists.find(handle);
    return it == t.lists.end() ? nullptr : it->second;
}

void DteSetHandleDataDeleter(DteHandleType type, DteDataDeleter deleter)
{
    HandleTable& t = table();
    std::lock_guard guard(t.lock);
    t.deleters[type] = deleter;
}

DteHandle DteCreateHandle(DteHandleType type)
{
    HandleTable& t = table();
    try {
        auto list = std::make_shared<DteKeyedList>(type);
        std::lock_guard guard(t.lock);
        ++t.lastHandle;
        if (t.lastHandle != 0 && (t.lists.empty() || t.lists.rbegin()->first < t.lastHandle)) {
            // Above every live handle (always, until the counter wraps): it goes at the end.
            t.lists.emplace_hint(t.lists.end(), t.lastHandle, std::move(list));
            return t.lastHandle;
        }
        while (t.lastHandle == 0 || t.lists.count(t.lastHandle) != 0) {
            ++t.lastHandle;
        }
        t.lists.emplace(t.lastHandle, std::move(list));
        return t.lastHandle;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

DteStatus DteDestroyHandle(DteHandle handle, std::uint16_t freeData)
{
    std::shared_ptr<DteKeyedList> list;
    {
        HandleTable& t = table();
        std::lock_guard guard(t.lock);
        auto it = handle == 0 ? t.lists.end() : t.lists.find(handle);
        if (it == t.lists.end()) {
            return kListNotFound;
        }
        list = std::move(it->second);
        t.lists.erase(it);
    }
    if (freeData != 0) {
        const DteDataDeleter deleter = deleterFor(list->type());
        list->clear([deleter](void* data) {
            if (data != nullptr) {
                deleter(data);
            }
        });
    } else {
        list->clear();
    }
    return kDteSuccess;
}

DteHandleType DteGetHandleType(DteHandle handle)
{
    auto list = DteLookupHandle(handle);
    return list ? list->type() : dte_handle_type::kNone;
}

std::uint32_t DteHandleCount(DteHandle handle)
{
    auto list = DteLookupHandle(handle);
    return list ? list->count() : 0;
}

DteStatus DteHandleAppend(DteHandle handle, std::uint32_t key, void* data)
{
    auto list = DteLookupHandle(handle);
    return list ? list->append(key, data) : kListNotFound;
}

DteStatus DteHandleInsert(DteHandle handle, std::uint32_t* key, void* data, std::uint32_t beforeKey)
{
    auto list = DteLookupHandle(handle);
    if (!list) {
        return kListNotFound;
    }
    std::uint32_t local = key != nullptr ? *key : 0;
    const DteStatus status = list->insert(local, data, beforeKey);
    if (key != nullptr) {
        *key = local;
    }
    return status;
}

DteStatus DteHandleRemove(DteHandle handle, std::uint32_t key)
{
    auto list = DteLookupHandle(handle);
    return list ? list->remove(key) : kListNotFound;
}

void* DteHandleFind(DteHandle handle, std::uint32_t key)
{
    auto list = DteLookupHandle(handle);
    return list ? list->find(key) : nullptr;
}

std::uint16_t DteHandleHasKey(DteHandle handle, std::uint32_t key)
{
    auto list = DteLookupHandle(handle);
    return list && list->hasKey(key) ? 1 : 0;
}

namespace {
template <typename Step>
void* walk(DteHandle handle, std::uint32_t* key, Step step)
{
    auto list = DteLookupHandle(handle);
    std::uint32_t local = key != nullptr ? *key : 0;
    void* data = list ? step(*list, local) : (local = 0, nullptr);
    if (key != nullptr) {
        *key = local;
    }
    return data;
}
}  // namespace

void* DteHandleFirst(DteHandle handle, std::uint32_t* key)
{
    return walk(handle, key, [](DteKeyedList& l, std::uint32_t& k) { return l.first(k); });
}

void* DteHandleLast(DteHandle handle, std::uint32_t* key)
{
    return walk(handle, key, [](DteKeyedList& l, std::uint32_t& k) { return l.last(k); });
}

void* DteHandleNext(DteHandle handle, std::uint32_t* key)
{
    return walk(handle, key, [](DteKeyedList& l, std::uint32_t& k) { return l.next(k); });
}

std::uint32_t DteHandleVisit(DteHandle handle, DteCellVisitor visit, void* context)
{
    auto list = DteLookupHandle(handle);
    if (!list || visit == nullptr) {
        return 0;
    }
    std::uint32_t visited = 0;
    list->forEach([&](const DteListCell& cell) {
        visit(context, cell.key, cell.data);
        ++visited;
    });
    return visited;
}

DteStatus DteHandleSetData(DteHandle handle, std::uint32_t key, void* data)
{
    auto list = DteLookupHandle(handle);
    return list ? list->setData(key, data) : kListNotFound;
}

void DteHandleSetCellState(DteHandle handle, std::uint32_t key, std::uint32_t state)
{
    if (auto list = DteLookupHandle(handle)) {
        list->setCellState(key, state);
    }
}

std::uint32_t DteHandleCellState(DteHandle handle, std::uint32_t key)
{
    auto list = DteLookupHandle(handle);
    return list ? list->cellState(key) : 0;
}

std::uint16_t DteHandleRekey(DteHandle handle, const void* data, std::uint32_t newKey)
{
    auto list = DteLookupHandle(handle);
    return list && list->rekey(data, newKey) ? 1 : 0;
}

DteStatus DteHandleMove(DteHandle handle, std::uint32_t key, std::uint32_t beforeKey)
{
    auto list = DteLookupHandle(handle);
    return list ? list->move(key, beforeKey) : kListNotFound;
}

DteStatus DteHandleMerge(DteHandle handle, DteHandle other, std::uint32_t beforeKey)
{
    auto list = DteLookupHandle(handle);
    if (!list) {
        return kListNotFound;
    }
    auto source = DteLookupHandle(other);
    if (!source) {
        return kListTypesDiffer;
    }
    return list->mergeFrom(*source, beforeKey);
}

DteStatus DteHandleSortByKey(DteHandle handle)
{
    auto list = DteLookupHandle(handle);
    if (!list) {
        return kListNotFound;
    }
    list->sortByKey();
    return kDteSuccess;
}

void DteHandleRenumberKeys(DteHandle handle)
{
    if (auto list = DteLookupHandle(handle)) {
        list->renumberKeys();
    }
}

std::uint32_t DteHandleNextKey(DteHandle handle)
{
    auto list = DteLookupHandle(handle);
    return list ? list->nextKey() : 0;
}

std::uint32_t DteHandleTableSize()
{
    HandleTable& t = table();
    std::lock_guard guard(t.lock);
    return static_cast<std::uint32_t>(t.lists.size());
}
