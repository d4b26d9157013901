// Objects of the component model in stable places: blocks of a fixed capacity that never
// reallocate, so that an object keeps its address until the store is cleared and a run's many
// small objects take a few large allocations.
#pragma once

#include <cstddef>
#include <vector>

template <typename T, std::size_t BlockSize = 128>
class MifStableStore {
public:
    // A new default-made object at the end of the store.
    T& emplaceBack() {
        if (blocks_.empty() || blocks_.back().size() == blocks_.back().capacity()) {
            blocks_.emplace_back();
            blocks_.back().reserve(BlockSize);
        }
        return blocks_.back().emplace_back();
    }

    void clear() { blocks_.clear(); }

private:
    std::vector<std::vector<T>> blocks_;
};
