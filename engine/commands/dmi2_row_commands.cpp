// DmiAddRow and DmiDeleteRow as members of the command class family: what each sends, may be
// told to get wrong, and logs.
#include "commands/dmi2_row_commands.h"

#include "commands/dmi2_intended_effects.h"
#include "commands/dmi2_log_frame.h"
#include "dmi/dmilink.h"
#include "engine/dte_request.h"
#include "engine/dte_tel.h"
#include "run/executor_fill_db.h"
#include "splog/sp_log.h"

namespace {

using namespace dte_intended;

constexpr DteStatus kRequestNotFormed = 0x60000906;

DteUserIntendedError intendedOf(const DteTelCommand* records) { return records != nullptr ? records[0].userIntendedError : 0; }

DmiId* firstValueId(DmiAttributeValues* values)
{
    return values != nullptr && values->count > 0 && values->list != nullptr ? &values->list[0].id : nullptr;
}

// Applies a code the member handles to the block's handle or its first row.
void applyToRow(DteRequestBlock* block, const DteTelCommand* records, std::initializer_list<DteUserIntendedError> handled)
{
    const DteUserIntendedError code = intendedOf(records);
    if (block == nullptr || !DteCodeIn(code, handled)) {
        return;
    }
    DmiRowData* row = DteFirstRowOf(block);
    DteIntendedTarget target{&block->target};
    if (row != nullptr) {
        target = DteIntendedTarget{&block->target, &row->compId, &row->groupId, firstValueId(row->values), &row->keyList,
                                   row->values};
    }
    DteApplyIntendedEffect(code, target, DteIntendedGroupOf(block, records[0]));
}

void logRow(const char* name, const DteRequestBlock* block, const DteConnection* connection, const std::uint32_t* intended)
{
    DteLogInputHead(name, block, connection);
    DteLogBlankLine();
    DteLogRowData(DteFirstRowOf(block), 2);
    DteLogInputTail(intended);
}

}  // namespace

DmiRowData* DteFirstRowOf(const DteRequestBlock* block)
{
    if (block == nullptr || block->rowData == nullptr || block->rowData->count == 0) {
        return nullptr;
    }
    return block->rowData->list;
}

// ---- DmiAddRow ----

Dmi2AddRowCmd::Dmi2AddRowCmd(DteRequestBlock* block, const DteTelCommand* records) : context(GetMemoryContext(0))
{
    ApplyIntendedError(block, records);
    Submit(block);
}

void Dmi2AddRowCmd::Submit(DteRequestBlock* block)
{
    DmiRowData* row = DteFirstRowOf(block);
    status = row != nullptr ? DmiAddRow(block->target, row) : kRequestNotFormed;
}

void Dmi2AddRowCmd::ApplyIntendedError(DteRequestBlock* block, const DteTelCommand* records)
{
    StoreIntended(intendedOf(records));
    applyToRow(block, records,
               {kIllegalHandle, kComponentNotFound, kGroupNotFound, kAttributeNotFound, kNotSupported, kExceedsMaxSize,
                kKeyCount, kKeyType, kKeyId, kDuplicateRow, kValueNotKey});
}

std::vector<std::uint32_t> Dmi2AddRowCmd::IntendedErrors(const DteTelCommand* command)
{
    std::vector<std::uint32_t> list{kIllegalHandle, kComponentNotFound, kGroupNotFound, kAttributeNotFound, kKeyCount,
                                    kKeyType,       kKeyId,            kDuplicateRow,  kValueNotKey};
    if (command != nullptr) {
        const DteIntendedGroup g = DteIntendedGroupOf(*command);
        if (DteFindUnsupportedAttribute(g.database, g.componentId, g.groupId) != 0) {
            list.push_back(kNotSupported);
        }
        DmiId id = 0;
        std::uint32_t maxSize = 0;
        if (DteFindNonKeyStringAttribute(g.database, g.componentId, g.groupId, id, maxSize)) {
            list.push_back(kExceedsMaxSize);
        }
    }
    list.push_back(0);
    return list;
}

void Dmi2AddRowCmd::LogInput(const DteRequestBlock* block, const DteConnection* connection) const
{
    logRow("DmiAddRow", block, connection, IntendedList());
}

void Dmi2AddRowCmd::LogOutput() const
{
    DteLogOutputHead(status);
    DteLogOutputTail();
}

// ---- DmiDeleteRow ----

Dmi2DeleteRowCmd::Dmi2DeleteRowCmd(DteRequestBlock* block, const DteTelCommand* records) : context(GetMemoryContext(0))
{
    ApplyIntendedError(block, records);
    Submit(block);
}

void Dmi2DeleteRowCmd::Submit(DteRequestBlock* block)
{
    DmiRowData* row = DteFirstRowOf(block);
    status = row != nullptr ? DmiDeleteRow(block->target, row) : kRequestNotFormed;
}

void Dmi2DeleteRowCmd::ApplyIntendedError(DteRequestBlock* block, const DteTelCommand* records)
{
    StoreIntended(intendedOf(records));
    applyToRow(block, records, {kIllegalHandle, kComponentNotFound, kGroupNotFound, kKeyCount, kKeyType, kKeyId, kRowNotFound});
}

std::vector<std::uint32_t> Dmi2DeleteRowCmd::IntendedErrors(const DteTelCommand*)
{
    return {kIllegalHandle, kComponentNotFound, kGroupNotFound, kKeyCount, kKeyType, kKeyId, kRowNotFound, 0};
}

void Dmi2DeleteRowCmd::LogInput(const DteRequestBlock* block, const DteConnection* connection) const
{
    logRow("DmiDeleteRow", block, connection, IntendedList());
}

void Dmi2DeleteRowCmd::LogOutput() const
{
    DteLogOutputHead(status);
    DteLogOutputTail();
}
