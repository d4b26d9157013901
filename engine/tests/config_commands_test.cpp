// The configuration and version commands: DmiGetVersion and its log frame, illegal handles,
// language errors of DmiSetConfig, file types, and the intended errors by code.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/command_class.h"
#include "command_log_fixture_engine.h"
#include "dmi/dmistruct.h"
#include "commands/dmi2_config_commands.h"

namespace {

using enginetest::contains;

// Adds nothing to the base fixture; it only gives these tests a suite name of their own.
class ConfigCommands : public enginetest::CommandLogTest {
protected:
};

TEST_F(ConfigCommands, GetVersionAnswersAndLogsItsFrame)
{
    const DteTelCommand r = record(0x1003, 0);
    Dmi2GetVersionCmd cmd(&block, &r);
    EXPECT_EQ(cmd.status, 0u);
    ASSERT_NE(cmd.specLevel, nullptr);
    ASSERT_NE(cmd.fileTypes, nullptr);
    cmd.LogInput(&block, nullptr);
    cmd.LogOutput();
    const auto log = take();
    // Stops the test before the fixed positions below are read from a log that is too short.
    ASSERT_GE(log.size(), 12u);
    EXPECT_EQ(log[0], "Command Name:  DmiGetVersion");
    EXPECT_EQ(log[2], "[Service Provider Input]");
    // The fixture sets showVolatile to 0, so the handle, which differs from run to run, is printed
    // as a fixed word.
    EXPECT_EQ(log[3], "  handle:  VOLATILE");
    EXPECT_EQ(log[8], std::string(77, '-')) << "no intended-error lines for intended error 0";
    EXPECT_TRUE(contains(log, {"[Service Provider Output]", "  ErrorStatus:  0x0", "  Error Description:  Success", " ",
                               "  dmiSpecLevel:  "}));
    EXPECT_TRUE(contains(log, {"  end fileTypes", std::string(88, '+'), " "}));
    EXPECT_EQ(log.back(), " ");
}

TEST_F(ConfigCommands, IllegalHandleIsSentAndLogged)
{
    // The same intended error must work for all three codes, so the objects are made and read
    // through the class table instead of through one concrete type.
    for (DteCommandCode code : {0x1003u, 0x1004u, 0x1005u}) {
        // Each command gets its own block because the illegal handle overwrites the target. The
        // fixture's block keeps the real handle, which the tear-down needs.
        DteRequestBlock b;
        b.target = handle;
        const DteTelCommand r = record(code, 0x203);
        void* object = DteCreateCommandObject(code, &b, &r);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(b.target, DteInvalidIdMarker);
        EXPECT_EQ(DteCommandObjectStatus(code, object), 0x203u) << std::hex << code;
        DteFindCommandClass(code)->logInput(object, &b, nullptr);
        EXPECT_TRUE(contains(take(), {" ", "  User Intended Error(s):", "    <0x203> Illegal Handle",
                                      std::string(77, '-')}));
        DteDestroyCommandObject(code, object);
        // The block is a local variable, so only its members are freed.
        DteFreeRequestBlock(&b, kDteFreeAllMembers);
    }
}

TEST_F(ConfigCommands, AnUnhandledIntendedErrorIsLoggedAndChangesNothing)
{
    // This command does not act on 0x102: the target stays valid and the call succeeds, yet the
    // log still names the intended error.
    const DteTelCommand r = record(0x1003, 0x102);
    Dmi2GetVersionCmd cmd(&block, &r);
    EXPECT_EQ(block.target, handle);
    EXPECT_EQ(cmd.status, 0u);
    cmd.LogInput(&block, nullptr);
    EXPECT_TRUE(contains(take(), {"  User Intended Error(s):", "    <0x102> Component Not Found"}));
}

TEST_F(ConfigCommands, SetConfigLanguageErrors)
{
    ASSERT_EQ(DteSetDmiStringText(&block.language, "en|US|iso8859-1"), 1);
    const DteTelCommand nullLanguage = record(0x1005, 0x60000914);
    Dmi2SetConfigCmd sent(&block, &nullLanguage);
    EXPECT_EQ(block.language, nullptr) << "the language is freed and sent as none";
    sent.LogInput(&block, nullptr);
    EXPECT_TRUE(contains(take(), {" ", "  language", "    Size: 0", "    Body: <NULL>"}));

    // The language must be set again, since the command above freed it and left the pointer null.
    ASSERT_EQ(DteSetDmiStringText(&block.language, "en|US|iso8859-1"), 1);
    const DteTelCommand illFormed = record(0x1005, 0x60000915);
    Dmi2SetConfigCmd bad(&block, &illFormed);
    ASSERT_NE(block.language, nullptr);
    EXPECT_EQ(std::string(block.language->body), DteIllegalString);

    const DteTelCommand noLanguage = record(0x1005, 0x60000915);
    // Same error code as before, but the block has no language to replace, so none may be created.
    DteRequestBlock empty;
    empty.target = handle;
    Dmi2SetConfigCmd none(&empty, &noLanguage);
    EXPECT_EQ(empty.language, nullptr) << "without a language the error changes nothing";
}

TEST_F(ConfigCommands, FailedGetVersionLogsNullReplies)
{
    // The fault hits the first call only, which is why the Submit at the end of this test gets
    // status 0.
    sp.setFault(0x1003, 0x503, 1, 0);
    // No TEL record is passed, so the command runs without an intended error.
    Dmi2GetVersionCmd cmd(&block);
    EXPECT_EQ(cmd.status, 0x503u);
    cmd.LogOutput();
    const auto log = take();
    EXPECT_TRUE(contains(log, {"  dmiSpecLevel:  ", "    Size: 0", "    Body: <NULL>", "  description:  ", "    Size: 0",
                               "    Body: <NULL>", "  fileTypes:", "    [DmiFileTypeList]",
                               "      File Types Count: 0  ", "      <No File Types Supported>", "  end fileTypes"}));
    cmd.Submit(&block);
    EXPECT_EQ(cmd.status, 0u) << "a retry on the same object succeeds once the SP answers";
}

TEST_F(ConfigCommands, UnknownFileTypeCodeLogsOnlyItsFrame)
{
    Dmi2GetVersionCmd cmd(&block);
    ASSERT_NE(cmd.fileTypes, nullptr);
    // The list that came with the reply is released before its pointer is overwritten, as it would
    // otherwise leak. The hand-made list then takes its place in the command object.
    ReleaseDmiFileTypeList(cmd.fileTypes, cmd.context);
    cmd.fileTypes = static_cast<DmiFileTypeList*>(std::calloc(1, sizeof(DmiFileTypeList)));
    cmd.fileTypes->count = 2;
    cmd.fileTypes->list = static_cast<std::uint32_t*>(std::calloc(2, sizeof(std::uint32_t)));
    // Code 42 has no text, so its entry is just the [DmiFileType] heading and a blank line. Code 9
    // adds a line of text under its heading.
    cmd.fileTypes->list[0] = 42;
    cmd.fileTypes->list[1] = 9;
    cmd.LogOutput();
    EXPECT_TRUE(contains(take(), {"      File Types Count: 2  ", " ", "      [DmiFileType]", " ", "      [DmiFileType]",
                                  "        Vendor-formst data file contents", " ", "  end fileTypes"}));
}

TEST_F(ConfigCommands, IntendedErrorListsByCode)
{
    DteTelCommand r = record(0x1005, 0);
    const std::uint32_t* list = DteGetIntendedErrors(&r);
    ASSERT_NE(list, nullptr);
    // Four values are compared, the last being the 0 that ends the list.
    EXPECT_EQ(std::vector<std::uint32_t>(list, list + 4), (std::vector<std::uint32_t>{0x203, 0x60000914, 0x60000915, 0}));
    // Two kinds of empty answer are told apart from here on: DmiRegister gets a list holding only
    // the final 0, while an unknown code such as 0x5000 gets no list at all.
    r.command = 0x1001;
    list = DteGetIntendedErrors(&r);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list[0], 0u);
    r.command = 0x1002;
    list = DteGetIntendedErrors(&r);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list[0], 0x203u);
    EXPECT_EQ(list[1], 0u);
    r.command = 0x5000;
    EXPECT_EQ(DteGetIntendedErrors(&r), nullptr);
    EXPECT_EQ(DteGetIntendedErrors(nullptr), nullptr);
    EXPECT_EQ(DteFindCommandClass(0x1001), nullptr) << "DmiRegister has no class";
}

TEST_F(ConfigCommands, UnsupportedFileTypeComesFromTheSp)
{
    Dmi2GetVersionCmd version(&block);
    ASSERT_NE(version.fileTypes, nullptr);
    std::uint32_t expected = 0;
    // Works out the expected answer on its own: the lowest code from 2 to 9 that the reply does
    // not list. If 2 and 3 were listed but 4 was not, it would be 4; if all eight were listed, it
    // stays 0.
    for (std::uint32_t type = 2; type <= 9 && expected == 0; ++type) {
        if (std::find(version.fileTypes->list, version.fileTypes->list + version.fileTypes->count, type) ==
            version.fileTypes->list + version.fileTypes->count) {
            expected = type;
        }
    }
    EXPECT_EQ(DteFindUnsupportedFileType(&block), expected);
    // Makes the version call inside the helper fail, so that its 0 can be checked as the answer
    // for a failure too.
    sp.setFault(0x1003, 0x506, 1, 0);
    EXPECT_EQ(DteFindUnsupportedFileType(&block), 0u) << "a failed call finds nothing";
}

TEST(CommandHelpers, AddInvalidKeyAndSwapType)
{
    DmiAttributeValues* one = DteAllocAttributeValues(1);
    one->list[0].id = 1;
    one->list[0].data.type = 5;
    one->list[0].data.value.integer = 7;
    // The address of the pointer is passed, so the list may be replaced; the new key has type 1
    // and the marker as id and value.
    DteAddInvalidKey(&one);
    ASSERT_EQ(one->count, 2u);
    EXPECT_EQ(one->list[0].data.value.integer, 7);
    EXPECT_EQ(one->list[1].id, 0xbad0beefu);
    EXPECT_EQ(one->list[1].data.type, 1u);
    EXPECT_EQ(one->list[1].data.value.counter, 0xbad0beefu);
    // Only a list with a single key is extended, so this second call must leave the count at 2.
    DteAddInvalidKey(&one);
    EXPECT_EQ(one->count, 2u) << "a longer list stays";
    DteFreeAttributeValues(one, 1);

    struct Case {
        std::uint32_t from, to;
    };
    // Types 1 and 3 swap with each other, as do 2 and 6. Type 5 becomes 1 but 1 does not become 5,
    // and type 4 stays as it is.
    for (Case c : {Case{1, 3}, Case{3, 1}, Case{5, 1}, Case{2, 6}, Case{6, 2}, Case{4, 4}}) {
        DmiDataUnion u{};
        u.type = c.from;
        DteSwapValueType(&u);
        EXPECT_EQ(u.type, c.to) << c.from;
    }
    DmiDataUnion date{};
    date.type = 11;
    // A date is held through a pointer, unlike the numbers above, so changing the type without
    // freeing the block would lose it. It comes from the heap for that reason.
    date.value.date = static_cast<DmiDate*>(std::calloc(1, sizeof(DmiDate)));
    DteSwapValueType(&date);
    EXPECT_EQ(date.type, 1u) << "the date block is freed (the sanitizers check it)";
}

}  // namespace
