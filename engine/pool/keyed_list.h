// The engine's keyed list: cells of {key, data, state word} in a chosen order, under a
// recursive lock of its own. Handles (handle_table.cpp) and the connection list and session
// registry use it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <mutex>

#include "engine/dte_types.h"

struct DteListCell {
    std::uint32_t state = 0;
    std::uint32_t key = 0;
    std::uint32_t useCount = 1;
    void* data = nullptr;
};

// Recursive lock of one list: one thread holds it at a time, and may take it again.
class DteListLock {
public:
    void lock() { mutex_.lock(); }
    void unlock() { mutex_.unlock(); }
    bool try_lock() { return mutex_.try_lock(); }

private:
    std::recursive_mutex mutex_;
};

class DteKeyedList {
public:
    explicit DteKeyedList(DteHandleType type = dte_handle_type::kNone) : type_(type) {}
    DteKeyedList(const DteKeyedList&) = delete;
    DteKeyedList& operator=(const DteKeyedList&) = delete;
    // Frees the cells; their data stays the owner's.
    ~DteKeyedList() = default;

    DteListLock& lock() { return lock_; }
    DteHandleType type() const { return type_; }
    std::uint32_t count();

    // The next key of the list's counter: last + 1, skipping 0.
    std::uint32_t nextKey();
    // Restarts the key counter so that the next key follows `last`.
    void restartKeysAfter(std::uint32_t last);

    DteStatus append(std::uint32_t key, void* data);
    // Appends each of the n data pointers under the list's next key, taking the lock once; how
    // many were appended (fewer only when memory ran out; the rest stay the caller's).
    std::size_t appendAll(void* const* data, std::size_t n);
    // A key of 0 first receives the next key; the cell goes before the cell with beforeKey, or
    // at the end when beforeKey is 0 or the list is empty.
    DteStatus insert(std::uint32_t& key, void* data, std::uint32_t beforeKey);
    DteStatus remove(std::uint32_t key);
    void* find(std::uint32_t key);
    bool hasKey(std::uint32_t key);
    void* first(std::uint32_t& key);
    void* last(std::uint32_t& key);
    // The data and key after the cell with the key; null and key 0 at the end or when absent.
    // A walk by first() and next() takes one step per call: the cell handed out last is kept.
    void* next(std::uint32_t& key);
    DteStatus setData(std::uint32_t key, void* data);
    void setCellState(std::uint32_t key, std::uint32_t state);
    // The state word of the cell with the key; 0 when absent.
    std::uint32_t cellState(std::uint32_t key);
    bool rekey(const void* data, std::uint32_t newKey);
    DteStatus move(std::uint32_t key, std::uint32_t beforeKey);
    // Moves every cell of the other list before the cell with beforeKey (0: at the end), then
    // renumbers this list 1..n with its counter restarted.
    DteStatus mergeFrom(DteKeyedList& other, std::uint32_t beforeKey);
    void sortByKey();
    void renumberKeys();
    // Frees every cell (not the data); the data pointers are handed to the visitor first.
    template <typename Visit>
    void clear(Visit visit);
    void clear();

    // Calls visit(cell) for each cell in order under the lock.
    template <typename Visit>
    void forEach(Visit visit);
    // Removes, in one walk under the lock, every cell for whose data take(data) is true.
    template <typename Take>
    void removeIf(Take take);

private:
    using Cells = std::list<DteListCell>;
    Cells::iterator findCell(std::uint32_t key);
    std::uint32_t issueKey();
    void forgetWalk() { walkValid_ = false; }

    DteListLock lock_;
    Cells cells_;
    // The cell that first() or next() handed out last; forgotten whenever cells are removed or
    // leave the list (moves within the list keep it pointing at its cell).
    Cells::iterator walk_{};
    bool walkValid_ = false;
    DteHandleType type_;
    std::uint32_t lastKey_ = 0;
};

template <typename Visit>
void DteKeyedList::clear(Visit visit)
{
    std::lock_guard guard(lock_);
    for (DteListCell& cell : cells_) {
        visit(cell.data);
    }
    forgetWalk();
    cells_.clear();
}

template <typename Visit>
void DteKeyedList::forEach(Visit visit)
{
    std::lock_guard guard(lock_);
    for (DteListCell& cell : cells_) {
        visit(cell);
    }
}

template <typename Take>
void DteKeyedList::removeIf(Take take)
{
    std::lock_guard guard(lock_);
    forgetWalk();
    cells_.remove_if([&take](const DteListCell& cell) { return take(cell.data); });
}
