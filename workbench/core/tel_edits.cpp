// The TEL list view's edits on the engine's TEL and the display list.
#include "workbench/tel_edits.h"

#include <algorithm>

#include "engine/dte_handle.h"
#include "engine/dte_tel.h"
#include "workbench/engine_facade.h"
#include "workbench/message_port.h"
#include "workbench/shell_globals.h"
#include "workbench/tel_display_list.h"

namespace workbench {
namespace {

// A single selected line is shown in the detail pane; anything else clears it.
int detailFor(const std::vector<int>& selection) {
    return selection.size() == 1 ? selection.front() : kDetailClear;
}

bool validSelection(const std::vector<int>& selected) {
    const TelDisplayList& list = telDisplayList();
    if (selected.empty() || list.empty()) return false;
    for (int line : selected) {
        if (line < 0 || static_cast<std::size_t>(line) >= list.size()) return false;
    }
    return true;
}

}  // namespace

void ReleaseTel(DteHandle tel) {
    if (tel != 0) DteDestroyTel(tel);
}

bool TelRunGoing() { return TestRunning != 0 || engine().isTelRunning(CurrentTel) != 0; }

TelEditOutcome mergeNewSteps(DteHandle newSteps, const std::vector<int>& selected, bool insertBefore) {
    TelEditOutcome out;
    if (!validSelection(selected)) {
        DteDestroyTel(newSteps);
        return out;
    }
    const TelDisplayList& list = telDisplayList();
    const DteHandle tel = list[0].tel;
    const std::uint32_t beforeKey = insertBefore ? list[static_cast<std::size_t>(selected.front())].stepKey : 0;
    const int added = insertBefore ? static_cast<int>(DteHandleCount(newSteps)) : 0;
    const DteStatus status = DteMergeTelSteps(tel, &newSteps, beforeKey);
    DteDestroyTel(newSteps);  // emptied by a merge; unused after a failure
    if (status != kDteSuccess) {
        ShowEngineErrorBox(nullptr, status);
        return out;
    }
    RebuildTelDisplayList(tel);
    for (int line : selected) out.selection.push_back(line + added);
    out.detailLine = detailFor(out.selection);
    out.modified = true;
    return out;
}

TelEditOutcome deleteSteps(const std::vector<int>& selected) {
    TelEditOutcome out;
    if (!validSelection(selected)) return out;
    TelDisplayList& list = telDisplayList();
    const DteHandle tel = list[0].tel;
    const std::size_t lastSelected = static_cast<std::size_t>(selected.back());
    const bool lastLineSelected = lastSelected + 1 == list.size();
    const std::uint32_t followingKey = lastLineSelected ? 0 : list[lastSelected + 1].stepKey;
    int removals = 0;
    for (int line : selected) {
        const TelDisplayEntry& e = list[static_cast<std::size_t>(line)];
        DteTelStep* removed = nullptr;
        const DteStatus status = DteRemoveTelStep(e.tel, e.stepKey, &removed);
        if (status == kDteSuccess) {
            DteFreeTelStep(removed);  // the removed step is ours to free
            ++removals;
        } else {
            ShowEngineErrorBox(nullptr, status);
        }
    }
    if (removals == 0) return out;
    RebuildTelDisplayList(tel);
    out.modified = true;
    if (list.empty()) {
        DteDestroyTel(tel);
        if (CurrentTel == tel) CurrentTel = 0;
        out.detailLine = kDetailClear;
        return out;
    }
    int line = lastLineSelected ? -1 : list.indexOfKey(followingKey);
    if (line < 0) line = static_cast<int>(list.size()) - 1;
    out.selection = {line};
    out.detailLine = line;
    return out;
}

TelEditOutcome moveStepsUp(const std::vector<int>& selected) {
    TelEditOutcome out;
    if (!validSelection(selected) || selected.front() == 0) return out;
    TelDisplayList& list = telDisplayList();
    for (int line : selected) {
        const std::size_t i = static_cast<std::size_t>(line);
        const DteStatus status = DteMoveTelStep(list[i].tel, list[i].stepKey, list[i - 1].stepKey);
        if (status == kDteSuccess) {
            list.moveBefore(i, i - 1);
            out.modified = true;
        } else {
            ShowEngineErrorBox(nullptr, status);
        }
    }
    for (int line : selected) out.selection.push_back(line - 1);
    return out;
}

TelEditOutcome moveStepsDown(const std::vector<int>& selected) {
    TelEditOutcome out;
    TelDisplayList& list = telDisplayList();
    if (!validSelection(selected) || static_cast<std::size_t>(selected.back()) + 1 >= list.size()) return out;
    for (auto it = selected.rbegin(); it != selected.rend(); ++it) {
        const std::size_t i = static_cast<std::size_t>(*it);
        const std::size_t target = i + 2;
        const std::uint32_t targetKey = target < list.size() ? list[target].stepKey : 0;
        const DteStatus status = DteMoveTelStep(list[i].tel, list[i].stepKey, targetKey);
        if (status == kDteSuccess) {
            list.moveBefore(i, std::min(target, list.size()));
            out.modified = true;
        } else {
            ShowEngineErrorBox(nullptr, status);
        }
    }
    for (int line : selected) out.selection.push_back(line + 1);
    return out;
}

}  // namespace workbench
