// The executor's work after a set: the internal database's values after a successful
// DmiSetAttribute or DmiSetMultiple in Set mode, the progress text of a failed one.
#include "run/executor_fill_after.h"

#include "commands/command_class.h"
#include "commands/dmi2_attribute_commands.h"
#include "connections/connection.h"
#include "connections/notify_channel.h"
#include "run/command_cell.h"
#include "run/executor_fill_db.h"

namespace {

constexpr DteCommandCode kSetAttribute = 0x3002;
constexpr DteCommandCode kSetMultiple = 0x3004;

std::uint32_t recordCount(const DteTelCommand* records) { return records[0].count == 0 ? 1 : records[0].count; }

// Only a Set changes values on the Service Provider; Reserve and Release leave them, and so
// must the internal database.
bool changesValues(const DteCommandCell& cell)
{
    const std::uint32_t mode = cell.request != nullptr ? cell.request->setMode : cell.commands[0].setMode;
    return mode == DMI_SET;
}

// The values set go into the rows the keys came from: row (record row + 1) of each record's group.
void storeSetValues(const DteCommandCell& cell, DteCommandCode code)
{
    const DteHandle database = DteInternalDatabaseOf(cell.connection.get());
    const DteTelCommand* records = cell.commands;
    if (code == kSetAttribute) {
        const auto* object = static_cast<const Dmi2SetAttributeCmd*>(cell.object);
        if (object->sent == nullptr) {
            return;
        }
        DmiAttributeData value{records[0].attributeId, *object->sent};
        const DmiAttributeValues one{1, &value};
        DteStoreSetValues(database, records[0].componentId, records[0].groupId, records[0].row + 1, &one);
        return;
    }
    for (std::uint32_t i = 0; i < recordCount(records); ++i) {
        DteStoreSetValues(database, records[i].componentId, records[i].groupId, records[i].row + 1, records[i].values);
    }
}

}  // namespace

void DteAfterCommand(DteCommandCell& cell)
{
    if (cell.object == nullptr || cell.commands == nullptr) {
        return;
    }
    const DteCommandCode code = cell.commands[0].command;
    const DmiErrorStatus status = DteCommandObjectStatus(code, cell.object);
    if (code != kSetAttribute && code != kSetMultiple) {
        return;
    }
    if (status != 0) {
        DtePostInfoText(status);
    } else if (changesValues(cell)) {
        storeSetValues(cell, code);
    }
}
