// Turning the wizard's command list into one new TEL step.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "connections/connection.h"
#include "engine/dte_handle.h"
#include "pool/handle_table.h"
#include "tel/tel_command.h"

using namespace dte_status;

namespace {

// The internal database of the connection a wizard record was built on.
DteHandle databaseOf(const DteTelCommand& record)
{
    DteConnectionRef c = record.connectionId != 0 ? DteAcquireConnectionById(record.connectionId)
                                                  : DteAcquireConnectionByNumber(record.connectionNumber);
    return c ? c->internalDatabase.load() : 0;
}

bool replaceText(char*& slot, const std::string& text)
{
    std::free(slot);
    slot = strdup(text.c_str());
    return slot != nullptr;
}

// The wizard list's records in list order; false when it is not a wizard list.
bool wizardRecords(DteHandle commandList, std::vector<const DteTelCommand*>& records)
{
    auto list = DteLookupHandle(commandList);
    if (!list || list->type() != dte_handle_type::kWizardCommands) {
        return false;
    }
    list->forEach([&](DteListCell& cell) {
        if (cell.data != nullptr) {
            records.push_back(static_cast<const DteTelCommand*>(cell.data));
        }
    });
    return true;
}

// Fills the step's records from the wizard's; false when a copy could not be made.
bool fillRecords(DteTelCommand* array, const std::vector<const DteTelCommand*>& records)
{
    const auto n = static_cast<std::uint16_t>(records.size());
    const DteHandle database = databaseOf(*records[0]);
    for (std::uint16_t i = 0; i < n; ++i) {
        DteTelCommand& record = array[i];
        if (DteCopyTelCommand(&record, records[i]) == 0) {
            return false;
        }
        DteComponentFacts facts;
        if (DteLookUpComponentFacts(database, records[i]->componentId, facts)) {
            if (facts.hasName && !replaceText(record.componentName, facts.name)) {
                return false;
            }
            record.groupCount = facts.groupCount;
        }
        // The first record carries the component's path, set after its copy so that it stays.
        if (i == 0) {
            DteComponentFacts first;
            if (DteLookUpComponentFacts(database, records[0]->componentId, first) && first.hasPath &&
                !replaceText(record.componentPath, first.path)) {
                return false;
            }
        }
        record.count = i == 0 ? n : 0;
        record.rowAtCreation = records[i]->row;
    }
    return true;
}

}  // namespace

DteStatus DteAddTelStep(DteAddTelStepRecord* request)
{
    if (request == nullptr) {
        return kNotATestScript;
    }
    request->stepKey = 0;
    if (DteGetHandleType(request->tel) != dte_handle_type::kTel) {
        return kNotATestScript;
    }
    std::vector<const DteTelCommand*> records;
    try {
        if (!wizardRecords(request->commandList, records)) {
            return kNotATelOrWizardList;
        }
    } catch (const std::bad_alloc&) {
        return kMallocFailed;
    }
    if (records.empty()) {
        return kDteSuccess;
    }
    if (records.size() > 0xFFFF) {
        return kMallocFailed;
    }
    const auto n = static_cast<std::uint16_t>(records.size());
    DteTelCommand* array = DteInitTelCommands(nullptr, n);
    if (array == nullptr) {
        return kMallocFailed;
    }
    if (!fillRecords(array, records)) {
        array[0].count = n;
        DteFreeTelCommands(array, 1);
        return kMallocFailed;
    }
    DteBindTelRecords(array);
    DteTelStep* step = DteNewTelStep(array);
    if (step == nullptr) {
        DteFreeTelCommands(array, 1);
        return kMallocFailed;
    }
    const std::uint32_t key = DteHandleNextKey(request->tel);
    const DteStatus status = DteHandleAppend(request->tel, key, step);
    if (status != kDteSuccess) {
        DteFreeTelStep(step);
        return status;
    }
    request->stepKey = key;
    return kDteSuccess;
}
