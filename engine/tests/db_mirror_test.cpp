// The mirrors of database-changing commands in the internal database: deleted and added rows,
// deleted groups, uninstalls, the install guard, and readers that never meet a freed record.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "database/database.h"
#include "connections/connection.h"
#include "database/install_guard.h"
#include "db_fixture_engine.h"
#include "install_fixture_engine.h"
#include "platform/timing.h"
#include "engine/dte_tel.h"
#include "dmi/dmistruct.h"
#include "engine/dte_handle.h"
#include "engine/dte_request.h"
#include "run/request_block.h"

namespace {

using namespace dte_status;
using enginetest::ComponentSpec;
using Rows = std::vector<std::pair<std::uint32_t, std::int64_t>>;

// Component 7, group 2 of three rows: attribute 1 with every row, attribute 2 with a gap at row 3
// of four stored values (rows 1, 2, 4 and 5, one past the row count).
ComponentSpec threeRows()
{
    return {7, "Rows", 1, {{2, 3, {1}, {{1, DMI_DATATYPE_INTEGER, {10, 20, 30}}, {2, DMI_DATATYPE_INTEGER, {11, 21, -1, 41, 51}}}}}};
}

struct Mirror : ::testing::Test {
    enginetest::OfflineConnection connection;
    DteRequestBlock request{};
    void SetUp() override
    {
        DteInitRequestBlock(&request);
        enginetest::appendComponents(connection.internal(), {threeRows(), {9, "Other", 1, {}}});
        request.componentId = 7;
        request.groupId = 2;
    }
    void TearDown() override { DteFreeRequestBlock(&request, kDteFreeAllMembers); }
    std::uint32_t rowCount()
    {
        DteDbReadGuard guard(connection.internal());
        const DteGroupRecord* g = DteDbGroup(connection.internal(), 7, 2);
        return g != nullptr ? g->rowCount : 0xFFFFFFFF;
    }
    Rows rows(DmiId attribute) { return enginetest::rowValues(connection.internal(), 7, 2, attribute); }
};

TEST_F(Mirror, DeleteRowMovesEveryLaterRowDown)
{
    struct Case {
        const char* name;
        std::uint32_t row;
        DteStatus status;
        std::uint32_t rowCount;
        Rows first;
        Rows second;
    };
    const std::vector<Case> cases = {
        {"Middle", 2, 0, 2, {{1, 10}, {2, 30}}, {{1, 11}, {3, 41}, {4, 51}}},
        {"First", 1, 0, 2, {{1, 20}, {2, 30}}, {{1, 21}, {3, 41}, {4, 51}}},
        {"Last", 3, 0, 2, {{1, 10}, {2, 20}}, {{1, 11}, {2, 21}, {3, 41}, {4, 51}}},
        {"RowZero", 0, kRowNotFound, 3, {{1, 10}, {2, 20}, {3, 30}}, {{1, 11}, {2, 21}, {4, 41}, {5, 51}}},
        {"PastTheLast", 4, kRowNotFound, 3, {{1, 10}, {2, 20}, {3, 30}}, {{1, 11}, {2, 21}, {4, 41}, {5, 51}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DteDeleteConnectionDatabase(connection.internal());
        connection.get()->internalDatabase.store(DteCreateDatabase());
        enginetest::appendComponents(connection.internal(), {threeRows()});
        request.row = c.row;
        EXPECT_EQ(DteDbDeleteRow(connection.get(), &request), c.status);
        EXPECT_EQ(rowCount(), c.rowCount);
        EXPECT_EQ(rows(1), c.first);
        EXPECT_EQ(rows(2), c.second) << "the rows after the gap move too";
    }
    request.groupId = 5;
    request.row = 1;
    EXPECT_EQ(DteDbDeleteRow(connection.get(), &request), kRowGroupMissing);
}

TEST_F(Mirror, AddRowStoresWhatItCanAndReportsTheMissingAttribute)
{
    request.rowData = DteAllocMultiRowData(1);
    DmiAttributeValues* values = DteAllocAttributeValues(3);
    for (std::uint32_t i = 0; i < 3; ++i) {
        values->list[i].id = std::vector<DmiId>{2, 99, 1}[i];
        values->list[i].data.type = DMI_DATATYPE_INTEGER;
        values->list[i].data.value.integer = 100 + static_cast<int>(i);
    }
    request.rowData->list[0].values = values;
    EXPECT_EQ(DteDbAddRow(connection.get(), &request), kRowAttributeMissing);
    EXPECT_EQ(rowCount(), 4u);
    EXPECT_EQ(rows(1), (Rows{{1, 10}, {2, 20}, {3, 30}, {4, 102}}));
    EXPECT_EQ(rows(2), (Rows{{1, 11}, {2, 21}, {4, 100}, {5, 51}})) << "row 4 is replaced, never doubled";

    request.groupId = 3;
    EXPECT_EQ(DteDbAddRow(connection.get(), &request), kRowGroupMissing);
    request.componentId = 8;
    EXPECT_EQ(DteDbAddRow(connection.get(), &request), kRowGroupMissing);
}

TEST_F(Mirror, DeleteGroupAndItsFailures)
{
    request.componentId = 8;
    EXPECT_EQ(DteDbDeleteGroup(connection.get(), &request), kNullComponent);
    request.componentId = 7;
    request.groupId = 4;
    EXPECT_EQ(DteDbDeleteGroup(connection.get(), &request), kRowGroupMissing);
    request.groupId = 2;
    EXPECT_EQ(DteDbDeleteGroup(connection.get(), &request), kDteSuccess);
    DteDbReadGuard guard(connection.internal());
    const DteComponentRecord* c = DteDbComponent(connection.internal(), 7);
    EXPECT_EQ(c->groupCount, 0u);
    EXPECT_EQ(DteDbGroup(c, 2), nullptr);
}

TEST_F(Mirror, UninstallPostsTheRemovalAlsoForAMissingId)
{
    enginetest::BrowserUpdates updates;
    EXPECT_EQ(DteDbUninstallComponent(7, connection.get()), 1);
    EXPECT_EQ(DteDbUninstallComponent(7, connection.get()), 0);
    EXPECT_EQ(DteDbUninstallComponent(9, nullptr), 0);
    EXPECT_EQ(enginetest::componentIds(connection.internal()), (std::vector<DmiId>{9}));
    const auto posted = updates.take();
    ASSERT_EQ(posted.size(), 2u);
    for (const DteBrowserUpdate& u : posted) {
        EXPECT_EQ(u.kind, kDteBrowserComponentRemoved);
        EXPECT_EQ(u.database, 1);
        EXPECT_EQ(u.componentId, 7u);
    }
}

TEST_F(Mirror, TheInstallGuardRefusesTheWindowsAndHoldsTheMirrors)
{
    enginetest::BrowserUpdates updates;
    DteSetAutoAlignment(0);
    std::atomic<bool> done{false};
    std::thread mirror;
    {
        DteInstallGuard install(DteInstallGuard::Mode::Refuse);
        ASSERT_TRUE(install.held());
        EXPECT_FALSE(DteInstallGuard(DteInstallGuard::Mode::Refuse).held()) << "one at a time";
        EXPECT_EQ(DteDbUninstallComponent(9, connection.get()), 0);
        EXPECT_TRUE(updates.take().empty()) << "a refused uninstall posts nothing";
        EXPECT_EQ(DteDeleteDatabase(connection.cache()), kInstallActive);
        DteSetAutoAlignment(1);
        EXPECT_EQ(DteGetAutoAlignment(), 0) << "the switch keeps its value during an install";
        mirror = std::thread([&] {
            DteDbMirrorDeleteComponent(9, connection.get());
            done = true;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        EXPECT_FALSE(done.load()) << "the mirror waits for the install";
        EXPECT_EQ(enginetest::componentIds(connection.internal()), (std::vector<DmiId>{7, 9}));
    }
    mirror.join();
    EXPECT_EQ(enginetest::componentIds(connection.internal()), (std::vector<DmiId>{7}));
    DteSetAutoAlignment(1);
    EXPECT_EQ(DteGetAutoAlignment(), 1);
    DteSetAutoAlignment(0);
}

TEST_F(Mirror, DeleteDatabase)
{
    const DteHandle cache = connection.cache();
    enginetest::appendComponents(cache, {threeRows()});
    EXPECT_EQ(DteDeleteDatabase(cache), kDteSuccess);
    EXPECT_EQ(DteGetHandleType(cache), dte_handle_type::kNone);
    EXPECT_EQ(DteDeleteDatabase(cache), kDatabaseNotFound);
    const DteHandle tel = DteCreateHandle(dte_handle_type::kTel);
    EXPECT_EQ(DteDeleteDatabase(tel), kDatabaseNotFound);
    DteDestroyHandle(tel, 0);
    connection.get()->browseCache.store(0);
}

TEST_F(Mirror, TheLoggersMirrorStepByCommand)
{
    platform::TimingOverride quick{[] {
        platform::TimingProfile t;
        t.bifAttributePauseMs = 0;
        return t;
    }()};
    enginetest::TempFolder folder;
    const std::string mif = folder.write("Mirrored.mif", enginetest::kFixtureMif);
    connection.get()->scanState.store(3841);
    DteTelCommand* records = DteNewTelCommand();
    records->files = DteAllocFileDataList(1);
    records->files->list[0].fileType = DMI_MIF_FILE_NAME;
    DteSetDmiStringText(&records->files->list[0].fileData, mif.c_str());
    enginetest::BrowserUpdates updates;
    DteSetAutoAlignment(0);

    DteMirrorCommand(0x4001, connection.get(), &request, records);
    EXPECT_EQ(enginetest::componentIds(connection.internal()), (std::vector<DmiId>{7, 9, 10}))
        << "aligned: no SP component of that name, so the largest id + 1";
    EXPECT_EQ(DteGetAutoAlignment(), 1) << "the mirror leaves auto-alignment on";
    request.componentId = 10;
    DteMirrorCommand(0x4002, connection.get(), &request, records);  // DmiAddLanguage: nothing
    request.groupId = 1;
    DteMirrorCommand(0x4006, connection.get(), &request, records);
    {
        DteDbReadGuard guard(connection.internal());
        EXPECT_EQ(DteDbGroup(connection.internal(), 10, 1), nullptr);
    }
    updates.take();
    DteMirrorCommand(0x4004, connection.get(), &request, records);
    EXPECT_EQ(enginetest::componentIds(connection.internal()), (std::vector<DmiId>{7, 9}));
    const auto posted = updates.take();
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[0].database, 1);
    EXPECT_EQ(posted[1].database, 0) << "the SP's database is told too";
    DteFreeTelCommands(records, 1);
    DteSetAutoAlignment(0);
}

// Readers follow records under their guards while the window thread uninstalls and the logger
// adds and deletes rows; the sanitizer builds see any record freed under a reader.
TEST_F(Mirror, ReadersNeverMeetAFreedRecord)
{
    std::atomic<bool> stop{false};
    std::atomic<std::uint64_t> seen{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t) {
        readers.emplace_back([&] {
            while (!stop.load()) {
                DteDbReadGuard guard(connection.internal());
                for (DmiId id : {7u, 9u}) {
                    const DteGroupRecord* g = DteDbGroup(connection.internal(), id, 2);
                    for (std::uint32_t row = 1; g != nullptr && row <= g->rowCount; ++row) {
                        if (const DmiDataUnion* v = DteDbRowValue(DteDbAttribute(g, 1), row)) {
                            seen += static_cast<std::uint64_t>(v->value.integer);
                        }
                    }
                }
            }
        });
    }
    for (int round = 0; round < 200; ++round) {
        request.row = 1;
        DteDbDeleteRow(connection.get(), &request);
        DteDbUninstallComponent(7, connection.get());
        enginetest::appendComponents(connection.internal(), {threeRows()});
    }
    stop = true;
    for (std::thread& t : readers) {
        t.join();
    }
    EXPECT_EQ(enginetest::componentIds(connection.internal()), (std::vector<DmiId>{9, 7}));
}

}  // namespace
