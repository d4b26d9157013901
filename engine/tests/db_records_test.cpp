// The records of an engine database: their defaults, row values, freeing, inheritance of words,
// stored data unions, and the ordered inserts of components, groups, attributes and rows.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "database/database.h"
#include "db_fixture_engine.h"
#include "dmi/dmistruct.h"
#include "engine/dte_handle.h"
#include "pool/handle_table.h"
#include "pool/thread_pool.h"

namespace {

using namespace dte_status;
using enginetest::AttributeSpec;
using enginetest::ComponentSpec;
using enginetest::GroupSpec;

TEST(DatabaseRecords, NewRecordsStartAsTheirFieldsSay)
{
    DteComponentRecord* c = DteNewComponentRecord();
    DteGroupRecord* g = DteNewGroupRecord();
    DteAttributeRecord* a = DteNewAttributeRecord();
    for (const DteCommandFlags* flags : {&c->flags, &g->flags, &a->flags}) {
        for (std::uint32_t word : flags->words) {
            EXPECT_EQ(word, kDteFactNotEstablished);
        }
    }
    EXPECT_EQ(c->groups, 0u) << "made with the first group";
    EXPECT_EQ(g->attributes, 0u);
    EXPECT_EQ(a->timeout, 60u);
    EXPECT_EQ(a->persistence, 3u);
    EXPECT_EQ(DteGetHandleType(a->rowValues), dte_handle_type::kRowValues) << "an attribute has its row list at once";
    DteDeleteComponentRecord(c);
    DteDeleteGroupRecord(g);
    DteDeleteAttributeRecord(a);
}

TEST(DatabaseRecords, ASetRowValueMakesTheRowListOfARecordWithoutOne)
{
    // Browse cache attributes get their row list with their first value.
    DteAttributeRecord a;
    a.id = 4;
    a.type = DMI_DATATYPE_INTEGER;
    DmiDataUnion value{};
    value.type = DMI_DATATYPE_INTEGER;
    value.value.integer = 42;
    EXPECT_EQ(DteDbRowValue(&a, 2), nullptr);
    ASSERT_TRUE(DteDbSetRowValue(&a, 2, value));
    EXPECT_EQ(DteGetHandleType(a.rowValues), dte_handle_type::kRowValues);
    value.value.integer = 43;
    ASSERT_TRUE(DteDbSetRowValue(&a, 2, value)) << "the second set replaces the value";
    ASSERT_NE(DteDbRowValue(&a, 2), nullptr);
    EXPECT_EQ(DteDbRowValue(&a, 2)->value.integer, 43);
    EXPECT_EQ(DteHandleCount(a.rowValues), 1u);
    const DteHandle values = a.rowValues;
    DteFreeAttributeRecord(&a);
    EXPECT_EQ(DteGetHandleType(values), dte_handle_type::kNone);
}

TEST(DatabaseRecords, FreeingAComponentFreesEverythingItHolds)
{
    // The leak checker of the sanitizer builds sees what is left; here the tracked ranges count.
    const std::uint32_t rangesBefore = DteTrackedCount();
    DteComponentRecord* c = enginetest::makeComponent(
        {3, "Holder", 1, {{1, 3, {1}, {{1, DMI_DATATYPE_INTEGER, {1, 2, 3, 4}}, {2, DMI_DATATYPE_INTEGER, {7}}}}}});
    c->sourcePath = strdup("/mifs/holder.mif");
    c->pathCount = 1;
    c->paths = DteNewPathTable(1);
    c->paths[0].name = DteDbStringOf("p", 1);
    c->paths[0].environments[3] = DteDbStringOf("unix.so", 7);
    DteGroupRecord* g = static_cast<DteGroupRecord*>(DteHandleFind(c->groups, 1));
    DteAttributeRecord* a = static_cast<DteAttributeRecord*>(DteHandleFind(g->attributes, 1));
    a->enumCount = 2;
    a->enumeration = DteNewEnumTable(2);
    a->enumeration[1].name = DteDbStringOf("two", 3);
    a->ranges = DteNewValueRange();
    a->ranges->string = DteDbStringOf("s", 1);
    a->ranges->next = DteNewValueRange();
    a->rangeCount = 2;
    EXPECT_EQ(DteTrackedCount(), rangesBefore + 2);
    const DteHandle groups = c->groups;
    const DteHandle values = a->rowValues;
    DteDeleteComponentRecord(c);
    EXPECT_EQ(DteTrackedCount(), rangesBefore);
    EXPECT_EQ(DteGetHandleType(groups), dte_handle_type::kNone);
    EXPECT_EQ(DteGetHandleType(values), dte_handle_type::kNone) << "a row past the row count went too";
}

TEST(DatabaseRecords, InheritanceTakesOnlyWordsNotYetEstablished)
{
    DteCommandFlags parent;
    DteCommandFlags child;
    parent.words[0] = kDteFactHolds;
    child.words[0] = 3;
    child.words[5] = kDteFactHolds;
    child.words[7] = 3;
    DteInheritCommandFlags(parent, child);
    EXPECT_EQ(parent.words[0], kDteFactHolds) << "an established word stays";
    EXPECT_EQ(parent.words[5], kDteFactHolds);
    EXPECT_EQ(parent.words[7], 3u);
    EXPECT_EQ(parent.words[6], kDteFactNotEstablished);
}

DmiDataUnion stringUnion(std::uint32_t type, const char* text)
{
    DmiDataUnion u{};
    u.type = type;
    u.value.str = DteDbStringOf(text, std::strlen(text));
    return u;
}

TEST(DatabaseRecords, StoreDataUnionCopiesByType)
{
    DmiDate date{};
    std::memcpy(date.bytes, "19990101120000.000000+060", 25);
    DmiDataUnion dateValue{};
    dateValue.type = DMI_DATATYPE_DATE;
    dateValue.value.date = &date;
    DmiDataUnion counter64{};
    counter64.type = DMI_DATATYPE_COUNTER64;
    counter64.value.counter64 = 0x1122334455667788ull;
    DmiDataUnion gauge{};
    gauge.type = DMI_DATATYPE_GAUGE;
    gauge.value.gauge = 77;
    DmiDataUnion odd{};
    odd.type = 4;
    odd.value.counter = 5;
    DmiDataUnion text = stringUnion(DMI_DATATYPE_DISPLAYSTRING, "abc");
    DmiDataUnion octets = stringUnion(DMI_DATATYPE_OCTETSTRING, "xy");

    struct Case {
        const char* name;
        const DmiDataUnion* before;  // the target's value first (null: no target)
        const DmiDataUnion* source;
    };
    const std::vector<Case> cases = {
        {"IntoNothing", nullptr, &counter64},   {"SameTypeWord", &gauge, &gauge},
        {"StringOverNumber", &gauge, &text},    {"NumberOverString", &text, &counter64},
        {"DateOverString", &octets, &dateValue}, {"StringOverString", &octets, &text},
        {"DateOverDate", &dateValue, &dateValue}, {"UnknownTypeOnlyItsType", &text, &odd},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DmiDataUnion* target = nullptr;
        if (c.before != nullptr) {
            ASSERT_TRUE(DteStoreDataUnion(&target, *c.before));
        }
        ASSERT_TRUE(DteStoreDataUnion(&target, *c.source));
        ASSERT_NE(target, nullptr);
        EXPECT_EQ(target->type, c.source->type);
        if (c.source->type == 4) {
            EXPECT_EQ(target->value.counter64, 0u) << "only the type is copied";
        } else {
            EXPECT_EQ(DteEqualDataUnions(target, c.source), 1);
        }
        if (c.source->type == DMI_DATATYPE_DISPLAYSTRING) {
            EXPECT_NE(target->value.str, c.source->value.str) << "a deep copy";
        }
        if (c.source->type == DMI_DATATYPE_DATE) {
            EXPECT_NE(target->value.date, &date);
        }
        DteFreeDataUnion(target, 1);
    }
    DteFreeDataUnion(&text, 0);
    DteFreeDataUnion(&octets, 0);
}

struct InsertDb {
    DteHandle db = DteCreateDatabase();
    ~InsertDb() { DteDestroyDatabaseLocked(db); }
};

TEST(DatabaseInserts, ComponentsGoInAscendingIdOrder)
{
    InsertDb d;
    struct Step {
        DmiId id;
        DteStatus status;
    };
    for (const Step& step : std::vector<Step>{{5, 0}, {2, 0}, {9, 0}, {2, kDuplicateComponent}, {7, 0}, {0, kInvalidComponentId}}) {
        SCOPED_TRACE(step.id);
        DteComponentRecord* r = DteNewComponentRecord();
        r->id = step.id;
        DteStatus status = 99;
        const DteHandle result = DteDbInsertComponent(d.db, r, &status);
        EXPECT_EQ(status, step.status);
        EXPECT_EQ(result, step.status == 0 ? d.db : 0u);
        if (step.status != 0) {
            DteDeleteComponentRecord(r);
        }
    }
    EXPECT_EQ(enginetest::componentIds(d.db), (std::vector<DmiId>{2, 5, 7, 9}));
    DteStatus status = 0;
    EXPECT_EQ(DteDbInsertComponent(d.db, nullptr, &status), 0u);
    EXPECT_EQ(status, kNullComponent);

    const DteHandle tel = DteCreateHandle(dte_handle_type::kTel);
    DteComponentRecord* r = DteNewComponentRecord();
    r->id = 1;
    EXPECT_EQ(DteDbInsertComponent(tel, r, &status), 0u);
    EXPECT_EQ(status, kNotADatabase);
    DteDestroyHandle(tel, 0);

    const DteHandle made = DteDbInsertComponent(0, r, &status);
    EXPECT_EQ(status, kDteSuccess);
    EXPECT_EQ(DteGetHandleType(made), dte_handle_type::kDatabase) << "no database given: one is made";
    DteDestroyDatabaseLocked(made);
}

TEST(DatabaseInserts, GroupsAndAttributesAndTheirFailures)
{
    InsertDb d;
    enginetest::appendComponents(d.db, {{4, "C", 1, {}}});
    const DteHandle tel = DteCreateHandle(dte_handle_type::kTel);
    struct Case {
        const char* name;
        DteHandle db;
        DmiId component;
        DmiId group;
        DmiId id;  // 0: no record
        bool attribute;
        DteStatus status;
    };
    const std::vector<Case> cases = {
        {"Group3", d.db, 4, 0, 3, false, 0},
        {"Group1Before3", d.db, 4, 0, 1, false, 0},
        {"DuplicateGroup", d.db, 4, 0, 3, false, kDuplicateGroup},
        {"GroupNoRecord", d.db, 4, 0, 0, false, kRowGroupMissing},
        {"GroupNoDatabase", tel, 4, 0, 2, false, kNotADatabaseList},
        {"GroupNoComponent", d.db, 8, 0, 2, false, kComponentNotFound},
        {"Attribute5", d.db, 4, 3, 5, true, 0},
        {"Attribute2", d.db, 4, 3, 2, true, 0},
        {"DuplicateAttribute", d.db, 4, 3, 5, true, kDuplicateAttribute},
        {"AttributeNoRecord", d.db, 4, 3, 0, true, kRowAttributeMissing},
        {"AttributeNoGroup", d.db, 4, 9, 1, true, kGroupNotFound},
        {"AttributeNoComponent", d.db, 1, 3, 1, true, kComponentNotFound},
        {"AttributeNoDatabase", tel, 4, 3, 1, true, kNotADatabaseList},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.attribute) {
            DteAttributeRecord* a = c.id != 0 ? DteNewAttributeRecord() : nullptr;
            if (a != nullptr) {
                a->id = c.id;
            }
            EXPECT_EQ(DteDbInsertAttribute(c.db, c.component, c.group, a), c.status);
            if (c.status != 0) {
                DteDeleteAttributeRecord(a);
            }
        } else {
            DteGroupRecord* g = c.id != 0 ? DteNewGroupRecord() : nullptr;
            if (g != nullptr) {
                g->id = c.id;
            }
            EXPECT_EQ(DteDbInsertGroup(c.db, c.component, g), c.status);
            if (c.status != 0) {
                DteDeleteGroupRecord(g);
            }
        }
    }
    DteDestroyHandle(tel, 0);
    DteDbReadGuard guard(d.db);
    const DteComponentRecord* component = DteDbComponent(d.db, 4);
    std::vector<std::uint32_t> groupKeys;
    DteLookupHandle(component->groups)->forEach([&](const DteListCell& cell) { groupKeys.push_back(cell.key); });
    EXPECT_EQ(groupKeys, (std::vector<std::uint32_t>{1, 3}));
    std::vector<std::uint32_t> attributeKeys;
    DteLookupHandle(DteDbGroup(component, 3)->attributes)->forEach([&](const DteListCell& cell) {
        attributeKeys.push_back(cell.key);
    });
    EXPECT_EQ(attributeKeys, (std::vector<std::uint32_t>{2, 5}));
}

TEST(DatabaseRows, StoreRowValueAndKeyValuesOfARow)
{
    InsertDb d;
    enginetest::appendComponents(
        d.db, {{1, "C", 1, {{2, 2, {3, 1}, {{1, DMI_DATATYPE_INTEGER, {10, 20}}, {3, DMI_DATATYPE_INTEGER, {30, 40}}}}}}});
    DteDbWriteGuard guard(d.db);
    DteGroupRecord* group = DteDbGroup(d.db, 1, 2);
    DmiAttributeData value{};
    value.id = 3;
    value.data.type = DMI_DATATYPE_INTEGER;
    value.data.value.integer = 41;
    EXPECT_TRUE(DteDbStoreRowValue(group, value, 2));
    value.data.value.integer = 50;
    EXPECT_TRUE(DteDbStoreRowValue(group, value, 5)) << "a row value is made when missing";
    value.id = 99;
    EXPECT_TRUE(DteDbStoreRowValue(group, value, 1)) << "no such attribute: nothing";
    EXPECT_EQ(enginetest::rowValues(d.db, 1, 2, 3),
              (std::vector<std::pair<std::uint32_t, std::int64_t>>{{1, 30}, {2, 41}, {5, 50}}));

    // Keys in key order (3, then 1), the third entry has no key and stays.
    DmiAttributeValues* keys = DteAllocAttributeValues(3);
    keys->list[2].id = 77;
    DteFillValuesFromDb(group, keys, 2);
    EXPECT_EQ(keys->list[0].id, 3u);
    EXPECT_EQ(keys->list[0].data.value.integer, 41);
    EXPECT_EQ(keys->list[1].id, 1u);
    EXPECT_EQ(keys->list[1].data.value.integer, 20);
    EXPECT_EQ(keys->list[2].id, 77u);
    DteFreeAttributeValues(keys, 1);
}

}  // namespace
