// Setting an attribute's value in a row of the internal database for the windows (the detail
// form's Set button). The row is the one after the block's row; a value is made for a row that
// holds none.
#include <mutex>

#include "database/database.h"
#include "engine/dte_connection.h"
#include "engine/dte_queries.h"
#include "queries/query_path.h"

using namespace dte_query_status;

namespace {

// One set at a time: a second set waits for the first instead of being dropped.
std::mutex& setInProgress()
{
    static std::mutex running;
    return running;
}

DteStatus store(DteRequestBlock& block, DteHandle database, std::uint32_t row, const DmiDataUnion& value)
{
    DteDbWriteGuard guard(database);
    if (!guard.held()) {
        return kNotADatabase;
    }
    const DteComponentRecord* component = DteDbComponent(database, block.componentId);
    // A component that mode 1 hides is not there for the caller.
    if (component == nullptr || DteHiddenByMode(block, *component)) {
        return kComponentNotFound;
    }
    const DteGroupRecord* group = DteDbGroup(component, block.groupId);
    if (group == nullptr) {
        return kGroupNotFound;
    }
    if (row == 0 || row > group->rowCount) {
        return kRowNotFound;
    }
    DteAttributeRecord* attribute = DteDbAttribute(group, block.attributeId);
    if (attribute == nullptr) {
        return kAttributeNotFound;
    }
    if (DteAccessKind(attribute->access) == kDteAccessReadOnly) {
        return kReadOnlySet;
    }
    return DteDbSetRowValue(attribute, row, value) ? kDteSuccess : kNoMemory;
}

}  // namespace

DteStatus DteDbSetAttributeValue(DteRequestBlock* block, const DteValueRecord* value)
{
    std::lock_guard one(setInProgress());
    if (block == nullptr || value == nullptr || value->value == nullptr || block->connection == nullptr) {
        if (block != nullptr) {
            block->status = kNoConnection;
        }
        return kNoConnection;
    }
    const std::uint32_t row = DteStepRow(*block);
    block->status = store(*block, DteGetConnectionDatabase(block->connection), row, *value->value);
    return block->status;
}
