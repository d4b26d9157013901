// The edits of the session's TEL that the TEL list view offers: merge a wizard's steps at the
// end or before the selection, delete, move up and move down. Each works on the engine's TEL and
// the display list together and says what the view shows afterwards; a failing engine call shows
// the engine-error box and leaves the display list as it was before that call. No edit runs while
// a TEL runs (the caller checks TelEditAllowed first).
#pragma once

#include <cstdint>
#include <vector>

#include "engine/dte_types.h"

namespace workbench {

// The engine's status for an allocation that failed ("Malloc failed").
inline constexpr DteStatus kDteMallocFailed = 0x60000703;

inline constexpr int kDetailKeep = -2;   // the detail pane stays as it is
inline constexpr int kDetailClear = -1;  // the detail pane is cleared

struct TelEditOutcome {
    bool modified = false;        // the session is to be marked modified
    std::vector<int> selection;   // the lines selected afterwards, ascending
    int detailLine = kDetailKeep; // the line the detail pane shows afterwards
};

// Destroys the TEL when the handle is nonzero.
void ReleaseTel(DteHandle tel);

// True while a TEL runs: a submitted run has not completed (its completion not yet received), or
// the engine has commands of the TEL in flight. The gap between a submission and the first
// command issued counts too.
bool TelRunGoing();
// No edit of the session's TEL while a TEL runs.
inline bool TelEditAllowed() { return !TelRunGoing(); }

// Merges the steps of `newSteps` (a TEL the wizard filled) into the session's TEL: at the end, or
// before the first selected line when `insertBefore` is set. `selected` holds the selected lines
// in ascending order and must not be empty. The emptied TEL is destroyed on success.
TelEditOutcome mergeNewSteps(DteHandle newSteps, const std::vector<int>& selected, bool insertBefore);

// Removes the selected steps. When every step went, the session's TEL is destroyed and
// CurrentTel becomes 0.
TelEditOutcome deleteSteps(const std::vector<int>& selected);

// Moves each selected step one place up (down); the selection follows the steps.
TelEditOutcome moveStepsUp(const std::vector<int>& selected);
TelEditOutcome moveStepsDown(const std::vector<int>& selected);

}  // namespace workbench
