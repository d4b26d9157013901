// The TEL display list: lines built from each step's first record, read in place.
#include "workbench/tel_display_list.h"

#include <charconv>
#include <new>

#include "engine/dte.h"
#include "engine/dte_handle.h"

namespace workbench {

std::string telStepText(const DteTelCommand& firstRecord) {
    std::string text = DteCommandName(firstRecord.command);
    if (firstRecord.count <= 1) return text;
    char digits[8];
    const char* end = std::to_chars(digits, digits + sizeof digits, firstRecord.count).ptr;
    text += '(';
    text.append(digits, static_cast<std::size_t>(end - digits));
    text += ')';
    return text;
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
    // The steps are read in place, in one walk of the TEL's list: a step's command and record
    // count never change once it is made, and the TEL is not edited while the list is built.
    try {
        telDisplayList().reserve(DteHandleCount(tel));
    } catch (const std::bad_alloc&) {
        // the entries are added one by one below
    }
    struct Walk {
        TelDisplayList& list;
        DteHandle tel;
    } walk{telDisplayList(), tel};
    DteHandleVisit(
        tel,
        [](void* context, std::uint32_t key, void* data) {
            auto* w = static_cast<Walk*>(context);
            const auto* step = static_cast<const DteTelStep*>(data);
            if (step != nullptr && step->commands != nullptr) w->list.add(step->commands[0], w->tel, key);
        },
        &walk);
}

}  // namespace workbench
