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
            std::uint32_t key = 0;
            int* value = &values[(made.size() * 3 + static_cast<std::size_t>(i)) % 64];
            *value = static_cast<int>(made.size() * 100) + i;
            EXPECT_EQ(DteHandleInsert(h, &key, value, 0), 0u);
        }
        return h;
    }

    void TearDown() override
    {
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
    for (const Case& c : cases) {
        const DteHandle h = make(kTel, 3);
        EXPECT_EQ(DteHandleMove(h, c.key, c.before), c.status) << c.key << " before " << c.before;
        EXPECT_EQ(walkedKeys(h), c.order) << c.key << " before " << c.before << ": every cell reached from the first";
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
    EXPECT_EQ(keysOf(two), (std::vector<std::uint32_t>{1, 2, 3, 4, 5, 6, 7}));

    const DteHandle other = make(kWizardCommands, 1);
    EXPECT_EQ(DteHandleMerge(two, other, 0), kListTypesDiffer);
    EXPECT_EQ(DteHandleCount(other), 1u);
    EXPECT_EQ(DteHandleCount(two), 7u);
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
        DteHandleAppend(h, keys[i], &values[i]);
    }
    EXPECT_EQ(DteHandleSortByKey(h), 0u);
    EXPECT_EQ(keysOf(h), (std::vector<std::uint32_t>{1, 2, 2, 5, 5}));
    EXPECT_EQ(valuesOf(h), (std::vector<int>{13, 11, 14, 10, 12})) << "equal keys keep their order";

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
    EXPECT_GE(DteHandleCount(shared), static_cast<std::uint32_t>(kThreads * kOps / 2));
    EXPECT_EQ(DteDestroyHandle(shared, 0), 0u);
}

}  // namespace
