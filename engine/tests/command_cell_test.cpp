// Request blocks (init and masked free), the command handle counter, and command cells: create,
// reset, delete, and resolving their connection.
#include <gtest/gtest.h>

#include "run/command_cell.h"
#include "dmi/dmistruct.h"
#include "run/request_block.h"

namespace {

TEST(RequestBlock, InitClearsEverythingButTheRow)
{
    // Without a block to clear, the call allocates one, and the last call of this test frees it.
    // Given an existing block, it resets that block in place and returns the same pointer.
    DteRequestBlock* block = DteInitRequestBlock(nullptr);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->row, 1u);
    EXPECT_EQ(block->target, 0u);
    EXPECT_EQ(block->connection, nullptr);
    EXPECT_EQ(block->files, nullptr);
    EXPECT_EQ(block->language, nullptr);
    EXPECT_EQ(block->rowData, nullptr);
    EXPECT_EQ(block->rowRequest, nullptr);
    EXPECT_EQ(block->keyList, nullptr);
    EXPECT_EQ(block->className, nullptr);
    EXPECT_EQ(block->attributeIds, nullptr);
    // Any value other than 1 would do here; it proves that the second initialisation sets the row
    // again.
    block->row = 7;
    EXPECT_EQ(DteInitRequestBlock(block), block);
    EXPECT_EQ(block->row, 1u);
    DteFreeRequestBlock(block, kDteFreeEverything);
}

TEST(RequestBlock, MaskFreesOnlyItsMembers)
{
    DteRequestBlock* block = DteInitRequestBlock(nullptr);
    block->files = DteAllocFileDataList(1);
    DteSetDmiStringText(&block->files->list[0].fileData, "a.mif");
    block->rowData = DteAllocMultiRowData(2);
    DteSetDmiStringText(&block->language, "en|US|iso8859-1");
    block->keyList = DteAllocAttributeValues(1);
    block->attributeIds = DteAllocAttributeIds(3);
    block->rowRequest = DteAllocMultiRowRequest(1);
    DteSetDmiStringText(&block->className, "A|B|001");

    DteFreeRequestBlock(block, kDteFreeFiles | kDteFreeRowData);  // 0x21
    EXPECT_EQ(block->files, nullptr);
    EXPECT_EQ(block->rowData, nullptr);
    EXPECT_NE(block->language, nullptr);
    EXPECT_NE(block->keyList, nullptr);
    EXPECT_NE(block->attributeIds, nullptr);
    EXPECT_NE(block->rowRequest, nullptr);
    EXPECT_NE(block->className, nullptr);

    // This mask frees the members but keeps the block itself, so the two reads below are still
    // valid.
    DteFreeRequestBlock(block, kDteFreeAllMembers);
    EXPECT_EQ(block->language, nullptr);
    EXPECT_EQ(block->className, nullptr);
    DteFreeRequestBlock(block, -1);  // the leak checker sees anything left behind
}

TEST(CommandHandles, CountOnAndSkipZero)
{
    // The counter goes from 0xFFFFFFFE to 0xFFFFFFFF, would then wrap to 0, and gives 1 instead,
    // so 0 is not handed out as a handle.
    DteSetLastCommandHandle(0xFFFFFFFEu);
    EXPECT_EQ(DteNextCommandHandle(), 0xFFFFFFFFu);
    EXPECT_EQ(DteNextCommandHandle(), 1u);
    EXPECT_EQ(DteNextCommandHandle(), 2u);
}

TEST(CommandCells, CreateResetAndDelete)
{
    DteTelCommand* records = DteNewTelCommand();
    records[0].command = 0x1001;  // DmiRegister: no command object class
    // Fixes the numbers expected below: the new cell gets 41 and its first reset gives it 42.
    DteSetLastCommandHandle(40);
    DteCommandCell* cell = DteCreateCell(nullptr, records);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->handle, 41u);
    EXPECT_EQ(cell->state.load(), dte_cell_state::kNew);
    EXPECT_EQ(cell->commands, records);
    EXPECT_FALSE(cell->connection);
    EXPECT_EQ(cell->request, nullptr);
    EXPECT_EQ(cell->object, nullptr);

    int marker = 0;
    // A local variable stands in for the command object. DmiRegister has no command class, so the
    // reset must clear the pointer without trying to destroy what it points to.
    cell->object = &marker;
    cell->request = DteInitRequestBlock(nullptr);
    cell->request->keyList = DteAllocAttributeValues(2);
    cell->state.store(dte_cell_state::kFinished);
    DteResetCell(cell, kDteResetDestroyObject | kDteResetFreeRequest);
    EXPECT_EQ(cell->object, nullptr) << "a reset cell is made new";
    EXPECT_EQ(cell->request, nullptr);
    EXPECT_EQ(cell->commands, records) << "the commands are kept without bit 1";
    EXPECT_EQ(cell->handle, 42u) << "a reset cell gets a new handle";
    EXPECT_EQ(cell->state.load(), dte_cell_state::kNew);

    // Only the cell's pointer is cleared. The records still belong to the test, which gives them
    // to another cell and frees them at the end.
    DteResetCell(cell, kDteResetForgetCommands);
    EXPECT_EQ(cell->commands, nullptr);
    DteResetCell(cell, kDteResetDelete);  // freed; the leak checker sees the rest

    // Deleting a DmiRegister cell frees no command object (freeing this one would fault).
    DteCommandCell* registerCell = DteCreateCell(nullptr, records);
    registerCell->object = &marker;
    DteResetCell(registerCell, kDteResetDelete);
    DteFreeTelCommands(records, 1);
}

TEST(CommandCells, ResolvingWithoutAnOpenConnectionGivesNone)
{
    DteTelCommand* records = DteNewTelCommand();
    // No connection is open, so the number 3 finds nothing; adding an id does not help, and a null
    // record gives an empty reference too.
    records[0].connectionNumber = 3;
    EXPECT_FALSE(DteResolveCommandConnection(records));
    records[0].connectionId = 12345;
    EXPECT_FALSE(DteResolveCommandConnection(records));
    EXPECT_FALSE(DteResolveCommandConnection(nullptr));
    DteFreeTelCommands(records, 1);
}

}  // namespace
