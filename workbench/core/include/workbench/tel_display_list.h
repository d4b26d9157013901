// The TEL display list: one text line per step of the session's TEL, in step order, shared by
// the TEL list view and the TEL detail view. The engine keeps the TEL; this list only mirrors its
// steps by key. User-interface thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/dte_tel.h"

namespace workbench {

struct TelDisplayEntry {
    DteHandle tel = 0;           // the TEL the step belongs to
    std::uint32_t stepKey = 0;   // the step's key inside the TEL
    std::string text;            // the line shown
};

// The line of a step: the DMI command name of its first record, followed by "(n)" when the step
// holds n > 1 records ("DmiGetAttribute(3)").
std::string telStepText(const DteTelCommand& firstRecord);

class TelDisplayList {
public:
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    const TelDisplayEntry& operator[](std::size_t i) const { return entries_[i]; }
    const std::vector<TelDisplayEntry>& entries() const { return entries_; }
    // The index of the entry with the step key, or -1.
    int indexOfKey(std::uint32_t stepKey) const;

    void clear() { entries_.clear(); }
    void reserve(std::size_t n) { entries_.reserve(n); }
    // Appends the line of the step; false (and nothing added) when memory ran out.
    bool add(const DteTelCommand& firstRecord, DteHandle tel, std::uint32_t stepKey);
    // Moves entry `from` so that it stands before entry `before` (size(): to the end).
    void moveBefore(std::size_t from, std::size_t before);

private:
    std::vector<TelDisplayEntry> entries_;
};

// The one display list of the session.
TelDisplayList& telDisplayList();

// Refills the list from the TEL's steps, in order.
void RebuildTelDisplayList(DteHandle tel);
void AddTelDisplayEntry(const DteTelCommand& firstRecord, DteHandle tel, std::uint32_t stepKey);
void ClearTelDisplayList();

}  // namespace workbench
