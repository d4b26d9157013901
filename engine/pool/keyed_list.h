// The engine's keyed list: cells of {key, data, state word} in a chosen order, under a
// recursive lock of its own. Handles (handle_table.cpp) and the connection list and session
// registry use it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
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
    // For a list kept in ascending key order with unique keys (only this insert adds to it): the
    // cell goes before the first cell with a larger key, or at the end; kDuplicateKey when the
    // key is there. A key above the last one is appended at once, and a run of ascending keys
    // takes one step each (the walk starts after the cell inserted last).
    DteStatus insertInOrder(std::uint32_t key, void* data);
    DteStatus remove(std::uint32_t key);
    void* find(std::uint32_t key);
    // find() for lists of unique keys read in order (row after row): the cell handed out last
    // and the one after it are tried before a walk from the start; the cell found is kept.
    void* findNear(std::uint32_t key);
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
    // Walks by data, for lists whose data are told apart by `at` (records with unique ids): the
    // data of the first cell that wanted(data) accepts, from the start, or after the first cell
    // whose data at(data) accepts (null when none does or none follows). Cells without data are
    // passed over. The cell handed out is kept, so a walk that asks for the data after the data
    // handed out last takes one step per call.
    template <typename Wanted>
    void* firstData(Wanted wanted);
    template <typename At, typename Wanted>
    void* dataAfter(At at, Wanted wanted);

private:
    using Cells = std::list<DteListCell>;
    Cells::iterator findCell(std::uint32_t key);
    template <typename Wanted>
    void* keepFirstWanted(Cells::iterator from, Wanted wanted);
    std::uint32_t issueKey();
    void forgetWalk() { walkValid_ = false; }

    DteListLock lock_;
    Cells cells_;
    // The cell that first(), next(), findNear(), firstData(), dataAfter() or insertInOrder()
    // handed out or made last; forgotten whenever cells are removed or leave the list (moves
    // within the list keep it pointing at its cell). Each user checks it before relying on it.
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

template <typename Wanted>
void* DteKeyedList::keepFirstWanted(Cells::iterator from, Wanted wanted)
{
    for (auto it = from; it != cells_.end(); ++it) {
        if (it->data != nullptr && wanted(it->data)) {
            walk_ = it;
            walkValid_ = true;
            return it->data;
        }
    }
    return nullptr;
}

template <typename Wanted>
void* DteKeyedList::firstData(Wanted wanted)
{
    std::lock_guard guard(lock_);
    return keepFirstWanted(cells_.begin(), wanted);
}

template <typename At, typename Wanted>
void* DteKeyedList::dataAfter(At at, Wanted wanted)
{
    std::lock_guard guard(lock_);
    auto it = cells_.begin();
    if (walkValid_ && walk_->data != nullptr && at(walk_->data)) {
        it = walk_;
    } else {
        while (it != cells_.end() && (it->data == nullptr || !at(it->data))) {
            ++it;
        }
        if (it == cells_.end()) {
            return nullptr;
        }
    }
    return keepFirstWanted(std::next(it), wanted);
}
