// Long walks of the window queries and the browse readers: every first/next walk over a list of
// thousands of records hands out each record once, in list order, as a walk from the start each
// time would; row reads step through hundreds of rows; walks that take turns, and a record
// taken out under a walk, leave the answers as they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <vector>

#include "connections/connection.h"
#include "database/database.h"
#include "database/db_inserts.h"
#include "dmi/dmistruct.h"
#include "engine/dte_browse.h"
#include "engine/dte_handle.h"
#include "engine/dte_queries.h"
#include "pool/handle_table.h"

namespace {

using namespace dte_query_status;

// Component ids run from 1 to 1200 without a gap, so 600 names a component and kComponents + 1
// names none.
constexpr std::uint32_t kComponents = 1200;
// 600 is a multiple of 3, so installedId marks this component as not installed; the blocks that
// read its groups and attributes keep mode 0.
constexpr DmiId kWide = 600;          // the component with many groups
constexpr std::uint32_t kGroups = 300;
constexpr std::uint32_t kAttributes = 1500;  // in group 2 of the wide component
constexpr std::uint32_t kRows = 800;         // of group 3 of the wide component

// Every third id is uninstalled: 3, 6 and so on up to 1200, which leaves 800 of the 1200
// components installed.
bool installedId(DmiId id) { return id % 3 != 0; }

// The component ids in a fixed shuffled order: the internal database keeps its list order.
std::vector<DmiId> shuffledIds()
{
    std::vector<DmiId> ids(kComponents);
    std::iota(ids.begin(), ids.end(), 1);
    // The generator is built anew with the same seed on each call, so SetUp and the tests get the
    // same order. That is why a test can call shuffledIds() again for its expected list instead of
    // keeping the one SetUp used.
    std::shuffle(ids.begin(), ids.end(), std::mt19937(2027));
    return ids;
}

DmiDataUnion* number(std::uint32_t type, std::uint32_t value)
{
    // A null argument asks for a new union. Its type has to agree with the attribute whose row it
    // becomes, so the caller passes attribute->type.
    DmiDataUnion* u = DteResetDataUnion(nullptr);
    u->type = type;
    u->value.integer = static_cast<std::int32_t>(value);
    return u;
}

// A connection without a link whose internal database (and, when asked, browse cache) holds the
// long lists above.
class LongLists : public ::testing::Test {
protected:
    void SetUp() override
    {
        connection_ = DteConstructConnection(nullptr, nullptr, nullptr, 0);
        database_ = DteCreateDatabase();
        connection_->internalDatabase.store(database_);
        for (DmiId id : shuffledIds()) {
            auto* c = DteNewComponentRecord();
            c->id = id;
            c->installed = installedId(id) ? 1 : 0;
            // The id is stored twice, in the record and as the key in the list. The two must
            // agree, because the walks report the record's id while lookups and removals go by
            // key.
            ASSERT_EQ(DteHandleAppend(database_, id, c), kDteSuccess);
        }
        DteComponentRecord* wide = DteDbComponent(database_, kWide);
        wide->groups = DteCreateHandle(dte_handle_type::kGroupList);
        for (DmiId g = 1; g <= kGroups; ++g) {
            auto* group = DteNewGroupRecord();
            group->id = g;
            ASSERT_EQ(DteHandleAppend(wide->groups, g, group), kDteSuccess);
        }
        // DteHandleAppend is given the list handle and not the component record, so the record's
        // own count is set here to match the 300 groups appended.
        wide->groupCount = kGroups;
        DteGroupRecord* many = DteDbGroup(wide, 2);
        many->attributes = DteCreateHandle(dte_handle_type::kAttributeList);
        for (DmiId a = 1; a <= kAttributes; ++a) {
            auto* attribute = DteNewAttributeRecord();
            // Ids are even, 2 to 3000, so an id never equals its position in the list: the third
            // attribute has id 6. A walk that confused the two would hand out wrong ids.
            attribute->id = a * 2;
            ASSERT_EQ(DteHandleAppend(many->attributes, attribute->id, attribute), kDteSuccess);
        }
        DteGroupRecord* table = DteDbGroup(wide, 3);
        table->attributes = DteCreateHandle(dte_handle_type::kAttributeList);
        table->rowCount = kRows;
        table->keyCount = 1;
        // The only key is attribute 1, so the key value of a row is the one stored for a = 1
        // below.
        table->keyIds = new std::uint32_t[1]{1};
        for (DmiId a = 1; a <= 2; ++a) {
            auto* attribute = DteNewAttributeRecord();
            attribute->id = a;
            attribute->type = DMI_DATATYPE_INTEGER;
            attribute->access = kDteAccessReadOnly;
            for (std::uint32_t row = 1; row <= kRows; ++row) {
                // The value encodes its place: the last digit is the attribute id and the rest is
                // the row. Row 7 of attribute 2 holds 72, so a read from a wrong row or attribute
                // shows in the number.
                ASSERT_EQ(DteHandleAppend(attribute->rowValues, row, number(attribute->type, row * 10 + a)), kDteSuccess);
            }
            ASSERT_EQ(DteHandleAppend(table->attributes, a, attribute), kDteSuccess);
        }
    }

    void TearDown() override
    {
        // The connection lets go of the handle before the database is destroyed, so it is not left
        // naming a database that is gone when it is destroyed in turn.
        connection_->internalDatabase.store(0);
        DteDestroyDatabaseLocked(database_);
        DteDestroyConnection(connection_);
    }

    DteRequestBlock block(DmiId component = 0, DmiId group = 0, std::uint32_t mode = 0) const
    {
        DteRequestBlock b;
        b.connection = connection_;
        b.componentId = component;
        b.groupId = group;
        b.mode = mode;
        return b;
    }

    DteConnection* connection_ = nullptr;
    DteHandle database_ = 0;
};

// The ids a first/next walk of the readers hands out.
template <typename Info, typename Id>
std::vector<DmiId> walk(DteRequestBlock b, const Info* (*first)(DteRequestBlock*), const Info* (*next)(DteRequestBlock*), Id id)
{
    std::vector<DmiId> ids;
    // The block comes in by value, so the cursor moves in a copy and the caller's block can start
    // another walk. The loop stops at the first null and does not look at the status; a walk that
    // breaks off early shows up as a short list in the comparison.
    for (const Info* info = first(&b); info != nullptr; info = next(&b)) {
        // The id is copied out before next is called, so nothing here relies on an info record
        // staying unchanged across calls.
        ids.push_back(id(*info));
    }
    return ids;
}

TEST_F(LongLists, InternalDatabaseWalksHandOutEveryRecordOnceInListOrder)
{
    const std::vector<DmiId> order = shuffledIds();
    std::vector<DmiId> installed;
    // copy_if keeps the relative order, so this is the shuffled list with the multiples of 3 left
    // out.
    std::copy_if(order.begin(), order.end(), std::back_inserter(installed), installedId);
    const auto componentId = [](const DteComponentInfo& c) { return c.id; };
    EXPECT_EQ(walk(block(), DteDbFirstComponent, DteDbNextComponent, componentId), order);
    EXPECT_EQ(walk(block(0, 0, 1), DteDbFirstComponent, DteDbNextComponent, componentId), installed)
        << "mode 1 passes over the uninstalled components";

    std::vector<DmiId> groups(kGroups);
    std::iota(groups.begin(), groups.end(), 1);
    EXPECT_EQ(walk(block(kWide), DteDbFirstGroup, DteDbNextGroup, [](const DteGroupInfo& g) { return g.groupId; }), groups);

    std::vector<DmiId> attributes(kAttributes);
    // The counter lives in the lambda and is raised before use, giving 2, 4 and so on to 3000, the
    // ids SetUp assigned.
    std::generate(attributes.begin(), attributes.end(), [n = 0u]() mutable { return (++n) * 2; });
    EXPECT_EQ(walk(block(kWide, 2), DteDbFirstAttribute, DteDbNextAttribute,
                   [](const DteAttributeInfo& a) { return a.attributeId; }),
              attributes);
}

TEST_F(LongLists, WalksThatTakeTurnsAndARecordTakenOutUnderAWalk)
{
    const std::vector<DmiId> order = shuffledIds();
    DteRequestBlock a = block();
    DteRequestBlock b = block(0, 0, 1);
    std::vector<DmiId> seenA;
    std::vector<DmiId> seenB;
    const DteComponentInfo* ia = DteDbFirstComponent(&a);
    seenA.push_back(ia->id);
    const DteComponentInfo* ib = DteDbFirstComponent(&b);
    seenB.push_back(ib->id);
    // The walks differ in length: a has 1200 records and b has 800. After b runs out it is still
    // asked in every round until a ends too, so it must go on answering null; if it started over,
    // seenB would hold extra ids.
    for (;;) {
        const DteComponentInfo* na = DteDbNextComponent(&a);
        if (na != nullptr) {
            seenA.push_back(na->id);
        }
        const DteComponentInfo* nb = DteDbNextComponent(&b);
        if (nb != nullptr) {
            seenB.push_back(nb->id);
        }
        if (na == nullptr && nb == nullptr) {
            break;
        }
    }
    EXPECT_EQ(seenA, order);
    std::vector<DmiId> installed;
    std::copy_if(order.begin(), order.end(), std::back_inserter(installed), installedId);
    EXPECT_EQ(seenB, installed);

    // The component a walk stands on goes: the walk ends there (no record has its id), and a
    // walk from the one before it steps over the gap.
    DteRequestBlock c = block();
    ASSERT_NE(DteDbFirstComponent(&c), nullptr);
    ASSERT_NE(DteDbNextComponent(&c), nullptr);
    // After one first and one next the cursor holds the key of the second record in list order.
    const DmiId standing = c.cursorKey;
    ASSERT_EQ(standing, order[1]);
    {
        // The inner block limits the guard to the removal, so it is released before the walk goes
        // on.
        DteDbWriteGuard guard(database_);
        // The pointer is fetched before the removal, because afterwards the id no longer finds the
        // record. Removing takes it off the list, and the record itself is deleted as a separate
        // step.
        DteComponentRecord* taken = DteDbComponent(database_, standing);
        ASSERT_EQ(DteHandleRemove(database_, standing), kDteSuccess);
        DteDeleteComponentRecord(taken);
    }
    // The status is preset so that a value left by an earlier call cannot satisfy the check below.
    c.status = 0x77;
    EXPECT_EQ(DteDbNextComponent(&c), nullptr);
    EXPECT_EQ(c.status, kComponentNotFound);
    // The cursor is put back on the first record, which is still in the list. Its old neighbour
    // order[1] is gone, so the next record must be order[2].
    c.cursorKey = order[0];
    const DteComponentInfo* over = DteDbNextComponent(&c);
    ASSERT_NE(over, nullptr);
    EXPECT_EQ(over->id, order[2]);
}

TEST_F(LongLists, RowReadsStepThroughEveryRow)
{
    DteRequestBlock values = block(kWide, 3);
    values.attributeId = 2;
    values.row = 0;
    std::vector<std::int32_t> read;
    // Each read delivers the row after values.row and moves the block on to it, so starting at 0
    // gives row 1 first. The end is told by the status and not by a null value; a null with some
    // other status stops the test at the assertion instead of looping.
    for (const DteValueRecord* v = DteDbGetAttributeValue(&values); values.status != kRowNotFound;
         v = DteDbGetAttributeValue(&values)) {
        ASSERT_NE(v, nullptr) << values.row;
        read.push_back(v->value->value.integer);
    }
    std::vector<std::int32_t> expected(kRows);
    // The expected values are 12, 22 and so on to 8002, the numbers SetUp stored for attribute 2.
    std::generate(expected.begin(), expected.end(), [n = 0]() mutable { return ++n * 10 + 2; });
    EXPECT_EQ(read, expected);

    DteRequestBlock keys = block(kWide, 3);
    keys.row = 0;
    for (std::uint32_t row = 1; row <= kRows; ++row) {
        void* const* pointers = DteGetRowKeyValues(&keys);
        ASSERT_NE(pointers, nullptr) << row;
        // Only pointers[0] is read because the group has one key. It points at the integer itself,
        // which is 11 for row 1 and 8001 for row 800.
        ASSERT_EQ(*static_cast<const std::int32_t*>(pointers[0]), static_cast<std::int32_t>(row * 10 + 1)) << row;
    }
    EXPECT_EQ(DteGetRowKeyValues(&keys), nullptr) << "past the last row";
    // Reads out of turn read their own rows.
    for (std::uint32_t row : {400u, 10u, 11u, 800u, 1u}) {
        // The block is set to the row before the wanted one: 399 reads row 400 and expects 4002.
        // The list covers a jump back, a single step from 10 to 11, the last row, and a return
        // from there to the first.
        values.row = row - 1;
        const DteValueRecord* v = DteDbGetAttributeValue(&values);
        ASSERT_NE(v, nullptr) << row;
        EXPECT_EQ(v->value->value.integer, static_cast<std::int32_t>(row * 10 + 2)) << row;
    }
}

// A browse cache filled by the scan's page inserts, ids arriving out of order and twice.
TEST_F(LongLists, TheBrowseCacheListsAscendingIdsAndItsReadersWalkThemAll)
{
    const DteHandle cache = DteCreateDatabase();
    connection_->browseCache.store(cache);
    // No scan runs in this test: the cache is filled by hand, and the state is set to done before
    // the browse readers are used.
    connection_->scanState.store(dte_scan_state::kDone);
    const std::vector<DmiId> order = shuffledIds();
    {
        DteDbComponentInserts page(cache);
        ASSERT_EQ(page.status(), kDteSuccess);
        for (DmiId id : order) {
            auto* c = DteNewComponentRecord();
            c->id = id;
            ASSERT_EQ(page.insert(c), kDteSuccess);
        }
        auto* again = DteNewComponentRecord();
        again->id = order[5];
        // order[5] is already in the cache, so the insert is refused. A refused record stays with
        // the caller, which is why it is deleted here while the inserted ones are not.
        EXPECT_EQ(page.insert(again), dte_status::kDuplicateComponent);
        DteDeleteComponentRecord(again);
    }
    {
        // The parent has to be in the cache first: groups go in after component kWide, and the
        // attributes below after its group 2. Otherwise status() reports the missing parent, as
        // the checks on ids 301 and 1201 show.
        DteDbGroupInserts page(cache, kWide);
        ASSERT_EQ(page.status(), kDteSuccess);
        for (DmiId g = 1; g <= kGroups; ++g) {
            auto* group = DteNewGroupRecord();
            group->id = g;
            ASSERT_EQ(page.insert(group), kDteSuccess);
        }
    }
    {
        DteDbAttributeInserts page(cache, kWide, 2);
        ASSERT_EQ(page.status(), kDteSuccess);
        // Counting down ends when a reaches 0, so the id 0 is never inserted.
        for (DmiId a = kAttributes; a >= 1; --a) {  // a Service Provider that lists them backwards
            auto* attribute = DteNewAttributeRecord();
            attribute->id = a;
            ASSERT_EQ(page.insert(attribute), kDteSuccess);
        }
        EXPECT_EQ(DteDbAttributeInserts(cache, kWide, kGroups + 1).status(), dte_status::kGroupNotFound);
        EXPECT_EQ(DteDbAttributeInserts(cache, kComponents + 1, 1).status(), dte_status::kComponentNotFound);
    }

    std::vector<DmiId> ascending(kComponents);
    // The components went in shuffled, yet the walk must give 1 to 1200; the attributes below went
    // in from 1500 down and must come back from 1 up.
    std::iota(ascending.begin(), ascending.end(), 1);
    DteRequestBlock b = block();
    EXPECT_EQ(walk(b, DteBrowseFirstComponent, DteBrowseNextComponent, [](const DteComponentInfo& c) { return c.id; }),
              ascending);
    std::vector<DmiId> groups(kGroups);
    std::iota(groups.begin(), groups.end(), 1);
    EXPECT_EQ(walk(block(kWide), DteBrowseFirstGroup, DteBrowseNextGroup, [](const DteGroupInfo& g) { return g.groupId; }),
              groups);
    std::vector<DmiId> attributes(kAttributes);
    std::iota(attributes.begin(), attributes.end(), 1);
    EXPECT_EQ(walk(block(kWide, 2), DteBrowseFirstAttribute, DteBrowseNextAttribute,
                   [](const DteAttributeInfo& a) { return a.attributeId; }),
              attributes);
}

}  // namespace
