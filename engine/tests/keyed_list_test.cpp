// The keyed handle lists: keys and their wrap, appends, inserts, removals, moves, merges, sorts,
// walks and visits, ordered inserts, destruction, and threads sharing lists and the table.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <thread>
#include <vector>

#include "engine/dte_handle.h"
#include "pool/handle_table.h"
#include "pool/keyed_list.h"

namespace {

using namespace dte_status;
using namespace dte_handle_type;

// Keys of a handle's cells in list order. Walking by key (first, next) only works while keys
// are unique, so the order is read from the list itself.
std::vector<std::uint32_t> keysOf(DteHandle h)
{
    std::vector<std::uint32_t> keys;
    DteLookupHandle(h)->forEach([&](const DteListCell& cell) { keys.push_back(cell.key); });
    return keys;
}

// Each cell's data must point at an int, as it is dereferenced without a check for null.
std::vector<int> valuesOf(DteHandle h)
{
    std::vector<int> values;
    DteLookupHandle(h)->forEach([&](const DteListCell& cell) { values.push_back(*static_cast<int*>(cell.data)); });
    return values;
}

// Walks a list of unique keys with first/next, as the engine's users do.
std::vector<std::uint32_t> walkedKeys(DteHandle h)
{
    std::vector<std::uint32_t> keys;
    std::uint32_t key = 0;
    // DteHandleNext sets the key to 0 after the last cell, which ends the loop.
    for (DteHandleFirst(h, &key); key != 0; DteHandleNext(h, &key)) {
        keys.push_back(key);
    }
    return keys;
}

class Handles : public ::testing::Test {
protected:
    int values[64] = {10, 11, 12, 13, 14, 15, 16, 17};
    std::vector<DteHandle> made;

    DteHandle make(DteHandleType type, int cells)
    {
        const DteHandle h = DteCreateHandle(type);
        made.push_back(h);
        for (int i = 0; i < cells; ++i) {
            // Key 0 asks the list to issue one, and the before key 0 in the call puts the cell at
            // the end.
            std::uint32_t key = 0;
            // Slots start at three times the number of handles made so far: the first handle uses
            // values[3] onwards and holds 100, 101, 102, the second uses values[6] onwards and
            // holds 200, 201, 202. More than three cells in one handle would share slots with the
            // next one.
            int* value = &values[(made.size() * 3 + static_cast<std::size_t>(i)) % 64];
            *value = static_cast<int>(made.size() * 100) + i;
            EXPECT_EQ(DteHandleInsert(h, &key, value, 0), 0u);
        }
        return h;
    }

    void TearDown() override
    {
        // Cells point into values, so their data must not be freed. Lists emptied by a merge are
        // still handles and are destroyed as well.
        for (DteHandle h : made) {
            DteDestroyHandle(h, 0);
        }
    }
};

TEST_F(Handles, KeysStartAtOneAndSkipZeroOnWrap)
{
    DteKeyedList list(kTel);
    EXPECT_EQ(list.nextKey(), 1u);
    EXPECT_EQ(list.nextKey(), 2u);
    // After 0xFFFFFFFE one key is left before the counter wraps; 0 is passed over because it
    // stands for no key.
    list.restartKeysAfter(0xFFFFFFFEu);
    EXPECT_EQ(list.nextKey(), 0xFFFFFFFFu);
    EXPECT_EQ(list.nextKey(), 1u) << "0 is never issued";
}

TEST_F(Handles, AppendAllAddsAtTheEndUnderTheNextKeys)
{
    DteKeyedList list(kTel);
    int first = 1, second = 2, third = 3;
    ASSERT_EQ(list.append(list.nextKey(), &first), kDteSuccess);
    list.restartKeysAfter(5);
    void* more[] = {&second, &third};
    EXPECT_EQ(list.appendAll(more, 2), 2u);
    EXPECT_EQ(list.appendAll(more, 0), 0u);
    std::vector<std::uint32_t> keys;
    std::vector<void*> data;
    list.forEach([&](const DteListCell& cell) {
        keys.push_back(cell.key);
        data.push_back(cell.data);
    });
    EXPECT_EQ(keys, (std::vector<std::uint32_t>{1, 6, 7}));
    EXPECT_EQ(data, (std::vector<void*>{&first, &second, &third}));
    EXPECT_EQ(list.nextKey(), 8u);
}

TEST_F(Handles, UnknownHandlesNeverFault)
{
    const DteHandle bogus = 0x7FFFFFF0;
    std::uint32_t key = 5;
    EXPECT_EQ(DteGetHandleType(0), kNone);
    EXPECT_EQ(DteGetHandleType(bogus), kNone);
    EXPECT_EQ(DteHandleCount(bogus), 0u);
    EXPECT_EQ(DteHandleAppend(bogus, 1, nullptr), kListNotFound);
    EXPECT_EQ(DteHandleInsert(bogus, &key, nullptr, 0), kListNotFound);
    EXPECT_EQ(DteHandleRemove(bogus, 1), kListNotFound);
    EXPECT_EQ(DteHandleFind(bogus, 1), nullptr);
    EXPECT_EQ(DteHandleHasKey(bogus, 1), 0);
    EXPECT_EQ(DteHandleFirst(bogus, &key), nullptr);
    // The 5 put in above must be cleared, or a walk over a missing list would go on with a stale
    // key.
    EXPECT_EQ(key, 0u);
    EXPECT_EQ(DteHandleSetData(bogus, 1, nullptr), kListNotFound);
    EXPECT_EQ(DteHandleRekey(bogus, nullptr, 1), 0);
    EXPECT_EQ(DteHandleMove(bogus, 1, 0), kListNotFound);
    EXPECT_EQ(DteHandleMerge(bogus, bogus, 0), kListNotFound);
    EXPECT_EQ(DteHandleSortByKey(bogus), kListNotFound);
    EXPECT_EQ(DteDestroyHandle(bogus, 1), kListNotFound);
    EXPECT_EQ(DteHandleNextKey(bogus), 0u);

    const DteHandle h = DteCreateHandle(kTel);
    ASSERT_NE(h, 0u);
    EXPECT_EQ(DteDestroyHandle(h, 1), 0u);
    EXPECT_EQ(DteGetHandleType(h), kNone) << "a destroyed handle is no handle";
}

TEST_F(Handles, InsertRemoveNextAndEmptyList)
{
    const DteHandle h = make(kTel, 3);  // keys 1 2 3
    EXPECT_EQ(walkedKeys(h), (std::vector<std::uint32_t>{1, 2, 3}));
    std::uint32_t key = 0;
    // Before key 2 means between 1 and 2; the last key issued was 3, so the new cell gets 4.
    EXPECT_EQ(DteHandleInsert(h, &key, &values[7], 2), 0u);
    EXPECT_EQ(key, 4u);
    EXPECT_EQ(keysOf(h), (std::vector<std::uint32_t>{1, 4, 2, 3}));
    key = 9;
    EXPECT_EQ(DteHandleInsert(h, &key, &values[7], 1), 0u) << "a given key is kept";
    EXPECT_EQ(keysOf(h), (std::vector<std::uint32_t>{9, 1, 4, 2, 3}));
    key = 0;
    EXPECT_EQ(DteHandleInsert(h, &key, &values[7], 77), kCellNotFound);

    key = 3;
    EXPECT_EQ(DteHandleNext(h, &key), nullptr);
    EXPECT_EQ(key, 0u) << "next of the last cell";
    key = 55;
    EXPECT_EQ(DteHandleNext(h, &key), nullptr);
    EXPECT_EQ(key, 0u);
    // This handle is the first one made, so its third cell, key 3, points at values[3 + 2].
    EXPECT_EQ(DteHandleLast(h, &key), &values[5]);
    EXPECT_EQ(key, 3u);

    for (std::uint32_t k : {9u, 1u, 4u, 2u, 3u}) {
        EXPECT_EQ(DteHandleRemove(h, k), 0u);
    }
    EXPECT_EQ(DteHandleCount(h), 0u);
    EXPECT_EQ(DteHandleRemove(h, 1), kCellNotFound);
    EXPECT_EQ(DteHandleMove(h, 1, 0), kListEmpty);
    key = 0;
    EXPECT_EQ(DteHandleInsert(h, &key, &values[0], 3), 0u) << "before key ignored on an empty list";
}

TEST_F(Handles, AVisitHandsOverEveryCellInListOrder)
{
    const DteHandle h = make(kTel, 3);  // keys 1 2 3
    std::uint32_t key = 0;
    ASSERT_EQ(DteHandleInsert(h, &key, &values[40], 2), 0u);  // 1 4 2 3
    ASSERT_EQ(DteHandleMove(h, 1, 0), 0u);                     // 4 2 3 1
    struct Seen {
        std::vector<std::uint32_t> keys;
        std::vector<void*> data;
    } seen;
    const auto record = [](void* context, std::uint32_t k, void* data) {
        static_cast<Seen*>(context)->keys.push_back(k);
        static_cast<Seen*>(context)->data.push_back(data);
    };
    EXPECT_EQ(DteHandleVisit(h, record, &seen), 4u);
    EXPECT_EQ(seen.keys, (std::vector<std::uint32_t>{4, 2, 3, 1}));
    EXPECT_EQ(seen.keys, keysOf(h));
    for (std::size_t i = 0; i < seen.keys.size(); ++i) {
        EXPECT_EQ(seen.data[i], DteHandleFind(h, seen.keys[i])) << seen.keys[i];
    }
    seen = {};
    EXPECT_EQ(DteHandleVisit(make(kTel, 0), record, &seen), 0u);
    EXPECT_EQ(DteHandleVisit(0x7FFFFFF0, record, &seen), 0u) << "not a handle";
    EXPECT_EQ(DteHandleVisit(h, nullptr, nullptr), 0u);
    EXPECT_TRUE(seen.keys.empty());
}

TEST_F(Handles, AWalkByNextFollowsChangesMadeDuringIt)
{
    const DteHandle h = make(kTel, 5);  // keys 1..5
    std::uint32_t key = 0;
    ASSERT_NE(DteHandleFirst(h, &key), nullptr);
    ASSERT_NE(DteHandleNext(h, &key), nullptr);
    EXPECT_EQ(key, 2u);
    // The cell just walked is removed: the walk goes on by key (2 is gone, so it ends).
    EXPECT_EQ(DteHandleRemove(h, 2), 0u);
    EXPECT_EQ(DteHandleNext(h, &key), nullptr);
    EXPECT_EQ(key, 0u);
    // A cell moved while it is the walk's place: the walk continues after its new place.
    key = 0;
    DteHandleFirst(h, &key);  // 1
    EXPECT_EQ(DteHandleMove(h, 1, 0), 0u);  // 3 4 5 1
    EXPECT_EQ(DteHandleNext(h, &key), nullptr);
    key = 3;
    ASSERT_NE(DteHandleNext(h, &key), nullptr);
    EXPECT_EQ(key, 4u);
    // Renumbering keeps the walk's cell; a merge from another list starts a new search.
    DteHandleRenumberKeys(h);  // the walk's cell (the second) gets a new key
    const std::vector<std::uint32_t> renumbered = keysOf(h);
    key = renumbered[1];
    ASSERT_NE(DteHandleNext(h, &key), nullptr);
    EXPECT_EQ(key, renumbered[2]);
    const DteHandle other = make(kTel, 2);
    std::uint32_t otherKey = 0;
    DteHandleFirst(other, &otherKey);
    EXPECT_EQ(DteHandleMerge(h, other, 0), 0u);
    EXPECT_EQ(DteHandleNext(other, &otherKey), nullptr) << "the other list is empty after the merge";
    EXPECT_EQ(walkedKeys(h), (std::vector<std::uint32_t>{1, 2, 3, 4, 5, 6}));
}

TEST_F(Handles, MoveCases)
{
    // order is the list expected after moving key in front of before, starting from 1, 2, 3; a
    // before of 0 moves the cell to the end.
    struct Case {
        std::uint32_t key;
        std::uint32_t before;
        DteStatus status;
        std::vector<std::uint32_t> order;
    };
    const Case cases[] = {
        {1, 0, 0, {2, 3, 1}},
        {3, 0, 0, {1, 2, 3}},
        {3, 1, 0, {3, 1, 2}},
        {2, 1, 0, {2, 1, 3}},
        {1, 3, 0, {2, 1, 3}},
        {2, 2, 0, {1, 2, 3}},
        {9, 0, kCellNotFound, {1, 2, 3}},
        {1, 9, kCellNotFound, {1, 2, 3}},
    };
    // Each case starts from a fresh list, so earlier moves do not affect it. The failing cases
    // expect the order unchanged.
    for (const Case& c : cases) {
        const DteHandle h = make(kTel, 3);
        EXPECT_EQ(DteHandleMove(h, c.key, c.before), c.status) << c.key << " before " << c.before;
        EXPECT_EQ(walkedKeys(h), c.order) << c.key << " before " << c.before << ": every cell reached from the first";
        // The last cell is asked for separately, because a walk from the first cell would not show
        // an outdated end of the list.
        std::uint32_t last = 0;
        DteHandleLast(h, &last);
        EXPECT_EQ(last, c.order.back());
    }
}

TEST_F(Handles, MergeRenumbersAndLeavesTheOtherEmpty)
{
    const DteHandle two = make(kTel, 2);
    const DteHandle three = make(kTel, 3);
    const std::vector<int> twoValues = valuesOf(two);
    const std::vector<int> threeValues = valuesOf(three);
    // With 0 the other list's cells go after the existing ones, and all are renumbered from 1.
    EXPECT_EQ(DteHandleMerge(two, three, 0), 0u);
    EXPECT_EQ(keysOf(two), (std::vector<std::uint32_t>{1, 2, 3, 4, 5}));
    std::vector<int> expected = twoValues;
    expected.insert(expected.end(), threeValues.begin(), threeValues.end());
    EXPECT_EQ(valuesOf(two), expected);
    EXPECT_EQ(DteHandleCount(three), 0u);
    EXPECT_EQ(DteGetHandleType(three), kTel) << "the other handle still exists";
    EXPECT_EQ(DteHandleMerge(two, three, 0), kListEmpty);
    EXPECT_EQ(DteHandleNextKey(two), 6u) << "the counter restarted at the merge";

    const DteHandle front = make(kTel, 2);
    const std::vector<int> frontValues = valuesOf(front);
    EXPECT_EQ(DteHandleMerge(two, front, 1), 0u) << "merge before the first cell";
    EXPECT_EQ(valuesOf(two)[0], frontValues[0]);
    EXPECT_EQ(valuesOf(two)[1], frontValues[1]);
    // The seven cells are numbered from 1 again, although DteHandleNextKey had already returned 6
    // above.
    EXPECT_EQ(keysOf(two), (std::vector<std::uint32_t>{1, 2, 3, 4, 5, 6, 7}));

    const DteHandle other = make(kWizardCommands, 1);
    EXPECT_EQ(DteHandleMerge(two, other, 0), kListTypesDiffer);
    EXPECT_EQ(DteHandleCount(other), 1u);
    EXPECT_EQ(DteHandleCount(two), 7u);
    // An unknown second handle is reported as a type difference, whereas two unknown handles give
    // kListNotFound.
    EXPECT_EQ(DteHandleMerge(two, 0x7FFFFFF1, 0), kListTypesDiffer);
    EXPECT_EQ(DteHandleMerge(two, two, 0), kListTypesDiffer) << "a list never merges into itself";
    const DteHandle more = make(kTel, 1);
    EXPECT_EQ(DteHandleMerge(two, more, 99), kCellNotFound);
    EXPECT_EQ(DteHandleCount(more), 1u) << "nothing moves when the before key is missing";
}

TEST_F(Handles, StableSortRekeyAndRenumber)
{
    const DteHandle h = DteCreateHandle(kDatabase);
    made.push_back(h);
    const std::uint32_t keys[] = {5, 2, 5, 1, 2};
    for (int i = 0; i < 5; ++i) {
        // Appending takes the key as given: duplicates are accepted and the key counter does not
        // move.
        DteHandleAppend(h, keys[i], &values[i]);
    }
    EXPECT_EQ(DteHandleSortByKey(h), 0u);
    EXPECT_EQ(keysOf(h), (std::vector<std::uint32_t>{1, 2, 2, 5, 5}));
    EXPECT_EQ(valuesOf(h), (std::vector<int>{13, 11, 14, 10, 12})) << "equal keys keep their order";

    // Rekeying finds the cell by its data pointer, not by its key; values[3] was appended with key
    // 1.
    EXPECT_EQ(DteHandleRekey(h, &values[3], 2), 0) << "another cell has key 2";
    EXPECT_EQ(DteHandleRekey(h, &values[3], 9), 1);
    EXPECT_EQ(DteHandleFind(h, 9), &values[3]);
    EXPECT_EQ(DteHandleRekey(h, &values[7], 10), 0) << "no cell holds the data";

    DteHandleRenumberKeys(h);  // the counter was never used: 1..5
    EXPECT_EQ(keysOf(h), (std::vector<std::uint32_t>{1, 2, 3, 4, 5}));
    DteHandleRenumberKeys(h);  // the counter is not restarted
    EXPECT_EQ(keysOf(h), (std::vector<std::uint32_t>{6, 7, 8, 9, 10}));

    DteHandleSetCellState(h, 7, 0x55);
    EXPECT_EQ(DteHandleCellState(h, 7), 0x55u);
    EXPECT_EQ(DteHandleSetData(h, 8, &values[7]), 0u);
    EXPECT_EQ(DteHandleFind(h, 8), &values[7]);
    EXPECT_EQ(DteHandleSetData(h, 99, &values[7]), kCellNotFound);
}

// Keys of a plain list in order.
std::vector<std::uint32_t> keysIn(DteKeyedList& list)
{
    std::vector<std::uint32_t> keys;
    list.forEach([&](const DteListCell& cell) { keys.push_back(cell.key); });
    return keys;
}

TEST(OrderedInserts, KeepAscendingKeysWhateverTheOrderOfArrival)
{
    struct Case {
        const char* name;
        std::vector<std::uint32_t> arrivals;
        std::vector<std::uint32_t> duplicates;  // arrivals refused, in order
        std::vector<std::uint32_t> keys;
    };
    const std::vector<Case> cases = {
        {"Ascending", {1, 2, 3, 7, 9}, {}, {1, 2, 3, 7, 9}},
        {"Descending", {9, 7, 3, 1}, {}, {1, 3, 7, 9}},
        {"Mixed", {5, 2, 9, 7, 1, 8, 3}, {}, {1, 2, 3, 5, 7, 8, 9}},
        {"DuplicatesAtEveryPlace", {4, 6, 8, 4, 6, 8, 5, 5, 9, 1, 1}, {4, 6, 8, 5, 1}, {1, 4, 5, 6, 8, 9}},
        {"ARescanOfTheSameRun", {2, 4, 6, 2, 4, 6, 7}, {2, 4, 6}, {2, 4, 6, 7}},
        {"BelowTheCellInsertedLast", {10, 20, 30, 25, 15, 5, 16}, {}, {5, 10, 15, 16, 20, 25, 30}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DteKeyedList list(kAttributeList);
        int value = 0;
        std::vector<std::uint32_t> refused;
        for (std::uint32_t key : c.arrivals) {
            const DteStatus status = list.insertInOrder(key, &value);
            ASSERT_TRUE(status == kDteSuccess || status == kDuplicateKey) << status;
            if (status == kDuplicateKey) {
                refused.push_back(key);
            }
        }
        EXPECT_EQ(refused, c.duplicates);
        EXPECT_EQ(keysIn(list), c.keys);
    }
}

TEST(OrderedInserts, ARemovalOrAnotherWalkBetweenInsertsChangesNothing)
{
    DteKeyedList list(kAttributeList);
    int value = 0;
    for (std::uint32_t key : {10u, 20u, 30u, 40u}) {
        ASSERT_EQ(list.insertInOrder(key, &value), kDteSuccess);
    }
    ASSERT_EQ(list.insertInOrder(25, &value), kDteSuccess);
    ASSERT_EQ(list.remove(25), kDteSuccess) << "the cell inserted last goes";
    EXPECT_EQ(list.insertInOrder(27, &value), kDteSuccess);
    std::uint32_t key = 0;
    list.first(key);  // another walk takes the list's place: 10
    EXPECT_EQ(list.insertInOrder(35, &value), kDteSuccess);
    EXPECT_EQ(list.insertInOrder(20, &value), kDuplicateKey);
    EXPECT_EQ(list.insertInOrder(5, &value), kDteSuccess);
    EXPECT_EQ(keysIn(list), (std::vector<std::uint32_t>{5, 10, 20, 27, 30, 35, 40}));
}

// Records told apart by their ids, as the database readers walk them.
struct Named {
    std::uint32_t id;
    bool wanted;
};

// The ids a walk by firstData/dataAfter hands out, asking each time after the id it was given.
std::vector<std::uint32_t> walkByData(DteKeyedList& list, bool wantedOnly)
{
    const auto wanted = [wantedOnly](void* data) { return !wantedOnly || static_cast<Named*>(data)->wanted; };
    std::vector<std::uint32_t> ids;
    for (auto* n = static_cast<Named*>(list.firstData(wanted)); n != nullptr;) {
        ids.push_back(n->id);
        const std::uint32_t id = n->id;
        n = static_cast<Named*>(list.dataAfter([id](void* data) { return static_cast<Named*>(data)->id == id; }, wanted));
    }
    return ids;
}

TEST(WalksByData, HandTheSameRecordsAsAWalkFromTheStartEachTime)
{
    std::vector<Named> records;
    for (std::uint32_t i = 1; i <= 3000; ++i) {
        records.push_back(Named{i * 3, i % 7 != 0});
    }
    DteKeyedList list(kDatabase);
    for (Named& n : records) {
        ASSERT_EQ(list.append(n.id, &n), kDteSuccess);
    }
    ASSERT_EQ(list.append(99999, nullptr), kDteSuccess);  // a cell without data is passed over
    std::vector<std::uint32_t> all;
    std::vector<std::uint32_t> wanted;
    for (const Named& n : records) {
        all.push_back(n.id);
        if (n.wanted) {
            wanted.push_back(n.id);
        }
    }
    EXPECT_EQ(walkByData(list, false), all);
    EXPECT_EQ(walkByData(list, true), wanted);

    // Two walks that take turns each find their place again.
    const auto after = [&list](std::uint32_t id) {
        auto* n = static_cast<Named*>(list.dataAfter([id](void* d) { return static_cast<Named*>(d)->id == id; },
                                                     [](void*) { return true; }));
        return n != nullptr ? n->id : 0u;
    };
    std::uint32_t a = 3;
    std::uint32_t b = 4500;
    for (int step = 0; step < 100; ++step) {
        a = after(a);
        b = after(b);
    }
    EXPECT_EQ(a, 303u);
    EXPECT_EQ(b, 4800u);
    EXPECT_EQ(after(1), 0u) << "no record has the id";
    EXPECT_EQ(after(9000), 0u) << "the last record";

    // The record just handed out goes: the next ask searches from the start.
    ASSERT_EQ(after(9), 12u);
    ASSERT_EQ(list.remove(12), kDteSuccess);
    EXPECT_EQ(after(12), 0u);
    EXPECT_EQ(after(9), 15u);
}

TEST(WalksByData, FindNearReadsRowAfterRowAndAnyRowAtAll)
{
    DteKeyedList list(kRowValues);
    std::vector<int> values(500);
    for (std::uint32_t row = 1; row <= values.size(); ++row) {
        values[row - 1] = static_cast<int>(row) * 10;
        ASSERT_EQ(list.append(row, &values[row - 1]), kDteSuccess);
    }
    for (std::uint32_t row = 1; row <= values.size(); ++row) {
        ASSERT_EQ(list.findNear(row), &values[row - 1]) << row;
        ASSERT_EQ(list.findNear(row), &values[row - 1]) << "the same row twice";
    }
    for (std::uint32_t row : {250u, 3u, 499u, 2u, 251u}) {
        EXPECT_EQ(list.findNear(row), list.find(row)) << row;
    }
    EXPECT_EQ(list.findNear(501), nullptr);
    EXPECT_EQ(list.findNear(0), nullptr);
    ASSERT_EQ(list.findNear(7), &values[6]);
    ASSERT_EQ(list.remove(7), kDteSuccess);
    EXPECT_EQ(list.findNear(7), nullptr);
    EXPECT_EQ(list.findNear(8), &values[7]);
}

TEST(HandleDestroy, FreesDataWithTheTypesDeleter)
{
    static std::atomic<int> deleted{0};
    deleted.store(0);  // the count of this run only (tests may be repeated in one process)
    DteSetHandleDataDeleter(kRowValues, [](void* p) {
        ++deleted;
        delete static_cast<int*>(p);
    });
    const DteHandle h = DteCreateHandle(kRowValues);
    for (int i = 0; i < 4; ++i) {
        DteHandleAppend(h, static_cast<std::uint32_t>(i + 1), new int(i));
    }
    EXPECT_EQ(DteDestroyHandle(h, 1), 0u);
    EXPECT_EQ(deleted.load(), 4);

    const DteHandle plain = DteCreateHandle(kGroupList);
    DteHandleAppend(plain, 1, std::malloc(8));
    EXPECT_EQ(DteDestroyHandle(plain, 1), 0u) << "plain heap blocks by default";
}

TEST(HandleConcurrency, ThreadsShareListsAndTheTable)
{
    const DteHandle shared = DteCreateHandle(kCommandCells);
    constexpr int kThreads = 8;
    constexpr int kOps = 300;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([shared, t] {
            for (int i = 0; i < kOps; ++i) {
                std::uint32_t key = 0;
                ASSERT_EQ(DteHandleInsert(shared, &key, nullptr, 0), 0u);
                EXPECT_EQ(DteHandleHasKey(shared, key), 1);
                if (i % 2 == 0) {
                    EXPECT_EQ(DteHandleRemove(shared, key), 0u);
                }
                const DteHandle own = DteCreateHandle(kTel);
                DteHandleAppend(own, 1, nullptr);
                // Holds for i = t, t + 50 and so on, so each thread calls merge six times, at
                // values of i that no other thread uses.
                if (i % 50 == t) {
                    DteHandleMerge(shared, own, 0);
                }
                DteDestroyHandle(own, 0);
            }
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    // Each thread inserts 300 cells and removes the 150 it added at even i, so at least 8 * 150 =
    // 1200 must be left.
    EXPECT_GE(DteHandleCount(shared), static_cast<std::uint32_t>(kThreads * kOps / 2));
    EXPECT_EQ(DteDestroyHandle(shared, 0), 0u);
}

}  // namespace
