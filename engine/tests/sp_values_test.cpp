// Values in the Service Provider itself for the windows: one attribute of one row at a time
// (rows walked First, then Next with the keys of the row before), sets mirrored into the
// internal database, and the scan of a component's values into the internal database, against
// a real dmispd.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "browse/scan_control.h"
#include "cmds_fixture_engine.h"
#include "connections/connection.h"
#include "database/database.h"
#include "dmi/dmilink.h"
#include "dmi/dmistruct.h"
#include "dmi/wire.h"
#include "engine/dte_browse.h"
#include "engine/dte_sp_values.h"
#include "indication_fixture_engine.h"

namespace {

using namespace enginetest;

class SpValues : public CommandRun {
protected:
    void SetUp() override
    {
        CommandRun::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        // The install's indication rescans the connection when it is handled: that comes
        // first, so no rescan follows the one waited for here.
        ASSERT_TRUE(awaitIndications(folder + "/sp.sock"));
        // The browse cache lists the component installed after the connect. The rescan may
        // still be waiting for an executor while the state shows the connect's scan as done, so
        // wait for the component itself.
        DteRequestBrowseRescan(connection);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!(DteGetBrowseScanState(connection) == dte_scan_state::kDone && cacheListsComponent()) &&
               std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ASSERT_EQ(DteGetBrowseScanState(connection), dte_scan_state::kDone);
        ASSERT_TRUE(cacheListsComponent());
    }
    bool cacheListsComponent() const
    {
        const DteHandle cache = connection->browseCache.load();
        if (cache == 0) {
            return false;
        }
        DteDbReadGuard guard(cache);
        return DteDbComponent(cache, componentId) != nullptr;
    }
    DteRequestBlock blockOf(DmiId group, DmiId attribute, std::uint32_t row = 0)
    {
        DteRequestBlock b;
        b.connection = connection;
        b.componentId = componentId;
        b.groupId = group;
        b.attributeId = attribute;
        b.row = row;
        b.mode = 2;
        return b;
    }
    static std::string textOfRecord(const DteValueRecord* r) { return r != nullptr ? textOf(r->value->value.str) : "<null>"; }
    DmiErrorStatus spSet(DmiId group, DmiId attribute, std::int32_t index, const DmiDataUnion& value)
    {
        DmiAttributeValues* keys = group == kPortGroup ? oneNumber(1, DMI_DATATYPE_INTEGER, index) : nullptr;
        DmiDataUnion copy = value;
        const DmiErrorStatus status = DmiSetAttribute(handle, componentId, group, attribute, keys, DMI_SET, &copy);
        DteFreeAttributeValues(keys, 1);
        return status;
    }
};

TEST_F(SpValues, RowsAreReadFirstThenNextWithTheKeysOfTheRowBefore)
{
    DteRequestBlock block = blockOf(kPortGroup, 2);
    for (const char* name : {"alpha", "beta", "gamma"}) {
        const DteValueRecord* value = DteSpGetAttribute(&block);
        EXPECT_EQ(block.status, 0u);
        ASSERT_NE(value, nullptr) << name;
        EXPECT_EQ(value->attributeId, 2u);
        EXPECT_EQ(value->type, static_cast<std::uint32_t>(DMI_DATATYPE_DISPLAYSTRING));
        EXPECT_EQ(textOfRecord(value), name);
    }
    EXPECT_EQ(block.row, 3u) << "the row of the last read stays in the block";
    EXPECT_EQ(DteSpGetAttribute(&block), nullptr);
    EXPECT_EQ(block.status, 266u) << "after the last row";
    // The key values of each row read stay in the browse cache, for the next read.
    const DteHandle cache = connection->browseCache.load();
    DteDbReadGuard guard(cache);
    const DteAttributeRecord* index = DteDbAttribute(DteDbGroup(cache, componentId, kPortGroup), 1);
    ASSERT_NE(index, nullptr);
    for (std::uint32_t row = 1; row <= 3; ++row) {
        const DmiDataUnion* key = DteDbRowValue(index, row);
        ASSERT_NE(key, nullptr) << row;
        EXPECT_EQ(key->value.integer, static_cast<std::int32_t>(row));
    }
}

TEST_F(SpValues, ReadsOfWhatTheBrowseCacheLacksAnswerNothingWithStatusZero)
{
    DteRequestBlock block = blockOf(kPortGroup, 9);
    EXPECT_EQ(DteSpGetAttribute(&block), nullptr);
    EXPECT_EQ(block.status, 0u);
    DteRequestBlock unreadable = blockOf(kSettingsGroup, 3);
    EXPECT_EQ(DteSpGetAttribute(&unreadable), nullptr);
    EXPECT_EQ(unreadable.status, static_cast<DteStatus>(DMIERR_ILLEGAL_TO_GET));
}

TEST_F(SpValues, SetOfAReadWriteAttributeIsReadBackAndMirrored)
{
    DmiDataUnion value{};
    value.type = DMI_DATATYPE_COUNTER;
    value.value.counter = 77;
    DteValueRecord record{3, DMI_DATATYPE_COUNTER, nullptr, &value};
    DteRequestBlock set = blockOf(kPortGroup, 3, 1);  // row 2
    // The key of row 2 comes from the browse cache, as the reads leave it.
    DteRequestBlock walk = blockOf(kPortGroup, 3);
    DteSpGetAttribute(&walk);
    DteSpGetAttribute(&walk);
    EXPECT_EQ(DteSpSetAttribute(&set, &record), kDteSuccess);
    EXPECT_EQ(set.row, 2u);
    EXPECT_EQ(spPortSpeed(2), 77u);
    DteRequestBlock read = blockOf(kPortGroup, 3, 1);
    const DteValueRecord* back = DteSpGetAttribute(&read);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->value->value.counter, 77u);
    EXPECT_EQ(dbNumber(kPortGroup, 3, 2), 77) << "the internal database's same row";
    EXPECT_EQ(dbNumber(kPortGroup, 3, 1), 10) << "and no other";
}

TEST_F(SpValues, SetOfAReadOnlyAttributeIsRefusedWithItsStatus)
{
    DmiDataUnion value{};
    DteSetDmiStringText(&value.value.str, "m2");
    value.type = DMI_DATATYPE_DISPLAYSTRING;
    DteValueRecord record{2, DMI_DATATYPE_DISPLAYSTRING, nullptr, &value};
    DteRequestBlock set = blockOf(kSettingsGroup, 2);
    EXPECT_EQ(DteSpSetAttribute(&set, &record), static_cast<DteStatus>(DMIERR_ILLEGAL_TO_SET));
    EXPECT_EQ(set.status, static_cast<DteStatus>(DMIERR_ILLEGAL_TO_SET));
    EXPECT_EQ(dbString(kSettingsGroup, 2, 1), "m1") << "nothing mirrored";
    DteFreeDataUnion(&value, 0);

    DteRequestBlock missing = blockOf(kSettingsGroup, 9);
    EXPECT_EQ(DteSpSetAttribute(&missing, &record), dte_sp_status::kAttributeNotFound);
    EXPECT_EQ(DteSpSetAttribute(nullptr, &record), dte_sp_status::kBadRequest);
}

TEST_F(SpValues, ASetWhileOneRunsIsRefusedWithAStatus)
{
    sp->setFault(static_cast<std::uint32_t>(dmi::wire::Command::SetAttribute), 0, 1, 400);
    DmiDataUnion value{};
    value.type = DMI_DATATYPE_INTEGER;
    value.value.integer = 8;
    DteValueRecord record{1, DMI_DATATYPE_INTEGER, nullptr, &value};
    DteStatus first = 0xDEAD;
    std::thread slow([&] {
        DteRequestBlock set = blockOf(kSettingsGroup, 1);
        first = DteSpSetAttribute(&set, &record);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    DteRequestBlock second = blockOf(kSettingsGroup, 1);
    EXPECT_EQ(DteSpSetAttribute(&second, &record), dte_sp_status::kSetInProgress);
    slow.join();
    EXPECT_EQ(first, kDteSuccess);
    DteRequestBlock again = blockOf(kSettingsGroup, 1);
    EXPECT_EQ(DteSpSetAttribute(&again, &record), kDteSuccess) << "the flag is cleared after the set";
}

TEST_F(SpValues, ScanCopiesTheServiceProvidersRowsIntoTheInternalDatabase)
{
    DmiDataUnion name{};
    name.type = DMI_DATATYPE_DISPLAYSTRING;
    DteSetDmiStringText(&name.value.str, "zeta");
    ASSERT_EQ(spSet(kPortGroup, 2, 2, name), 0u);
    DteFreeDataUnion(&name, 0);
    DmiRowData row{};
    row.compId = componentId;
    row.groupId = kPortGroup;
    row.keyList = oneNumber(1, DMI_DATATYPE_INTEGER, 4);
    row.values = DteAllocAttributeValues(3);
    row.values->list[0] = {1, {DMI_DATATYPE_INTEGER, {}}};
    row.values->list[0].data.value.integer = 4;
    row.values->list[1].id = 2;
    row.values->list[1].data.type = DMI_DATATYPE_DISPLAYSTRING;
    DteSetDmiStringText(&row.values->list[1].data.value.str, "delta");
    row.values->list[2] = {3, {DMI_DATATYPE_COUNTER, {}}};
    row.values->list[2].data.value.counter = 40;
    ASSERT_EQ(DmiAddRow(handle, &row), 0u);
    DteFreeAttributeValues(row.keyList, 1);
    DteFreeAttributeValues(row.values, 1);

    DteRequestBlock block = blockOf(0, 0);
    EXPECT_EQ(DteScanComponentValues(&block), kDteSuccess);
    EXPECT_EQ(dbRowCount(kPortGroup), 4u) << "rows grow to the last one the Service Provider delivered";
    EXPECT_EQ(dbString(kPortGroup, 2, 2), "zeta");
    EXPECT_EQ(dbString(kPortGroup, 2, 4), "delta");
    EXPECT_EQ(dbNumber(kPortGroup, 3, 4), 40);
    EXPECT_EQ(dbNumber(kPortGroup, 1, 4), 4) << "key values are stored too";
    EXPECT_EQ(dbString(1, 1, 1), "Cmds Ltd");

    DteRequestBlock other = blockOf(0, 0);
    other.componentId = 99;
    EXPECT_EQ(DteScanComponentValues(&other), dte_sp_status::kNotInDatabase);
    EXPECT_EQ(DteScanComponentValues(nullptr), kDteSuccess);
}

}  // namespace
