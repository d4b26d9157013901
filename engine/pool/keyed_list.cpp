// The keyed list: inserting, finding, stepping and removing cells under the list's own lock.
#include "pool/keyed_list.h"

#include <new>

using namespace dte_status;

std::uint32_t DteKeyedList::count()
{
    std::lock_guard guard(lock_);
    return static_cast<std::uint32_t>(cells_.size());
}

std::uint32_t DteKeyedList::issueKey()
{
    ++lastKey_;
    if (lastKey_ == 0) {
        lastKey_ = 1;
    }
    return lastKey_;
}

std::uint32_t DteKeyedList::nextKey()
{
    std::lock_guard guard(lock_);
    return issueKey();
}

void DteKeyedList::restartKeysAfter(std::uint32_t last)
{
    std::lock_guard guard(lock_);
    lastKey_ = last;
}

DteKeyedList::Cells::iterator DteKeyedList::findCell(std::uint32_t key)
{
    for (auto it = cells_.begin(); it != cells_.end(); ++it) {
        if (it->key == key) {
            return it;
        }
    }
    return cells_.end();
}

DteStatus DteKeyedList::append(std::uint32_t key, void* data)
{
    std::lock_guard guard(lock_);
    try {
        cells_.push_back(DteListCell{0, key, 1, data});
    } catch (const std::bad_alloc&) {
        return kNoListCell;
    }
    return kDteSuccess;
}

std::size_t DteKeyedList::appendAll(void* const* data, std::size_t n)
{
    std::lock_guard guard(lock_);
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t key = issueKey();
        try {
            cells_.push_back(DteListCell{0, key, 1, data[i]});
        } catch (const std::bad_alloc&) {
            return i;
        }
    }
    return n;
}

DteStatus DteKeyedList::insert(std::uint32_t& key, void* data, std::uint32_t beforeKey)
{
    std::lock_guard guard(lock_);
    auto before = cells_.end();
    if (beforeKey != 0 && !cells_.empty()) {
        before = findCell(beforeKey);
        if (before == cells_.end()) {
            return kCellNotFound;
        }
    }
    const std::uint32_t newKey = key != 0 ? key : issueKey();
    try {
        cells_.insert(before, DteListCell{0, newKey, 1, data});
    } catch (const std::bad_alloc&) {
        return kNoListCell;
    }
    key = newKey;
    return kDteSuccess;
}

DteStatus DteKeyedList::insertInOrder(std::uint32_t key, void* data)
{
    std::lock_guard guard(lock_);
    auto before = cells_.end();
    if (!cells_.empty() && cells_.back().key >= key) {
        // Every cell before the one inserted last has a smaller key than it.
        before = walkValid_ && walk_->key < key ? std::next(walk_) : cells_.begin();
        while (before->key < key) {
            ++before;
        }
        if (before->key == key) {
            return kDuplicateKey;
        }
    }
    try {
        walk_ = cells_.insert(before, DteListCell{0, key, 1, data});
    } catch (const std::bad_alloc&) {
        return kNoListCell;
    }
    walkValid_ = true;
    return kDteSuccess;
}

DteStatus DteKeyedList::remove(std::uint32_t key)
{
    std::lock_guard guard(lock_);
    auto it = findCell(key);
    if (it == cells_.end()) {
        return kCellNotFound;
    }
    forgetWalk();
    cells_.erase(it);
    return kDteSuccess;
}

void* DteKeyedList::find(std::uint32_t key)
{
    std::lock_guard guard(lock_);
    auto it = findCell(key);
    return it == cells_.end() ? nullptr : it->data;
}

void* DteKeyedList::findNear(std::uint32_t key)
{
    std::lock_guard guard(lock_);
    auto it = cells_.end();
    if (walkValid_ && walk_->key == key) {
        it = walk_;
    } else if (walkValid_ && std::next(walk_) != cells_.end() && std::next(walk_)->key == key) {
        it = std::next(walk_);
    } else {
        it = findCell(key);
    }
    if (it == cells_.end()) {
        return nullptr;
    }
    walk_ = it;
    walkValid_ = true;
    return it->data;
}

bool DteKeyedList::hasKey(std::uint32_t key)
{
    std::lock_guard guard(lock_);
    return findCell(key) != cells_.end();
}

void* DteKeyedList::first(std::uint32_t& key)
{
    std::lock_guard guard(lock_);
    if (cells_.empty()) {
        key = 0;
        return nullptr;
    }
    walk_ = cells_.begin();
    walkValid_ = true;
    key = walk_->key;
    return walk_->data;
}

void* DteKeyedList::last(std::uint32_t& key)
{
    std::lock_guard guard(lock_);
    if (cells_.empty()) {
        key = 0;
        return nullptr;
    }
    key = cells_.back().key;
    return cells_.back().data;
}

void* DteKeyedList::next(std::uint32_t& key)
{
    std::lock_guard guard(lock_);
    auto it = walkValid_ && walk_->key == key ? walk_ : findCell(key);
    if (it == cells_.end() || ++it == cells_.end()) {
        forgetWalk();
        key = 0;
        return nullptr;
    }
    walk_ = it;
    walkValid_ = true;
    key = it->key;
    return it->data;
}

DteStatus DteKeyedList::setData(std::uint32_t key, void* data)
{
    std::lock_guard guard(lock_);
    auto it = findCell(key);
    if (it == cells_.end()) {
        return kCellNotFound;
    }
    it->data = data;
    return kDteSuccess;
}

void DteKeyedList::setCellState(std::uint32_t key, std::uint32_t state)
{
    std::lock_guard guard(lock_);
    auto it = findCell(key);
    if (it != cells_.end()) {
        it->state = state;
    }
}

std::uint32_t DteKeyedList::cellState(std::uint32_t key)
{
    std::lock_guard guard(lock_);
    auto it = findCell(key);
    return it == cells_.end() ? 0 : it->state;
}

bool DteKeyedList::rekey(const void* data, std::uint32_t newKey)
{
    std::lock_guard guard(lock_);
    auto holder = cells_.end();
    for (auto it = cells_.begin(); it != cells_.end(); ++it) {
        if (it->data == data && holder == cells_.end()) {
            holder = it;
        } else if (it->key == newKey) {
            return false;
        }
    }
    if (holder == cells_.end()) {
        return false;
    }
    holder->key = newKey;
    return true;
}

DteStatus DteKeyedList::move(std::uint32_t key, std::uint32_t beforeKey)
{
    std::lock_guard guard(lock_);
    if (cells_.empty()) {
        return kListEmpty;
    }
    auto moved = findCell(key);
    if (moved == cells_.end()) {
        return kCellNotFound;
    }
    auto before = cells_.end();
    if (beforeKey != 0) {
        before = findCell(beforeKey);
        if (before == cells_.end()) {
            return kCellNotFound;
        }
    }
    cells_.splice(before, cells_, moved);  // before itself: no change
    return kDteSuccess;
}

DteStatus DteKeyedList::mergeFrom(DteKeyedList& other, std::uint32_t beforeKey)
{
    if (&other == this || other.type_ != type_) {
        return kListTypesDiffer;
    }
    std::scoped_lock guard(lock_, other.lock_);
    if (other.cells_.empty()) {
        return kListEmpty;
    }
    auto before = cells_.end();
    if (beforeKey != 0) {
        before = findCell(beforeKey);
        if (before == cells_.end()) {
            return kCellNotFound;
        }
    }
    forgetWalk();
    other.forgetWalk();
    cells_.splice(before, other.cells_);
    lastKey_ = 0;
    for (DteListCell& cell : cells_) {
        cell.key = issueKey();
    }
    return kDteSuccess;
}

void DteKeyedList::sortByKey()
{
    std::lock_guard guard(lock_);
    cells_.sort([](const DteListCell& a, const DteListCell& b) { return a.key < b.key; });  // stable
}

void DteKeyedList::renumberKeys()
{
    std::lock_guard guard(lock_);
    for (DteListCell& cell : cells_) {
        cell.key = issueKey();
    }
}

void DteKeyedList::clear()
{
    std::lock_guard guard(lock_);
    forgetWalk();
    cells_.clear();
}
