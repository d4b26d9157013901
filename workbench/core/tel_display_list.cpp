// The TEL display list: lines built from the engine's viewer copies of each step's first record.
#include "workbench/tel_display_list.h"

#include <cstdio>
#include <new>

#include "engine/dte.h"
#include "engine/dte_handle.h"

namespace workbench {

std::string telStepText(const DteTelCommand& firstRecord) {
    const char* name = DteCommandName(firstRecord.command);
    if (firstRecord.count <= 1) return name;
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "(%u)", static_cast<unsigned>(firstRecord.count));
    return std::string(name) + suffix;
}

int TelDisplayList::indexOfKey(std::uint32_t stepKey) const {
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].stepKey == stepKey) return static_cast<int>(i);
    }
    return -1;
}

bool TelDisplayList::add(const DteTelCommand& firstRecord, DteHandle tel, std::uint32_t stepKey) {
    try {
        entries_.push_back(TelDisplayEntry{tel, stepKey, telStepText(firstRecord)});
    } catch (const std::bad_alloc&) {
        return false;  // the half-built entry is gone with the exception
    }
    return true;
}

void TelDisplayList::moveBefore(std::size_t from, std::size_t before) {
    if (from >= entries_.size() || before > entries_.size() || before == from || before == from + 1) return;
    TelDisplayEntry moving = std::move(entries_[from]);
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(from));
    if (before > from) --before;
    entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(before), std::move(moving));
}

TelDisplayList& telDisplayList() {
    static TelDisplayList list;
    return list;
}

void AddTelDisplayEntry(const DteTelCommand& firstRecord, DteHandle tel, std::uint32_t stepKey) {
    telDisplayList().add(firstRecord, tel, stepKey);
}

void ClearTelDisplayList() { telDisplayList().clear(); }

void RebuildTelDisplayList(DteHandle tel) {
    ClearTelDisplayList();
    if (DteGetHandleType(tel) != dte_handle_type::kTel) return;
    // The steps are read in place, one step of the list's walk each: a step's command and record
    // count never change once it is made, and the TEL is not edited while the list is built.
    try {
        telDisplayList().reserve(DteHandleCount(tel));
    } catch (const std::bad_alloc&) {
        // the entries are added one by one below
    }
    std::uint32_t key = 0;
    for (void* data = DteHandleFirst(tel, &key); data != nullptr; data = DteHandleNext(tel, &key)) {
        const auto* step = static_cast<const DteTelStep*>(data);
        if (step->commands != nullptr) AddTelDisplayEntry(step->commands[0], tel, key);
    }
}

}  // namespace workbench
