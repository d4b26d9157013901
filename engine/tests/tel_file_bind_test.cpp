// Loading a TEL file binds its records again to today's connection and components.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "connections/connection.h"
#include "database/database.h"
#include "dmi/dmistruct.h"
#include "engine/dte_connection.h"
#include "engine/dte_handle.h"
#include "engine/dte_tel.h"
#include "engine/dte_tel_file.h"
#include "sp_fixture_engine.h"
#include "tel_file_fixture_engine.h"

namespace {

using namespace enginetest;

constexpr DteCommandCode kDeleteComponent = 0x4004;
constexpr DteCommandCode kGetAttribute = 0x3001;

struct Component {
    DmiId id;
    const char* name;
    std::uint32_t groups;
};

// A database of component records as the install and the browse scan leave them.
DteHandle makeDatabase(const std::vector<Component>& components)
{
    const DteHandle db = DteCreateDatabase();
    for (const Component& c : components) {
        DteComponentRecord* record = DteNewComponentRecord();
        record->id = c.id;
        record->installed = 1;
        DteSetDmiStringText(&record->name, c.name);
        record->groupCount = c.groups;
        DteHandleAppend(db, c.id, record);
    }
    return db;
}

std::vector<DteComponentRecord*> recordsOf(DteHandle db)
{
    std::vector<DteComponentRecord*> records;
    std::uint32_t key = 0;
    for (void* data = DteHandleFirst(db, &key); data != nullptr; data = DteHandleNext(db, &key)) {
        records.push_back(static_cast<DteComponentRecord*>(data));
    }
    return records;
}

struct Step {
    DteCommandCode command;
    std::uint32_t connectionNumber;
    DmiId componentId;
    const char* name;
    bool keyList = false;
};

class TelFileBinding : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sp.running()) << sp.error();
        connection = DteOpenConnection("here", "local", "");
        ASSERT_NE(connection, nullptr);
    }
    void TearDown() override
    {
        for (DteHandle tel : tels) {
            DteDestroyTel(tel);
        }
        DteCloseAllConnections();  // deletes the connection's databases
    }
    // The connection's internal database and browse cache (those it had are deleted).
    void setDatabases(const std::vector<Component>& internal, const std::vector<Component>& cache)
    {
        internalDb = makeDatabase(internal);
        DteDeleteConnectionDatabase(connection->internalDatabase.exchange(internalDb));
        DteDeleteConnectionDatabase(connection->browseCache.exchange(makeDatabase(cache)));
    }
    // Saves a TEL of one-record steps and loads it back.
    DteHandle saveAndLoad(const std::vector<Step>& steps)
    {
        const DteHandle tel = DteCreateTel();
        for (const Step& s : steps) {
            DteTelCommand* r = makeRecord(s.command, s.connectionNumber, s.componentId, s.name);
            if (s.keyList) {
                r->keyList = new DteKeyValueList(s.componentId, 3, 0);
            }
            appendStep(tel, r);
        }
        const std::string path = folder.file("bind.tel");
        EXPECT_EQ(DteSaveTelFile(tel, path.c_str()), kDteSuccess);
        DteDestroyTel(tel);
        const DteHandle loaded = DteLoadTelFile(path.c_str(), &status, &unbound);
        tels.push_back(loaded);
        return loaded;
    }
    std::vector<const DteTelCommand*> recordsOfTel(DteHandle tel)
    {
        std::vector<const DteTelCommand*> records;
        std::uint32_t key = 0;
        for (void* data = DteHandleFirst(tel, &key); data != nullptr; data = DteHandleNext(tel, &key)) {
            records.push_back(static_cast<const DteTelStep*>(data)->commands);
        }
        return records;
    }
    std::vector<DmiId> boundIds(DteHandle tel)
    {
        std::vector<DmiId> ids;
        for (const DteTelCommand* r : recordsOfTel(tel)) {
            ids.push_back(r->componentId);
        }
        return ids;
    }

    LocalSp sp;
    TempFolder folder;
    DteConnection* connection = nullptr;
    DteHandle internalDb = 0;
    std::vector<DteHandle> tels;
    DteStatus status = 0xDEAD;
    std::uint16_t unbound = 0xDEAD;
};

TEST_F(TelFileBinding, DeleteComponentRecordsTakeAComponentEachAndALaterLoadBindsAfresh)
{
    setDatabases({{5, "Disk", 2}, {6, "Disk", 2}, {7, "Net", 3}}, {{5, "Disk", 2}, {6, "Disk", 2}, {7, "Net", 3}});
    const std::vector<Step> steps{{kDeleteComponent, 1, 99, "Disk"},
                                  {kDeleteComponent, 1, 98, "Disk"},
                                  {kGetAttribute, 1, 97, "Disk"},
                                  {kGetAttribute, 1, 96, "Net", true}};
    for (int load = 0; load < 2; ++load) {
        SCOPED_TRACE("load " + std::to_string(load + 1));
        const DteHandle tel = saveAndLoad(steps);
        ASSERT_NE(tel, 0u);
        EXPECT_EQ(boundIds(tel), (std::vector<DmiId>{5, 6, 5, 7}));
        EXPECT_EQ(status, kDteSuccess);
        EXPECT_EQ(unbound, 0);
        const DteTelCommand* net = recordsOfTel(tel)[3];
        EXPECT_EQ(net->keyList->componentId, 7u);
        EXPECT_EQ(net->keyList->database, internalDb);
        EXPECT_EQ(net->connectionId, DteConnectionId(connection));
    }
    const auto internal = recordsOf(internalDb);
    EXPECT_EQ(internal[0]->deleteBound, 1);
    EXPECT_EQ(internal[1]->deleteBound, 1);
    EXPECT_EQ(internal[2]->deleteBound, 0);
}

TEST_F(TelFileBinding, SecondDeleteOfTheOnlyComponentIsLeftUnbound)
{
    setDatabases({{5, "Disk", 2}}, {{5, "Disk", 2}});
    const DteHandle tel = saveAndLoad({{kDeleteComponent, 1, 99, "Disk"}, {kDeleteComponent, 1, 98, "Disk"}});
    ASSERT_NE(tel, 0u);
    EXPECT_EQ(boundIds(tel), (std::vector<DmiId>{5, 0}));
    EXPECT_EQ(status, dte_status::kTelComponentNotFound);
    EXPECT_EQ(unbound, 1);
}

// The Service Provider must list the internal component itself: same id, same name, same group
// count. A component of another name that only shares the group count binds nothing.
struct CacheCase {
    const char* name;
    Component cached;
    DmiId bound;
};

class TelFileBindingCache : public TelFileBinding, public ::testing::WithParamInterface<CacheCase> {};

TEST_P(TelFileBindingCache, BindsOnlyToTheComponentTheServiceProviderLists)
{
    setDatabases({{5, "Disk", 2}}, {GetParam().cached});
    const DteHandle tel = saveAndLoad({{kGetAttribute, 1, 99, "Disk"}});
    ASSERT_NE(tel, 0u);
    EXPECT_EQ(boundIds(tel), std::vector<DmiId>{GetParam().bound});
    EXPECT_EQ(unbound, GetParam().bound == 0 ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Table, TelFileBindingCache,
                         ::testing::Values(CacheCase{"SameIdNameAndGroups", {5, "Disk", 2}, 5},
                                           CacheCase{"OtherNameSameGroups", {5, "Tape", 2}, 0},
                                           CacheCase{"SameNameOtherId", {9, "Disk", 2}, 0},
                                           CacheCase{"SameNameOtherGroupCount", {5, "Disk", 3}, 0}),
                         [](const ::testing::TestParamInfo<CacheCase>& info) { return info.param.name; });

TEST_F(TelFileBinding, WhatCannotBeBoundAgainstIsLeftAsSaved)
{
    setDatabases({{5, "Disk", 2}}, {{5, "Disk", 2}});
    const DteHandle tel = saveAndLoad({{kGetAttribute, 2, 42, "Disk"},  // connection 2 is not open
                                       {kGetAttribute, 1, 0, "Disk"},   // names no component
                                       {kGetAttribute, 1, 43, nullptr}});  // no name to find it by
    ASSERT_NE(tel, 0u);
    EXPECT_EQ(boundIds(tel), (std::vector<DmiId>{42, 0, 0}));
    EXPECT_EQ(unbound, 1) << "only the record without a name";
    EXPECT_EQ(recordsOfTel(tel)[0]->connectionId, 0u);
}

TEST_F(TelFileBinding, EmptyInternalDatabaseUnbindsAndEmptyCacheKeeps)
{
    setDatabases({}, {{5, "Disk", 2}});
    DteHandle tel = saveAndLoad({{kGetAttribute, 1, 42, "Disk"}});
    EXPECT_EQ(boundIds(tel), std::vector<DmiId>{0});
    EXPECT_EQ(unbound, 1);
    EXPECT_EQ(status, dte_status::kTelComponentNotFound);

    setDatabases({{5, "Disk", 2}}, {});
    tel = saveAndLoad({{kGetAttribute, 1, 42, "Disk"}});
    EXPECT_EQ(boundIds(tel), std::vector<DmiId>{42});
    EXPECT_EQ(unbound, 0);
    EXPECT_EQ(status, kDteSuccess);
}

}  // namespace
