// The id steps of database alignment: uninstalled ids cleared, missing ids numbered, cells keyed
// by component id; handles of other types are left alone.
#include <gtest/gtest.h>

#include <vector>

#include "database/db_records.h"
#include "engine/dte_handle.h"
#include "pool/handle_table.h"

namespace {

struct Db {
    DteHandle handle = DteCreateHandle(dte_handle_type::kDatabase);
    std::vector<DteComponentRecord> records;
    // Passes 0 so that the cells' data is not freed: the cells point into records, which the
    // vector releases itself.
    ~Db() { DteDestroyHandle(handle, 0); }

    // Components as {id, installed}, appended under keys 1, 2, ...
    explicit Db(std::vector<std::pair<std::uint32_t, std::uint16_t>> components) : records(components.size())
    {
        for (std::size_t i = 0; i < components.size(); ++i) {
            records[i].id = components[i].first;
            records[i].installed = components[i].second;
            // The cell keeps a pointer to the record, so records must not grow after this.
            DteHandleAppend(handle, static_cast<std::uint32_t>(i + 1), &records[i]);
        }
    }

    std::vector<std::uint32_t> ids() const
    {
        std::vector<std::uint32_t> out;
        for (const auto& r : records) out.push_back(r.id);
        return out;
    }
    std::vector<std::uint32_t> keys() const
    {
        std::vector<std::uint32_t> out;
        DteLookupHandle(handle)->forEach([&](const DteListCell& c) { out.push_back(c.key); });
        return out;
    }
};

TEST(DatabaseIds, AlignmentStepsKeyClearAndNumber)
{
    // Uninstalled components lose their ids, the missing ones are numbered after the largest,
    // and the cells are keyed by the ids.
    Db db({{7, 1}, {3, 0}, {0, 0}, {12, 1}, {5, 0}});
    // Ids 3 and 5 belong to uninstalled components and become 0; the largest id left is 12, so
    // numbering goes on with 13, 14 and 15 in list order.
    DteDbClearUninstalledIds(db.handle);
    EXPECT_EQ(db.ids(), (std::vector<std::uint32_t>{7, 0, 0, 12, 0}));
    DteDbNumberMissingIds(db.handle);
    EXPECT_EQ(db.ids(), (std::vector<std::uint32_t>{7, 13, 14, 12, 15}));
    DteDbKeyByComponentId(db.handle);
    EXPECT_EQ(db.keys(), (std::vector<std::uint32_t>{7, 13, 14, 12, 15}));
    DteHandleSortByKey(db.handle);
    EXPECT_EQ(db.keys(), (std::vector<std::uint32_t>{7, 12, 13, 14, 15}));
}

TEST(DatabaseIds, OnlyDatabasesAreTouchedAndIdZeroKeepsItsKey)
{
    Db db({{0, 1}, {4, 1}});
    DteDbKeyByComponentId(db.handle);
    EXPECT_EQ(db.keys(), (std::vector<std::uint32_t>{1, 4})) << "a record without id keeps its key";

    DteComponentRecord record;
    record.id = 9;
    const DteHandle tel = DteCreateHandle(dte_handle_type::kTel);
    DteHandleAppend(tel, 1, &record);
    DteDbKeyByComponentId(tel);
    DteDbClearUninstalledIds(tel);
    DteDbNumberMissingIds(tel);
    EXPECT_EQ(record.id, 9u);
    // Had this list been keyed by id, key 1 would be gone and 9 in its place.
    EXPECT_EQ(DteHandleHasKey(tel, 1), 1);
    DteDestroyHandle(tel, 0);
    DteDbNumberMissingIds(0x7FFFFFF7);  // not a handle: nothing happens
}

}  // namespace
