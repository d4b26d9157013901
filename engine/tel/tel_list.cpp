// TEL handles: creating, destroying and rearranging their steps.
#include <mutex>

#include "engine/dte_handle.h"
#include "engine/dte_run.h"
#include "pool/handle_table.h"
#include "tel/tel_command.h"

using namespace dte_status;

namespace {

// Puts a type check in front of the generic handle table, which does the merging, moving and
// destroying of lists. The functions below are the deleters that the table gets for steps and for
// wizard records; creating a TEL and both ways of destroying a list set them first, and they are
// set once per process. Removing a step and counting commands look up the list itself and work on
// its cells.
void freeStepData(void* data) { DteFreeTelStep(static_cast<DteTelStep*>(data)); }
// A wizard list's cell points to one record, not to a step, so the count is always 1.
void freeCommandData(void* data) { DteFreeTelCommands(static_cast<DteTelCommand*>(data), 1); }

// DteDestroyHandle frees a TEL's steps and a wizard list's records with their owned parts.
void registerDeleters()
{
    static std::once_flag once;
    std::call_once(once, [] {
        DteSetHandleDataDeleter(dte_handle_type::kTel, &freeStepData);
        DteSetHandleDataDeleter(dte_handle_type::kWizardCommands, &freeCommandData);
    });
}

bool isTel(DteHandle handle) { return DteGetHandleType(handle) == dte_handle_type::kTel; }

}  // namespace

DteHandle DteCreateTel()
{
    registerDeleters();
    return DteCreateHandle(dte_handle_type::kTel);
}

DteStatus DteDestroyTel(DteHandle tel)
{
    if (!isTel(tel)) {
        return kNotATestScript;
    }
    // A TEL that a run still uses is refused before anything of it is freed.
    if (DteRunUsesTel(tel) != 0) {
        return kTestScriptActive;
    }
    registerDeleters();
    return DteDestroyHandle(tel, 1);
}

DteStatus DteMergeTelSteps(DteHandle tel, const DteHandle* other, std::uint32_t beforeKey)
{
    if (!isTel(tel) || other == nullptr || !isTel(*other)) {
        return kNotATelOrWizardList;
    }
    return DteHandleMerge(tel, *other, beforeKey);
}

DteStatus DteMoveTelStep(DteHandle tel, std::uint32_t stepKey, std::uint32_t beforeKey)
{
    if (!isTel(tel)) {
        return kNotATelOrWizardList;
    }
    return DteHandleMove(tel, stepKey, beforeKey);
}

DteStatus DteRemoveTelStep(DteHandle tel, std::uint32_t stepKey, DteTelStep** removed)
{
    // Cleared before the checks, so that each failing return leaves the caller with null and not
    // with an old pointer.
    if (removed != nullptr) {
        *removed = nullptr;
    }
    auto list = DteLookupHandle(tel);
    if (!list || list->type() != dte_handle_type::kTel) {
        return kNotATelOrWizardList;
    }
    DteTelStep* step = nullptr;
    {
        std::lock_guard guard(list->lock());
        // The step is fetched before the removal, because its key no longer finds it afterwards.
        // One lock covers both calls, so the pointer returned belongs to the cell that was
        // removed.
        step = static_cast<DteTelStep*>(list->find(stepKey));
        const DteStatus status = list->remove(stepKey);
        if (status != kDteSuccess) {
            return status;
        }
    }
    if (removed != nullptr) {
        *removed = step;
    }
    return kDteSuccess;
}

DteStatus DteCountTelCommands(DteHandle tel, std::uint32_t* total)
{
    auto list = DteLookupHandle(tel);
    if (!list || list->type() != dte_handle_type::kTel) {
        return kNotATelOrWizardList;
    }
    std::uint32_t sum = 0;
    list->forEach([&](DteListCell& cell) {
        const auto* step = static_cast<const DteTelStep*>(cell.data);
        if (step != nullptr && step->commands != nullptr) {
            // A step counts by the repeat of its first record, not by its number of records: steps
            // with repeats 1, 3 and 1 give 5. Steps without commands add nothing.
            sum += step->commands[0].repeat;
        }
    });
    if (total != nullptr) {
        *total = sum;
    }
    return kDteSuccess;
}

DteStatus DteFreeCommandList(DteHandle commandList)
{
    if (DteGetHandleType(commandList) != dte_handle_type::kWizardCommands) {
        return kNotATelOrWizardList;
    }
    // A wizard list can be freed in a process that never created a TEL, so the deleters may not be
    // set yet.
    registerDeleters();
    return DteDestroyHandle(commandList, 1);
}
