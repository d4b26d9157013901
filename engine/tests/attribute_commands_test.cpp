// The attribute commands against a real dmispd: DmiGetAttribute's value and log blocks, intended
// errors that corrupt their id or key list, and the intended errors offered for keyed commands.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/command_class.h"
#include "command_log_fixture_engine.h"
#include "dmi/dmistruct.h"
#include "commands/dmi2_attribute_commands.h"

namespace {

using enginetest::contains;

// Builds a command from a request block and a TEL record whose intended error selects the input to
// corrupt, then checks the block, the status and the log lines. SetUp points the block at
// component 1, group 1 and attribute 1, which the plain get reads with success, so a failure in
// the other tests comes from the corruption. The last test builds no command and asks which errors
// are offered for a record.
class AttributeCommands : public enginetest::CommandLogTest {
protected:
    void SetUp() override
    {
        CommandLogTest::SetUp();
        block.componentId = 1;
        block.groupId = 1;
        block.attributeId = 1;
    }
    static DteTelCommand record(std::uint32_t intended) { return CommandLogTest::record(Dmi2GetAttributeCmd::kCode, intended); }
};

TEST_F(AttributeCommands, GetAttributeReadsTheValueAndLogsBothBlocks)
{
    const DteTelCommand r = record(0);
    Dmi2GetAttributeCmd cmd(&block, &r);
    // The constructor has already made the request, so status and value can be read without a
    // further call.
    EXPECT_EQ(cmd.status, 0u);
    ASSERT_NE(cmd.value, nullptr);
    cmd.LogInput(&block, nullptr);
    cmd.LogOutput();
    const auto log = take();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log[0], "Command Name:  DmiGetAttribute");
    // The block has no key list, yet its section is still logged, with a line saying that there
    // are no values. The row of 77 dashes ends the input part; the row of 88 plus signs further
    // down ends the output part.
    EXPECT_TRUE(contains(log, {" ", "  compId:       0x1 (1)", "  groupId:      0x1 (1)", "  attributeId:  0x1 (1)",
                               "  keyList:", "    [DmiAttributeValues]", "      No AttributeValues", "  end keyList",
                               std::string(77, '-'), " "}));
    EXPECT_TRUE(contains(log, {"[Service Provider Output]", "  ErrorStatus:  0x0", "  Error Description:  Success", " ",
                               "  value:", "  [DmiDataUnion]"}));
    EXPECT_TRUE(contains(log, {std::string(88, '+'), " "}));
    EXPECT_EQ(log.back(), " ");
}

TEST_F(AttributeCommands, IntendedErrorsCorruptTheirIdAndReachTheSp)
{
    struct Case {
        std::uint32_t code;
        std::uint32_t DteRequestBlock::*field;
    };
    // Each code is paired with the block field it must spoil, through a member pointer, so that
    // one loop can check all of them.
    const Case cases[] = {
        {0x203, &DteRequestBlock::target},
        {0x102, &DteRequestBlock::componentId},
        {0x104, &DteRequestBlock::groupId},
        {0x100, &DteRequestBlock::attributeId},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case: the command writes the marker into the block it is given,
        // and a marker left from an earlier case would let the next one pass for the wrong reason.
        DteRequestBlock b = block;
        const DteTelCommand r = record(c.code);
        void* object = DteCreateCommandObject(Dmi2GetAttributeCmd::kCode, &b, &r);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(b.*c.field, DteInvalidIdMarker) << std::hex << c.code;
        EXPECT_NE(DteCommandObjectStatus(Dmi2GetAttributeCmd::kCode, object), 0u) << std::hex << c.code;
        // The object is an untyped pointer, so it has to be destroyed with the same code that
        // created it.
        DteDestroyCommandObject(Dmi2GetAttributeCmd::kCode, object);
    }
}

TEST_F(AttributeCommands, KeyCountErrorAddsAnInvalidKeyToASingleKey)
{
    block.keyList = DteAllocAttributeValues(1);
    ASSERT_NE(block.keyList, nullptr);
    block.keyList->list[0].id = 7;
    block.keyList->list[0].data.type = DMI_DATATYPE_INTEGER;
    block.keyList->list[0].data.value.integer = 3;
    const DteTelCommand r = record(0x60000911);
    Dmi2GetAttributeCmd cmd(&block, &r);
    // One key went in and two come out: the real key 7 stays first and the marker key is added
    // behind it. The list is read through the block again, so the check holds even if the command
    // replaced it.
    ASSERT_EQ(block.keyList->count, 2u);
    EXPECT_EQ(block.keyList->list[0].id, 7u);
    EXPECT_EQ(block.keyList->list[1].id, DteInvalidIdMarker);
    EXPECT_EQ(block.keyList->list[1].data.value.counter, DteInvalidIdMarker);
}

TEST_F(AttributeCommands, OfferedIntendedErrorsGrowForKeyedCommands)
{
    DteTelCommand r = record(0);
    const std::uint32_t* list = DteGetIntendedErrors(&r);
    ASSERT_NE(list, nullptr);
    // The list ends with 0. Comparing that entry too proves that nothing follows the four codes.
    EXPECT_EQ(std::vector<std::uint32_t>(list, list + 5), (std::vector<std::uint32_t>{0x203, 0x102, 0x104, 0x100, 0}));
    // With this flag the record counts as keyed: four more codes follow the first four, and with
    // the closing 0 that makes nine entries.
    r.flags = 1;
    list = DteGetIntendedErrors(&r);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(std::vector<std::uint32_t>(list, list + 9),
              (std::vector<std::uint32_t>{0x203, 0x102, 0x104, 0x100, 0x60000911, 0x60000912, 0x60000913, 0x10a, 0}));
}

}  // namespace
