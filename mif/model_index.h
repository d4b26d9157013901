// The lookup tables of the component model: values by a 32-bit id and by a text. Both are
// open-addressed (linear probing, a power of two of slots, at most half full), so that adding
// an entry takes no allocation of its own and a lookup touches one or two slots.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Values by id, any id (0 too).
template <typename Value>
class MifIdIndex {
public:
    std::size_t size() const { return count_; }

    Value* find(std::uint32_t id) {
        if (slots_.empty()) return nullptr;
        Slot& slot = slots_[slotOf(id)];
        return slot.used ? &slot.value : nullptr;
    }
    const Value* find(std::uint32_t id) const {
        if (slots_.empty()) return nullptr;
        const Slot& slot = slots_[slotOf(id)];
        return slot.used ? &slot.value : nullptr;
    }

    // The value under id; when there was none, value is put there first (added is then true).
    std::pair<Value*, bool> tryEmplace(std::uint32_t id, Value value) {
        if ((count_ + 1) * 2 > slots_.size()) grow();
        Slot& slot = slots_[slotOf(id)];
        if (slot.used) return {&slot.value, false};
        slot = Slot{id, true, std::move(value)};
        ++count_;
        return {&slot.value, true};
    }

    // Puts value under id, in the place of the value there was.
    void put(std::uint32_t id, Value value) { *tryEmplace(id, value).first = std::move(value); }

    // Takes id's entry out when it holds value (a later entry may have taken the id over).
    void eraseIfHolds(std::uint32_t id, const Value& value) {
        const Value* held = find(id);
        if (held != nullptr && *held == value) erase(id);
    }

    void erase(std::uint32_t id) {
        if (slots_.empty()) return;
        std::size_t hole = slotOf(id);
        if (!slots_[hole].used) return;
        // Entries after the hole that would no longer be found move into it (backward shift).
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t next = (hole + 1) & mask; slots_[next].used; next = (next + 1) & mask) {
            std::size_t home = homeOf(slots_[next].id);
            bool stays = hole <= next ? hole < home && home <= next : hole < home || home <= next;
            if (stays) continue;
            slots_[hole] = std::move(slots_[next]);
            hole = next;
        }
        slots_[hole] = Slot{};
        --count_;
    }

    // Calls visit(id, value) for every entry, in no particular order.
    template <typename Visit>
    void forEach(Visit&& visit) const {
        for (const Slot& slot : slots_)
            if (slot.used) visit(slot.id, slot.value);
    }

private:
    struct Slot {
        std::uint32_t id = 0;
        bool used = false;
        Value value{};
    };

    std::size_t homeOf(std::uint32_t id) const {
        // Fibonacci hashing: the high bits of the product pick the slot.
        return static_cast<std::size_t>((std::uint64_t{id} * 0x9E3779B97F4A7C15ull) >> shift_);
    }

    // The slot that holds id, else the free slot where it would go.
    std::size_t slotOf(std::uint32_t id) const {
        const std::size_t mask = slots_.size() - 1;
        std::size_t slot = homeOf(id);
        while (slots_[slot].used && slots_[slot].id != id) slot = (slot + 1) & mask;
        return slot;
    }

    // Doubles the slots; a failed allocation leaves the index as it was.
    void grow() {
        std::vector<Slot> slots(slots_.empty() ? kFirstSize : slots_.size() * 2);
        slots.swap(slots_);
        shift_ = 64;
        for (std::size_t s = slots_.size(); s > 1; s >>= 1) --shift_;
        for (Slot& slot : slots)
            if (slot.used) slots_[slotOf(slot.id)] = std::move(slot);
    }

    static constexpr std::size_t kFirstSize = 64;

    std::vector<Slot> slots_;
    std::size_t count_ = 0;
    unsigned shift_ = 64;
};

// Values by text. The texts are copied, one after the other, into one buffer. An entry is never
// taken out again: where a name must stop being found, its value stands for "none".
template <typename Value>
class MifNameIndex {
public:
    Value* find(std::string_view name) {
        std::size_t at = entryOf(name);
        return at == 0 ? nullptr : &entries_[at - 1].value;
    }
    const Value* find(std::string_view name) const {
        std::size_t at = entryOf(name);
        return at == 0 ? nullptr : &entries_[at - 1].value;
    }

    // The value under name, a default value added first when there was none.
    Value& operator[](std::string_view name) {
        if ((entries_.size() + 1) * 2 > slots_.size()) grow();
        std::size_t hash = hashOf(name);
        std::size_t slot = slotOf(name, hash);
        if (slots_[slot] == 0) {
            // The text first: an entry is only made once its text is in place.
            std::size_t offset = bytes_.size();
            bytes_.append(name);
            entries_.push_back(Entry{offset, name.size(), hash, Value{}});
            slots_[slot] = static_cast<std::uint32_t>(entries_.size());
        }
        return entries_[slots_[slot] - 1].value;
    }

private:
    struct Entry {
        std::size_t offset;
        std::size_t length;
        std::size_t hash;
        Value value;
    };

    static std::size_t hashOf(std::string_view name) { return std::hash<std::string_view>{}(name); }

    // The index of name's entry plus one, 0 when there is none.
    std::size_t entryOf(std::string_view name) const {
        return entries_.empty() ? 0 : slots_[slotOf(name, hashOf(name))];
    }

    std::string_view nameOf(const Entry& e) const {
        return std::string_view(bytes_).substr(e.offset, e.length);
    }

    // The slot that holds name, else the free slot where it would go.
    std::size_t slotOf(std::string_view name, std::size_t hash) const {
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
            std::uint32_t at = slots_[slot];
            if (at == 0) return slot;
            const Entry& e = entries_[at - 1];
            if (e.hash == hash && nameOf(e) == name) return slot;
        }
    }

    void grow() {
        std::vector<std::uint32_t> slots(slots_.empty() ? kFirstSize : slots_.size() * 2, 0);
        const std::size_t mask = slots.size() - 1;
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            std::size_t slot = entries_[i].hash & mask;
            while (slots[slot] != 0) slot = (slot + 1) & mask;
            slots[slot] = static_cast<std::uint32_t>(i + 1);
        }
        slots_ = std::move(slots);
    }

    static constexpr std::size_t kFirstSize = 64;

    std::string bytes_;
    std::vector<Entry> entries_;
    std::vector<std::uint32_t> slots_;  // index of an entry plus one, 0 when free
};
