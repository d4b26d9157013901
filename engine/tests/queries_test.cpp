// The window queries: readers of the database and the facts they report, row reads and sets,
// row keys, candidate commands, components and groups, and file types from DmiGetVersion.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "connections/connection.h"
#include "dmi/dmilink.h"
#include "dmi/dmistruct.h"
#include "engine/dte.h"
#include "engine/dte_handle.h"
#include "engine/dte_queries.h"
#include "query_fixture_engine.h"
#include "sp_fixture_engine.h"

namespace {

using namespace dte_query_status;
using enginetest::QueryDatabase;


TEST(Queries, ReadersWalkTheDatabaseAndReportWhatIsMissing)
{
    QueryDatabase db;
    using Reader = const void* (*)(DteRequestBlock*);
    // One reader call: the ids, cursor and mode go into the block, and status and readId are what
    // must come out. The captureless lambdas give readers with different result types one pointer
    // type.
    struct Case {
        const char* what;
        Reader read;
        DmiId component, group, attribute, cursor;
        std::uint32_t mode;
        DteStatus status;   // the block's status after the read
        DmiId readId;       // the id of the record read (0: none)
    } cases[] = {
        {"first component", [](DteRequestBlock* b) -> const void* { return DteDbFirstComponent(b); }, 0, 0, 0, 0, 0, 0, 1},
        {"next component", [](DteRequestBlock* b) -> const void* { return DteDbNextComponent(b); }, 0, 0, 0, 2, 0, 0, 5},
        {"next installed", [](DteRequestBlock* b) -> const void* { return DteDbNextComponent(b); }, 0, 0, 0, 2, 1, kComponentNotFound, 0},
        {"find hidden by mode 1", [](DteRequestBlock* b) -> const void* { return DteDbFindComponent(b); }, 5, 0, 0, 0, 1, 0x77, 0},
        {"find uninstalled", [](DteRequestBlock* b) -> const void* { return DteDbFindComponent(b); }, 5, 0, 0, 0, 0, 0, 5},
        {"find missing", [](DteRequestBlock* b) -> const void* { return DteDbFindComponent(b); }, 9, 0, 0, 0, 0, kComponentNotFound, 0},
        {"first group", [](DteRequestBlock* b) -> const void* { return DteDbFirstGroup(b); }, 2, 0, 0, 0, 0, 0, 1},
        {"next group", [](DteRequestBlock* b) -> const void* { return DteDbNextGroup(b); }, 2, 0, 0, 2, 0, 0, 3},
        {"group past the last", [](DteRequestBlock* b) -> const void* { return DteDbNextGroup(b); }, 2, 0, 0, 3, 0, kGroupNotFound, 0},
        {"group of component 0", [](DteRequestBlock* b) -> const void* { return DteDbFirstGroup(b); }, 0, 0, 0, 0, 0, kComponentIdZero, 0},
        {"group of a missing component", [](DteRequestBlock* b) -> const void* { return DteDbFindGroup(b); }, 9, 1, 0, 0, 0, kComponentNotFound, 0},
        {"group hidden by mode 1", [](DteRequestBlock* b) -> const void* { return DteDbFindGroup(b); }, 5, 1, 0, 0, 1, 0x77, 0},
        {"first attribute", [](DteRequestBlock* b) -> const void* { return DteDbFirstAttribute(b); }, 2, 2, 0, 0, 0, 0, 1},
        {"next attribute", [](DteRequestBlock* b) -> const void* { return DteDbNextAttribute(b); }, 2, 2, 0, 4, 0, 0, 6},
        {"find attribute", [](DteRequestBlock* b) -> const void* { return DteDbFindAttribute(b); }, 2, 2, 3, 0, 0, 0, 3},
        {"attribute of a missing group", [](DteRequestBlock* b) -> const void* { return DteDbFindAttribute(b); }, 2, 7, 3, 0, 0, kGroupNotFound, 0},
        {"missing attribute", [](DteRequestBlock* b) -> const void* { return DteDbFindAttribute(b); }, 2, 2, 5, 0, 0, kAttributeNotFound, 0},
    };
    for (const Case& c : cases) {
        DteRequestBlock b = db.block(c.component, c.group, c.attribute, c.mode);
        b.cursorKey = c.cursor;
        // A value the reader must either overwrite or leave alone. Cases that expect 0 prove that
        // success clears the status; those that expect 0x77 prove that a record hidden by mode 1
        // is answered with null and no status of its own.
        b.status = 0x77;
        const void* answer = c.read(&b);
        EXPECT_EQ(b.status, c.status) << c.what;
        EXPECT_EQ(answer != nullptr, c.readId != 0) << c.what;
        if (answer != nullptr) {
            // The cursor ends on the id that was read, which is what lets a following "next" call
            // go on from there. Ids may have gaps: from component 2 the next is 5, and from
            // attribute 4 the next is 6.
            EXPECT_EQ(b.cursorKey, c.readId) << c.what;
        }
    }

    // A block without a connection gets a status, while a null block can only be answered with
    // null.
    DteRequestBlock none;
    none.status = 0x77;
    EXPECT_EQ(DteDbFirstComponent(&none), nullptr);
    EXPECT_EQ(none.status, kNoConnection);
    EXPECT_EQ(DteDbFirstComponent(nullptr), nullptr);
    QueryDatabase other;
    DteRequestBlock notDatabase = other.block();
    // The connection stays but its database handle becomes 0, which has to be told apart from
    // having no connection. The handle is put back below, before other is destroyed.
    const DteHandle real = other.connection()->internalDatabase.exchange(0);
    EXPECT_EQ(DteDbFirstGroup(&notDatabase), nullptr);
    EXPECT_EQ(notDatabase.status, kNotADatabase);
    other.connection()->internalDatabase.store(real);
}

TEST(Queries, InfoRecordsCarryTheRecordsFacts)
{
    QueryDatabase db;
    DteRequestBlock b = db.block(2);
    const DteComponentInfo* beta = DteDbFindComponent(&b);
    ASSERT_NE(beta, nullptr);
    EXPECT_EQ(beta->id, 2u);
    EXPECT_EQ(beta->installed, 1);
    EXPECT_STREQ(beta->name, "Beta");
    // A text the record does not have is reported as null, not as an empty string.
    EXPECT_EQ(beta->description, nullptr);
    ASSERT_EQ(beta->classCount, 3u);
    EXPECT_STREQ(beta->classes[1], "Test|Ports|001") << "the class names in group order";

    DteRequestBlock g = db.block(2, 2);
    const DteGroupInfo* ports = DteDbFindGroup(&g);
    ASSERT_NE(ports, nullptr);
    EXPECT_EQ(ports->rowCount, 3u);
    // The ids are 1, 2, 3, 4 and 6, so the count is 5 although the highest id is 6.
    EXPECT_EQ(ports->attributeCount, 5u);
    // The keys are attributes 1 and 2, an Integer and a DisplayString, in that order. Here their
    // name is null, whereas the candidate group lists further down do fill it in.
    ASSERT_EQ(ports->keyCount, 2u);
    EXPECT_EQ(ports->keys[0].attributeId, 1u);
    EXPECT_EQ(ports->keys[0].type, DMI_DATATYPE_INTEGER);
    EXPECT_EQ(ports->keys[1].type, DMI_DATATYPE_DISPLAYSTRING);
    EXPECT_EQ(ports->keys[1].name, nullptr);
    EXPECT_EQ(ports->flags.words[1], kDteFactHolds) << "the record's words are copied";
    EXPECT_EQ(ports->flags.words[14], kDteFactNotEstablished);

    // Pairs of attribute id and the access value reported for it. The read-only attribute 1 shows
    // 1 and the write-only attribute 4 shows 3.
    struct Access {
        DmiId attribute;
        std::uint32_t shown;
    } accesses[] = {{1, 1}, {3, 2}, {4, 3}, {6, 4}};
    for (const Access& a : accesses) {
        DteRequestBlock ab = db.block(2, 2, a.attribute);
        const DteAttributeInfo* info = DteDbFindAttribute(&ab);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->access, a.shown) << a.attribute;
        EXPECT_EQ(info->groupId, 2u);
    }
}

TEST(Queries, RowReadsStepFromOneAndEndWith266)
{
    QueryDatabase db;
    DteRequestBlock b = db.block(2, 2, 3);
    // The reader steps first and reads second, so a block at row 0 reads row 1. The four calls
    // read rows 1, 2 and 3 and then fail on row 4.
    b.row = 0;
    std::vector<std::uint32_t> read;
    for (;;) {
        const DteValueRecord* v = DteDbGetAttributeValue(&b);
        // Running off the end is the loop's only way out, and it must come with a null value.
        if (b.status == kRowNotFound) {
            EXPECT_EQ(v, nullptr) << "the read past the last row answers no value";
            break;
        }
        ASSERT_NE(v, nullptr);
        ASSERT_EQ(b.status, 0u);
        EXPECT_EQ(v->attributeId, 3u);
        EXPECT_EQ(v->type, DMI_DATATYPE_COUNTER);
        read.push_back(v->value->value.counter);
    }
    EXPECT_EQ(read, (std::vector<std::uint32_t>{100, 200, 300}));
    EXPECT_EQ(b.row, 4u) << "the block keeps the row of the last read";

    DteRequestBlock secret = db.block(2, 2, 4);
    secret.row = 0;
    const DteValueRecord* hidden = DteDbGetAttributeValue(&secret);
    ASSERT_NE(hidden, nullptr) << "a write-only attribute's value is still returned";
    // This status accompanies a value instead of replacing it, so callers cannot take a nonzero
    // status to mean that there is no answer.
    EXPECT_EQ(secret.status, kWriteOnlyRead);
    EXPECT_EQ(hidden->value->value.integer, 9);
    DteDbGetAttributeValue(&secret);
    // The second call moved on to row 2. The row exists, but this attribute has nothing in it,
    // which is reported differently from a row past the end.
    EXPECT_EQ(secret.status, kAttributeNotFound) << "row 2 holds no value";

    DteRequestBlock text = db.block(2, 2, 2);
    // Row 1 in the block means that row 2 is read, the one labelled "b".
    text.row = 1;
    const DteValueRecord* b2 = DteDbGetAttributeValue(&text);
    ASSERT_NE(b2, nullptr);
    EXPECT_TRUE(DteDmiStringEqualsText("b", b2->value->value.str, 1));
    // Goes through the handles to the value the database itself holds: the group's attribute 2,
    // then that attribute's entry for row 2. The string pointers are compared to show that the
    // reader did not hand out the database's own storage.
    const auto* held = static_cast<const DmiDataUnion*>(DteHandleFind(db.group(2, 2)->attributes == 0 ? 0 : static_cast<DteAttributeRecord*>(DteHandleFind(db.group(2, 2)->attributes, 2))->rowValues, 2));
    ASSERT_NE(held, nullptr);
    EXPECT_NE(b2->value->value.str, held->value.str) << "the answer is a copy";
}

TEST(Queries, SetsStoreIntoTheRowAfterTheBlocksRow)
{
    QueryDatabase db;
    DmiDataUnion seven{};
    seven.type = DMI_DATATYPE_INTEGER;
    seven.value.integer = 7;
    DteValueRecord value;
    // This id stays 4 in all the cases, including those aimed at attributes 1 and 5. Their results
    // follow the block's attribute, so that is the one that decides.
    value.attributeId = 4;
    value.type = DMI_DATATYPE_INTEGER;
    value.value = &seven;
    // The block's row is the one before the target: row 1 stores into row 2, and row 3 aims at row
    // 4 of a three-row group.
    struct Case {
        const char* what;
        DmiId component, group, attribute;
        std::uint32_t row, mode;
        DteStatus status;
    } cases[] = {
        {"a write-only attribute, a row without a value yet", 2, 2, 4, 1, 0, 0},
        {"a read-only attribute", 2, 2, 1, 0, 0, kReadOnlySet},
        {"past the last row", 2, 2, 4, 3, 0, kRowNotFound},
        {"a missing attribute", 2, 2, 5, 0, 0, kAttributeNotFound},
        {"a missing group", 2, 9, 4, 0, 0, kGroupNotFound},
        {"a component mode 1 hides", 5, 1, 1, 0, 1, kComponentNotFound},
    };
    for (const Case& c : cases) {
        DteRequestBlock b = db.block(c.component, c.group, c.attribute, c.mode);
        b.row = c.row;
        EXPECT_EQ(DteDbSetAttributeValue(&b, &value), c.status) << c.what;
        EXPECT_EQ(b.status, c.status) << c.what;
        // The row moves on by one even when the set fails, so a caller that wants to try again
        // must put it back first.
        EXPECT_EQ(b.row, c.row + 1) << c.what;
    }
    DteRequestBlock read = db.block(2, 2, 4);
    // Row 1 again, so this reads the row 2 that the first case wrote. It held no value until then.
    read.row = 1;
    const DteValueRecord* stored = DteDbGetAttributeValue(&read);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->value->value.integer, 7);
    EXPECT_EQ(read.status, kWriteOnlyRead);
    DteRequestBlock index = db.block(2, 2, 1);
    EXPECT_EQ(DteDbGetAttributeValue(&index)->value->value.integer, 2) << "the read-only value is unchanged";
    DteRequestBlock noValue = db.block(2, 2, 4);
    // A missing value gets the same status as a missing connection, so the status alone does not
    // tell the two apart.
    EXPECT_EQ(DteDbSetAttributeValue(&noValue, nullptr), kNoConnection);
    DteRequestBlock noConnection;
    EXPECT_EQ(DteDbSetAttributeValue(&noConnection, &value), kNoConnection);
}

TEST(Queries, StepsBelowTheFirstRowOfAnEmptyGroupNeverWrap)
{
    // The detail form's "previous row" from row 0 hands the engine row 0 - 1.
    QueryDatabase db;
    DteRequestBlock b = db.block(2, 3, 1);
    // 0 - 1 in 32 unsigned bits is 0xFFFFFFFF. Adding one would give row 0, so the block must keep
    // its row here instead of stepping.
    b.row = 0xFFFFFFFFu;
    EXPECT_EQ(DteDbGetAttributeValue(&b), nullptr);
    EXPECT_EQ(b.status, kRowNotFound);
    EXPECT_EQ(b.row, 0xFFFFFFFFu) << "the row index does not wrap round to row 0";
    // An ordinary start: the step leads to row 1, which an empty group does not have, so the
    // status is the same.
    b.row = 0;
    EXPECT_EQ(DteDbGetAttributeValue(&b), nullptr);
    EXPECT_EQ(b.status, kRowNotFound);
    // The key reader steps in the same way and needs the same guard.
    b.row = 0xFFFFFFFFu;
    EXPECT_EQ(DteGetRowKeyValues(&b), nullptr);
    EXPECT_EQ(b.row, 0xFFFFFFFFu);
}

TEST(Queries, RowKeyValuesPointAtCopiesOfTheRowsKeys)
{
    QueryDatabase db;
    DteRequestBlock b = db.block(2, 2);
    // Like the value reader, this one steps first, so row 1 yields the keys of row 2.
    b.row = 1;
    void* const* keys = DteGetRowKeyValues(&b);
    ASSERT_NE(keys, nullptr);
    // The pointers are untyped and follow the group's key order, so the caller must know each
    // key's type: attribute 1 is an Integer, attribute 2 a DisplayString.
    EXPECT_EQ(*static_cast<const std::int32_t*>(keys[0]), 2);
    EXPECT_TRUE(DteDmiStringEqualsText("b", static_cast<const DmiString*>(keys[1]), 1));
    EXPECT_EQ(b.row, 2u);
    b.row = 3;
    EXPECT_EQ(DteGetRowKeyValues(&b), nullptr) << "row 4 does not exist";
}

TEST(Queries, NewRowKeysClashOnlyWithAnExistingRow)
{
    QueryDatabase db;
    // A row clashes only if it agrees with every key given. Value 2 with label "b" is row 2
    // itself, while 2 with "z" matches only in part and is accepted. With no key given there is
    // nothing to differ in, so the request is refused.
    struct Case {
        const char* what;
        std::vector<std::pair<DmiId, std::uint32_t>> numbers;  // id, value (Integer)
        const char* label;                                     // the key attribute 2, or null
        bool fresh;
        // The number of entries expected in the returned list. It is compared only when a list
        // comes back, so it has no effect in the refused cases.
        std::uint32_t taken;
    } cases[] = {
        {"the keys of row 2", {{1, 2}}, "b", false, 2},
        {"one key differs from every row", {{1, 2}}, "z", true, 2},
        {"a value that is no key is skipped", {{3, 200}, {1, 4}}, "d", true, 2},
        {"no key taken matches every row", {{3, 1}}, nullptr, false, 0},
    };
    for (const Case& c : cases) {
        DteRequestBlock b = db.block(2, 2);
        // The list is allocated at its exact size, so the label needs its extra place counted here
        // before the entries are filled.
        const std::uint32_t count = static_cast<std::uint32_t>(c.numbers.size()) + (c.label != nullptr ? 1 : 0);
        b.keyList = DteAllocAttributeValues(count);
        std::uint32_t i = 0;
        for (const auto& [id, value] : c.numbers) {
            b.keyList->list[i].id = id;
            b.keyList->list[i].data.type = DMI_DATATYPE_INTEGER;
            b.keyList->list[i++].data.value.integer = static_cast<std::int32_t>(value);
        }
        if (c.label != nullptr) {
            b.keyList->list[i].id = 2;
            b.keyList->list[i].data.type = DMI_DATATYPE_DISPLAYSTRING;
            DteSetDmiStringText(&b.keyList->list[i].data.value.str, c.label);
        }
        // The test owns the returned list, and the unique_ptr releases it in each round. A null
        // result means that the keys were refused.
        std::unique_ptr<DteKeyValueList> list(DteCheckNewRowKeys(&b));
        EXPECT_EQ(list != nullptr, c.fresh) << c.what;
        if (list) {
            ASSERT_NE(list->values, nullptr);
            EXPECT_EQ(list->values->count, c.taken) << c.what;
            // In the third case the first entry supplied is attribute 3. Finding id 1 in front
            // shows that the non-key was left out and the rest moved up.
            EXPECT_EQ(list->values->list[0].id, 1u) << c.what;
            EXPECT_EQ(list->groupId, 2u);
        }
        // The key list was allocated for this round and hangs on the block, so it is released
        // before the next round starts with a new block.
        DteFreeRequestBlock(&b, kDteFreeKeyList);
    }
    DteRequestBlock noKeys = db.block(2, 2);
    EXPECT_EQ(DteCheckNewRowKeys(&noKeys), nullptr);
}

std::vector<std::string> commandNames(const std::uint32_t* slots)
{
    std::vector<std::string> names;
    // The list ends at the first 0 or when its slots are used up, so a full list needs no
    // terminator. Table index 0 can therefore never be listed. A null list gives no names.
    for (int i = 0; slots != nullptr && i < kDteCandidateCommandSlots && slots[i] != 0; ++i) {
        names.emplace_back(DteCommandTable()[slots[i]].name);
    }
    return names;
}

TEST(Queries, CandidateCommandsFollowTheInstalledComponents)
{
    QueryDatabase db;
    // Taking the handle away leaves a live connection with an empty database, in which the
    // commands that need a component have nothing to work on. It must be put back before the full
    // list is asked for.
    const DteHandle real = db.connection()->internalDatabase.exchange(0);
    DteRequestBlock b = db.block();
    EXPECT_EQ(commandNames(DteListCandidateCommands(&b)),
              (std::vector<std::string>{"DmiRegister", "DmiUnregister", "DmiGetVersion", "DmiGetConfig", "DmiSetConfig",
                                        "DmiAddComponent"}))
        << "an empty internal database";
    db.connection()->internalDatabase.store(real);
    const auto all = commandNames(DteListCandidateCommands(&b));
    EXPECT_EQ(all.size(), 23u) << "the fixture offers every command";

    // Component 5 is not installed to begin with, so this leaves component 1 alone. The commands
    // that depended on component 2 must then disappear without any other change.
    db.component(2)->installed = 0;
    const auto few = commandNames(DteListCandidateCommands(&b));
    EXPECT_EQ(std::count(few.begin(), few.end(), "DmiAddRow"), 0) << "only component 2 has a keyed group";
    EXPECT_EQ(std::count(few.begin(), few.end(), "DmiDeleteComponent"), 0) << "only component 1 is left";
    EXPECT_EQ(std::count(few.begin(), few.end(), "DmiGetAttribute"), 1);
    EXPECT_EQ(std::count(few.begin(), few.end(), "DmiSetAttribute"), 0) << "component 1 has nothing writable";
}

TEST(Queries, CandidateComponentsAndGroupsByCommand)
{
    QueryDatabase db;
    // Collects the ids up to the entry with id 0, which ends the array. The block is local to the
    // lambda, so the ids are copied out instead of returning the array.
    auto componentIds = [&](DteCommandCode code) {
        DteRequestBlock b = db.block();
        b.command = code;
        std::vector<DmiId> ids;
        for (const DteComponentInfo* e = DteListCandidateComponents(&b); e != nullptr && e->id != 0; ++e) {
            EXPECT_EQ(e->installed, 1);
            EXPECT_NE(e->name, nullptr);
            ids.push_back(e->id);
        }
        return ids;
    };
    using Ids = std::vector<DmiId>;
    EXPECT_EQ(componentIds(0x2001), (Ids{1, 2})) << "installed components only";
    EXPECT_EQ(componentIds(0x4004), (Ids{2})) << "component 1 cannot be deleted";
    EXPECT_EQ(componentIds(0x3002), (Ids{2}));
    EXPECT_EQ(componentIds(0x3005), (Ids{2}));
    EXPECT_EQ(componentIds(0x3001), (Ids{1, 2}));
    // A code with no candidates gives an empty result rather than an error.
    EXPECT_EQ(componentIds(0x9999), (Ids{}));

    // Expected groups for a command, each with the attributes offered in it. For component 2,
    // 0x3001 leaves out the write-only attribute 4, and 0x3004 leaves out the read-only attribute
    // 1. Component 0 stands for the installed components together: group 1 of component 1, then
    // groups 1, 2 and 3 of component 2.
    struct GroupCase {
        DteCommandCode code;
        DmiId component;
        std::vector<std::pair<DmiId, std::vector<DmiId>>> groups;  // group id, attribute entries
        bool none;
    } cases[] = {
        {0x2005, 2, {{1, {}}, {2, {}}, {3, {}}}, false},
        {0x2006, 1, {{1, {1}}}, false},
        {0x3001, 2, {{2, {1, 2, 3, 6}}, {3, {1}}}, false},
        {0x3004, 2, {{2, {2, 3, 4}}}, false},
        {0x3006, 2, {{2, {}}, {3, {}}}, false},
        {0x4006, 2, {{2, {}}, {3, {}}}, false},
        {0x2002, 0, {{1, {}}, {1, {}}, {2, {}}, {3, {}}}, false},
        {0x2005, 5, {}, true},
        {0x1003, 2, {}, true},
    };
    for (const GroupCase& c : cases) {
        DteRequestBlock b = db.block(c.component);
        b.command = c.code;
        const DteGroupInfo* e = DteListCandidateGroups(&b);
        // Having no groups is answered with null, not with an array that holds just the end entry.
        EXPECT_EQ(e == nullptr, c.none) << std::hex << c.code;
        std::vector<std::pair<DmiId, std::vector<DmiId>>> got;
        for (; e != nullptr && e->groupId != 0; ++e) {
            std::vector<DmiId> attributes;
            // In these lists the keys array carries the attributes on offer, not just the group's
            // keys, so keyCount is the length to walk.
            for (std::uint32_t i = 0; i < e->keyCount; ++i) {
                attributes.push_back(e->keys[i].attributeId);
                EXPECT_NE(e->keys[i].name, nullptr);
            }
            EXPECT_EQ(e->attributeCount, e->keyCount);
            got.emplace_back(e->groupId, attributes);
        }
        EXPECT_EQ(got, c.groups) << std::hex << c.code;
    }
}

TEST(Queries, FileTypesComeFromGetVersion)
{
    // Declared before the connection is made and still running when it is destroyed at the end of
    // the test.
    enginetest::LocalSp sp;
    ASSERT_TRUE(sp.running()) << sp.error();
    DteConnection* c = DteConstructConnection("", "local", "", 0);
    ASSERT_NE(DteGetConnectionHandle(c), 0u);
    DteRequestBlock b;
    b.connection = c;
    // An arbitrary marker: the call may use the field for its own work but must restore it before
    // returning.
    b.target = 0x1234;
    const DteFileTypeList* types = DteSpGetFileTypes(&b);
    ASSERT_NE(types, nullptr);
    EXPECT_GT(types->count, 0u);
    EXPECT_EQ(b.target, 0x1234u) << "the block's target is put back";
    // With this fault set on 0x1003 the same call on the same block turns to null, so the list
    // does depend on that command's answer.
    sp.setFault(0x1003, 0x203, 1, 0);
    EXPECT_EQ(DteSpGetFileTypes(&b), nullptr) << "no list, no answer";
    DteDestroyConnection(c);
}

}  // namespace
