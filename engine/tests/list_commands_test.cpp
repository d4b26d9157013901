// The list commands: the input and output lines of each, request modes, empty replies and failed
// calls, intended errors, and the readers that step through and copy or take entries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browse_fixture_engine.h"
#include "command_log_fixture_engine.h"
#include "commands/command_class.h"
#include "commands/dmi2_list_commands.h"
#include "database/db_records.h"
#include "engine/dte.h"
#include "dmi/dmistruct.h"

namespace {

using enginetest::contains;

const std::string kIn(77, '-');
const std::string kOut(88, '+');

class ListCommands : public enginetest::CommandLogTest {
protected:
    DmiId component = 0;

    void SetUp() override
    {
        CommandLogTest::SetUp();
        DmiErrorStatus status = 0;
        std::string messages;
        component = enginetest::installMif(handle, enginetest::kBrowseMif, &status, &messages);
        ASSERT_NE(component, 0u) << std::hex << status << "\n" << messages;
        take();
    }
    void ask(std::uint32_t mode, DmiId comp, DmiId group = 0, DmiId attribute = 0)
    {
        block.requestMode = mode;
        block.componentId = comp;
        block.groupId = group;
        block.attributeId = attribute;
        block.getPragma = 1;
        block.getDescription = 1;
    }
};

TEST_F(ListCommands, InputLinesOfEachCommand)
{
    struct Case {
        DteCommandCode code;
        std::vector<std::string> lines;  // after the common lines, up to the separator
    } cases[] = {
        {0x2001, {"  requestMode:      Unique", "  maxCount:         3", "  getPragma:        TRUE",
                  "  getDescription:   TRUE", "  compId:           0x1 (1)"}},
        {0x2002, {"  requestMode:      Unique", "  maxCount:         3", "  getPragma:        TRUE",
                  "  getDescription:   TRUE", "  compId:           0x1 (1)", "  className:  ", "    Size: 21",
                  "    Body: DMTF|ComponentID|001", "  keyList:", "    No AttributeValues", "  end keyList"}},
        {0x2003, {"  maxCount:  3", "  compId:    0x1 (1)"}},
        {0x2004, {"  maxCount:  3", "  compId:    0x1 (1)"}},
        {0x2005, {"  requestMode:      Unique", "  maxCount:         3", "  getPragma:        TRUE",
                  "  getDescription:   TRUE", "  compId:           0x1 (1)", "  groupId:          0x2 (2)"}},
        {0x2006, {"  requestMode:      Unique", "  maxCount:         3", "  getPragma:        TRUE",
                  "  getDescription:   TRUE", "  compId:           0x1 (1)", "  groupId:          0x2 (2)",
                  "  attributeId:      0x11 (17)"}},
    };
    for (const Case& c : cases) {
        DteRequestBlock b;
        b.target = handle;
        b.maxCount = 3;
        b.getPragma = 1;
        b.getDescription = 1;
        b.componentId = 1;
        b.groupId = 2;
        b.attributeId = 17;
        if (c.code == 0x2002) {
            ASSERT_EQ(DteSetDmiStringText(&b.className, "DMTF|ComponentID|001"), 1);
        }
        const DteTelCommand r = record(c.code, 0);
        void* object = DteCreateCommandObject(c.code, &b, &r);
        ASSERT_NE(object, nullptr);
        DteFindCommandClass(c.code)->logInput(object, &b, nullptr);
        const auto log = take();
        std::vector<std::string> expected{" "};
        expected.insert(expected.end(), c.lines.begin(), c.lines.end());
        expected.insert(expected.end(), {kIn, " "});
        ASSERT_GE(log.size(), expected.size());
        EXPECT_EQ(log[0], std::string("Command Name:  ") + DteCommandName(c.code));
        EXPECT_EQ(log[2], "[Service Provider Input]");
        EXPECT_EQ(std::vector<std::string>(log.end() - static_cast<long>(expected.size()), log.end()), expected)
            << std::hex << c.code;
        DteDestroyCommandObject(c.code, object);
        DteFreeRequestBlock(&b, kDteFreeAllMembers);
    }
}

TEST_F(ListCommands, ANonDmiRequestModeIsSentAsGivenAndNotLogged)
{
    ask(7, 1);
    const DteTelCommand r = record(0x2001, 0);
    Dmi2ListComponentsCmd cmd(&block, &r);
    EXPECT_NE(cmd.status, 0u) << "the SP refuses the mode it was sent";
    cmd.LogInput(&block, nullptr);
    const auto log = take();
    EXPECT_TRUE(contains(log, {" ", "  maxCount:         0"}));
    for (const std::string& line : log) {
        EXPECT_EQ(line.find("requestMode"), std::string::npos) << line;
    }
}

TEST_F(ListCommands, GroupOutputShowsEveryKeyOnOneLine)
{
    ask(0, component, 2);
    const DteTelCommand r = record(0x2005, 0);
    Dmi2ListGroupsCmd cmd(&block, &r);
    ASSERT_EQ(cmd.status, 0u);
    cmd.LogOutput();
    EXPECT_EQ(take(), (std::vector<std::string>{
                          "[Service Provider Output]", "  ErrorStatus:  0x0", "  Error Description:  Success", " ",
                          "  reply:", "    [DmiGroupList]", "      Group Count:  1", " ", "      [DmiGroupInfo]",
                          "        id:  0x2 (2)", "        name:  ", "          Size: 6", "          Body: Ports",
                          "        pragma:  ", "          Size: 13", "          Body: ports pragma",
                          "        className:  ", "          Size: 17", "          Body: Browse|Ports|001",
                          "        description:  ", "          Size: 17", "          Body: One row per port",
                          "        keyList:", "          Count:  3", "          Ids: 0x1 (1), 0x2 (2), 0x5 (5)", " ",
                          "  end reply", kOut, " "}));

    ask(0, component, 3);
    cmd.Submit(&block);
    ASSERT_EQ(cmd.status, 0u);
    cmd.LogOutput();
    EXPECT_TRUE(contains(take(), {"        keyList:", "          Count:  0x0", "          Ids:    <NULL>", " ",
                                  "  end reply"}));
}

TEST_F(ListCommands, AttributeOutputShowsKindsAndEnumeration)
{
    ask(0, component, 2, 3);
    const DteTelCommand r = record(0x2006, 0);
    Dmi2ListAttributesCmd cmd(&block, &r);
    ASSERT_EQ(cmd.status, 0u);
    cmd.LogOutput();
    EXPECT_TRUE(contains(take(), {"      Attribute Count:  1", " ", "      [DmiAttributeInfo]", "        id:  0x3 (3)",
                                  "        name:  ", "          Size: 6", "          Body: State", "        pragma:  ",
                                  "          Size: 0", "          Body: <NULL>", "        description:  ",
                                  "          Size: 0", "          Body: <NULL>", "        Storage:    COMMON",
                                  "        Access:     READ-WRITE", "        Data Type:  INTEGER",
                                  "        maxSize:    0x4", "        enumList:", "          [DmiEnumList]",
                                  "            Count:  2", "            [DmiEnumInfo]", "              Enum Value:  1",
                                  "              Enum Name:", "                Length:  3", "                String:  Up",
                                  " ", "            [DmiEnumInfo]", "              Enum Value:  2",
                                  "              Enum Name:", "                Length:  5",
                                  "                String:  Down", " ", "        end enumList", " ", "  end reply",
                                  kOut, " "}));

    ask(0, component, 2, 4);
    cmd.Submit(&block);
    cmd.LogOutput();
    EXPECT_TRUE(contains(take(), {"        Storage:    SPECIFIC", "        Access:     WRITE-ONLY",
                                  "        Data Type:  COUNTER", "        maxSize:    0x4", "        enumList:",
                                  "          [DmiEnumList]", "            Count:  0", "        end enumList", " "}));
}

TEST_F(ListCommands, ComponentLanguageAndClassNameOutputs)
{
    ask(0, component);
    const DteTelCommand components = record(0x2001, 0);
    Dmi2ListComponentsCmd list(&block, &components);
    ASSERT_EQ(list.status, 0u);
    list.LogOutput();
    EXPECT_EQ(take(), (std::vector<std::string>{
                          "[Service Provider Output]", "  ErrorStatus:  0x0", "  Error Description:  Success", " ",
                          "  reply:", "    [DmiComponentList]", "      Component Count:  1", " ",
                          "      [DmiComponentInfo]", "        id:  0x2 (2)", "        name:  ", "          Size: 22",
                          "          Body: Browse Test Component", "        pragma:  ", "          Size: 22",
                          "          Body: SNMP:1.3.6.1.4.1.4242", "        description:  ", "          Size: 33",
                          "          Body: A component for the browse tests", "        exactMatch:  FALSE", " ",
                          "  end reply", kOut, " "}));

    const DteTelCommand languages = record(0x2003, 0);
    Dmi2ListLanguagesCmd spoken(&block, &languages);
    ASSERT_EQ(spoken.status, 0u);
    spoken.LogOutput();
    EXPECT_TRUE(contains(take(), {"  reply:", "    [DmiStringList]", "      Language Count:  1", " ", "      [DmiString]",
                                  "        Language Name:  ", "          Size: 16", "          Body: en|US|iso8859-1", " ",
                                  "  end reply", kOut, " "}));

    const DteTelCommand classes = record(0x2004, 0);
    Dmi2ListClassNamesCmd named(&block, &classes);
    ASSERT_EQ(named.status, 0u);
    named.LogOutput();
    EXPECT_TRUE(contains(take(), {"    [DmiClassNameList]", "      ClassName Count:  3", " ", "      [DmiClassNameInfo]",
                                  "        id:  0x1 (1)", "        className:  ", "          Size: 21",
                                  "          Body: DMTF|ComponentID|001", " ", "      [DmiClassNameInfo]",
                                  "        id:  0x2 (2)"}));
}

TEST_F(ListCommands, RepliesWithoutEntriesAndFailedCallsCloseAsEachCommandDoes)
{
    struct Case {
        DteCommandCode code;
        std::string countLine;
        bool endReply;  // "  end reply" even without a reply
    } cases[] = {
        {0x2001, "      Component Count:  0", true},  {0x2002, "      Component Count:  0", false},
        {0x2003, "      Language Count:  0", false},   {0x2004, "      ClassName Count:  0", false},
        {0x2005, "      Group Count:  0", true},       {0x2006, "      Attribute Count:  0", true},
    };
    for (const Case& c : cases) {
        DteRequestBlock b;
        b.target = handle;
        b.componentId = 0x7777;  // no such component: the SP answers without a reply
        const DteTelCommand r = record(c.code, 0);
        void* object = DteCreateCommandObject(c.code, &b, &r);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(DteCommandObjectStatus(c.code, object), 0x102u) << std::hex << c.code;
        DteFindCommandClass(c.code)->logOutput(object);
        std::vector<std::string> tail{c.countLine};
        if (c.endReply) {
            tail.push_back("  end reply");
        }
        tail.insert(tail.end(), {kOut, " "});
        const auto log = take();
        ASSERT_GE(log.size(), tail.size());
        EXPECT_EQ(std::vector<std::string>(log.end() - static_cast<long>(tail.size()), log.end()), tail)
            << std::hex << c.code;
        DteDestroyCommandObject(c.code, object);
    }
}

TEST_F(ListCommands, IntendedErrorsCorruptTheirField)
{
    struct Case {
        DteCommandCode code;
        std::uint32_t intended;
        DmiErrorStatus answer;
        std::uint32_t DteRequestBlock::*field;  // null: nothing changes
    } cases[] = {
        {0x2001, 0x203, 0x203, &DteRequestBlock::target},
        {0x2001, 0x102, 0x102, &DteRequestBlock::componentId},
        {0x2001, 0x104, 0, nullptr},
        {0x2003, 0x102, 0x102, &DteRequestBlock::componentId},
        {0x2004, 0x203, 0x203, &DteRequestBlock::target},
        {0x2005, 0x104, 0x104, &DteRequestBlock::groupId},
        {0x2005, 0x100, 0, nullptr},
        {0x2006, 0x104, 0x104, &DteRequestBlock::groupId},
        {0x2006, 0x100, 0x100, &DteRequestBlock::attributeId},
    };
    for (const Case& c : cases) {
        DteRequestBlock b;
        b.target = handle;
        b.componentId = component;
        b.groupId = 2;
        b.attributeId = 3;
        const DteRequestBlock before = b;
        const DteTelCommand r = record(c.code, c.intended);
        void* object = DteCreateCommandObject(c.code, &b, &r);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(DteCommandObjectStatus(c.code, object), c.answer) << std::hex << c.code << " " << c.intended;
        for (auto f : {&DteRequestBlock::target, &DteRequestBlock::componentId, &DteRequestBlock::groupId,
                       &DteRequestBlock::attributeId}) {
            EXPECT_EQ(b.*f, f == c.field ? DteInvalidIdMarker : before.*f) << std::hex << c.code << " " << c.intended;
        }
        DteFindCommandClass(c.code)->logInput(object, &b, nullptr);
        EXPECT_TRUE(contains(take(), {"  User Intended Error(s):"})) << "a code the command ignores is still logged";
        DteDestroyCommandObject(c.code, object);
    }
}

TEST_F(ListCommands, OfferedIntendedErrors)
{
    using List = std::vector<std::uint32_t>;
    auto offered = [](DteCommandCode code, std::uint32_t mode) {
        DteTelCommand r;
        r.command = code;
        r.requestMode = mode;
        List out;
        for (const std::uint32_t* p = DteGetIntendedErrors(&r); p != nullptr; ++p) {
            out.push_back(*p);
            if (*p == 0) {
                break;
            }
        }
        return out;
    };
    EXPECT_EQ(offered(0x2001, 1), (List{0x203, 0x102, 0}));
    EXPECT_EQ(offered(0x2002, 0), (List{0x203, 0x102, 0}));
    EXPECT_EQ(offered(0x2004, 0), (List{0x203, 0x102, 0}));
    EXPECT_EQ(offered(0x2005, 1), (List{0x203, 0x102, 0}));
    EXPECT_EQ(offered(0x2005, 2), (List{0x203, 0x102, 0x104, 0}));
    EXPECT_EQ(offered(0x2006, 1), (List{0x203, 0x102, 0x104, 0}));
    EXPECT_EQ(offered(0x2006, 0), (List{0x203, 0x102, 0x104, 0x100, 0}));
}

TEST_F(ListCommands, ReadersFindStepAndCopyEntries)
{
    Dmi2ListComponentsCmd components;
    EXPECT_EQ(components.Count(), 0u);
    DteComponentRecord none;
    none.id = 5;
    EXPECT_EQ(components.Copy(none), 0u) << "no reply";
    EXPECT_EQ(none.id, 0u);

    ask(1, 0);
    components.Submit(&block);
    ASSERT_EQ(components.status, 0u);
    ASSERT_EQ(components.Count(), 2u);
    EXPECT_EQ(components.FirstId(), 1u);
    std::uint32_t index = 99;
    EXPECT_EQ(components.Find(component, index), 0u);
    EXPECT_EQ(index, 1u);
    EXPECT_EQ(components.Find(0x4444, index), 0x102u);
    EXPECT_EQ(components.NextId(0), component);
    EXPECT_EQ(components.NextId(1), 0u);

    DteComponentRecord first;
    EXPECT_EQ(components.Copy(first), component) << "id 0 copies the first entry and names the next";
    EXPECT_EQ(first.id, 1u);
    DteComponentRecord mine;
    mine.id = component;
    EXPECT_EQ(components.Copy(mine), 0u) << "after the last";
    EXPECT_TRUE(DteDmiStringEqualsText("Browse Test Component", mine.name, 1));
    EXPECT_TRUE(DteDmiStringEqualsText("A component for the browse tests", mine.description, 1));
    EXPECT_TRUE(DteDmiStringEqualsText("SNMP:1.3.6.1.4.1.4242", mine.pragma, 1));
    mine.id = 0x4444;
    EXPECT_EQ(components.Copy(mine), 0u);
    EXPECT_EQ(mine.id, 0u);
    EXPECT_EQ(mine.name, nullptr) << "a missing id clears the record";
    DteFreeComponentRecord(&first);
    DteFreeComponentRecord(&mine);

    Dmi2ListGroupsCmd groups;
    ask(1, component);
    groups.Submit(&block);
    ASSERT_EQ(groups.Count(), 3u);
    EXPECT_EQ(groups.Find(9, index), 0x104u);
    DteGroupRecord ports;
    ports.id = 2;
    EXPECT_EQ(groups.Copy(ports), 3u);
    ASSERT_EQ(ports.keyCount, 3u);
    EXPECT_EQ(std::vector<std::uint32_t>(ports.keyIds, ports.keyIds + 3), (std::vector<std::uint32_t>{1, 2, 5}));
    EXPECT_TRUE(DteDmiStringEqualsText("Browse|Ports|001", ports.className, 1));
    EXPECT_TRUE(DteDmiStringEqualsText("ports pragma", ports.pragma, 1));
    DteFreeGroupRecord(&ports);

    Dmi2ListAttributesCmd attributes;
    ask(1, component, 2);
    attributes.Submit(&block);
    ASSERT_EQ(attributes.Count(), 5u);
    EXPECT_EQ(attributes.Find(6, index), 0x100u);
    DteAttributeRecord label;
    label.id = 2;
    EXPECT_EQ(attributes.Copy(label), 3u);
    EXPECT_EQ(label.type, 8u);
    ASSERT_EQ(attributes.Find(2, index), 0u);
    EXPECT_EQ(label.maxSize, attributes.reply->list[index].maxSize + 1) << "a DisplayString gets room for its NUL";
    EXPECT_EQ(label.access, 2u);
    EXPECT_EQ(label.enumeration, nullptr);
    EXPECT_TRUE(DteDmiStringEqualsText("The port's label", label.description, 1));
    EXPECT_EQ(label.pragma, nullptr) << "a missing pragma leaves the field null";
    DteAttributeRecord state;
    state.id = 3;
    EXPECT_EQ(attributes.Copy(state), 4u);
    ASSERT_EQ(state.enumCount, 2u);
    EXPECT_EQ(state.enumeration[1].value, 2u);
    EXPECT_TRUE(DteDmiStringEqualsText("Down", state.enumeration[1].name, 1));
    EXPECT_EQ(state.maxSize, 4u);
    DteFreeAttributeRecord(&label);
    DteFreeAttributeRecord(&state);
}

// Two records hold the same texts (or both none).
bool sameText(const DmiString* a, const DmiString* b)
{
    return DteEqualDmiStrings(a, b) != 0;
}

// Two objects of the command answer the same request; each entry taken from one must give the
// record that copying the same entry from the other gives (same(copied, taken)), and leave no
// name in the reply. The number of entries.
template <class Cmd, class Record, class Same>
std::uint32_t takeAgainstCopy(DteRequestBlock& block, void (*free)(Record*), Same same)
{
    Cmd copied;
    Cmd taken;
    copied.Submit(&block);
    taken.Submit(&block);
    EXPECT_EQ(taken.Count(), copied.Count());
    for (std::uint32_t i = 0; i < taken.Count() && i < copied.Count(); ++i) {
        Record a;
        a.id = copied.reply->list[i].id;
        copied.Copy(a);
        Record b;
        taken.TakeAt(i, b);
        SCOPED_TRACE(a.id);
        EXPECT_EQ(b.id, a.id);
        EXPECT_TRUE(sameText(b.name, a.name) && sameText(b.description, a.description) && sameText(b.pragma, a.pragma));
        EXPECT_EQ(taken.reply->list[i].name, nullptr) << "the name moved out of the reply";
        same(a, b);
        free(&a);
        free(&b);
    }
    return taken.Count();
}

TEST_F(ListCommands, TakingAnEntryGivesTheRecordThatACopyGives)
{
    ask(1, 0);
    EXPECT_EQ((takeAgainstCopy<Dmi2ListComponentsCmd>(block, DteFreeComponentRecord,
                                                      [](const DteComponentRecord&, const DteComponentRecord&) {})),
              2u);
    ask(1, component);
    EXPECT_EQ(takeAgainstCopy<Dmi2ListGroupsCmd>(block, DteFreeGroupRecord,
                                                 [](const DteGroupRecord& a, const DteGroupRecord& b) {
                                                     EXPECT_TRUE(sameText(b.className, a.className));
                                                     ASSERT_EQ(b.keyCount, a.keyCount);
                                                     EXPECT_EQ(std::vector<std::uint32_t>(b.keyIds, b.keyIds + b.keyCount),
                                                               std::vector<std::uint32_t>(a.keyIds, a.keyIds + a.keyCount));
                                                 }),
              3u);
    ask(1, component, 2);
    bool sawEnumeration = false;
    EXPECT_EQ(takeAgainstCopy<Dmi2ListAttributesCmd>(
                  block, DteFreeAttributeRecord,
                  [&](const DteAttributeRecord& a, const DteAttributeRecord& b) {
                      EXPECT_EQ(std::vector<std::uint32_t>({b.storage, b.type, b.access, b.maxSize}),
                                std::vector<std::uint32_t>({a.storage, a.type, a.access, a.maxSize}));
                      ASSERT_EQ(b.enumCount, a.enumCount);
                      for (std::uint32_t e = 0; e < a.enumCount; ++e) {
                          sawEnumeration = true;
                          EXPECT_EQ(b.enumeration[e].value, a.enumeration[e].value);
                          EXPECT_TRUE(sameText(b.enumeration[e].name, a.enumeration[e].name));
                      }
                  }),
              5u);
    EXPECT_TRUE(sawEnumeration) << "the fixture lists an enumeration";
}

}  // namespace
