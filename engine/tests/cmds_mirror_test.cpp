// Database-changing commands through TEL runs against a real dmispd: the Service Provider's
// stored database changes (and keeps the change across a restart), and the successful ones are
// mirrored into the internal database; failed ones are not.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "cmds_fixture_engine.h"
#include "connections/connection.h"
#include "database/database.h"
#include "db_fixture_engine.h"
#include "dmi/dmilink.h"
#include "dmi/dmistruct.h"
#include "engine/dte_key_values.h"

namespace {

using namespace enginetest;

// The tests delete or add groups, components and rows through a TEL and then look at both sides.
// spLevel and the inherited Port readers ask the Service Provider over the session in handle,
// while dbHasGroup and dbHasComponent search the internal database under a read guard of their
// own. These two return a plain bool, so no record pointer outlives its guard. After a restart of
// the Service Provider, handle must be given a new session before the Port readers are used again.
class Mirroring : public CommandRun {
protected:
    bool dbHasGroup(DmiId group)
    {
        const DteHandle database = connection->internalDatabase.load();
        DteDbReadGuard guard(database);
        return DteDbGroup(database, componentId, group) != nullptr;
    }
    bool dbHasComponent()
    {
        const DteHandle database = connection->internalDatabase.load();
        DteDbReadGuard guard(database);
        return DteDbComponent(database, componentId) != nullptr;
    }
    DmiErrorStatus spLevel(DmiHandle session)
    {
        DmiDataUnion* value = nullptr;
        // Settings has no keys, so none are passed. The value is released unread, since callers
        // want the status alone.
        const DmiErrorStatus status = DmiGetAttribute(session, componentId, kSettingsGroup, 1, nullptr, &value);
        ReleaseDmiDataUnion(value, 0);
        return status;
    }
};

TEST_F(Mirroring, DeleteGroupLeavesBothDatabasesOnlyWhenItSucceeds)
{
    std::vector<std::string> lines;
    // The intended error 0x104 sends an unknown group id, so the Service Provider refuses and Port
    // must survive on both sides.
    ASSERT_TRUE(runAndCollect(telOf({record(0x4006, kPortGroup, 0, 0x104)}), lines));
    EXPECT_TRUE(spPortName(1).has_value());
    EXPECT_TRUE(dbHasGroup(kPortGroup)) << "a failed DmiDeleteGroup is not mirrored";

    // The same command without an intended error now succeeds. Settings is checked as well, to
    // show that only the named group went.
    ASSERT_TRUE(runAndCollect(telOf({record(0x4006, kPortGroup)}), lines));
    EXPECT_FALSE(spPortName(1).has_value());
    EXPECT_FALSE(dbHasGroup(kPortGroup));
    EXPECT_TRUE(dbHasGroup(kSettingsGroup));
}

TEST_F(Mirroring, DeleteComponentLeavesBothDatabasesAndTellsTheBrowsers)
{
    // Created before the run, so that it is in place when the updates are sent.
    BrowserUpdates updates;
    std::vector<std::string> lines;
    ASSERT_TRUE(runAndCollect(telOf({record(0x4004, 0)}), lines));
    EXPECT_EQ(spLevel(handle), static_cast<DmiErrorStatus>(DMIERR_COMPONENT_NOT_FOUND));
    EXPECT_FALSE(dbHasComponent());
    bool internalRemoved = false;
    bool spRemoved = false;
    // The flags only ever turn true, so the two updates may come in either order and among others.
    // Database 1 is the internal one and 0 the Service Provider's.
    for (const DteBrowserUpdate& u : updates.take()) {
        internalRemoved = internalRemoved || (u.database == 1 && u.componentId == componentId);
        spRemoved = spRemoved || (u.database == 0 && u.componentId == componentId);
    }
    EXPECT_TRUE(internalRemoved);
    EXPECT_TRUE(spRemoved);
}

// The new component is installed into the internal database from the same MIF once the run is
// idle, under the id the Service Provider gave it (the rescan after the command lists it).
TEST_F(Mirroring, AddComponentRescansThenInstallsUnderTheServiceProvidersId)
{
    const std::string extra = folder + "/extra.mif";
    // The unnamed stream is destroyed at the end of this statement, which writes out and closes
    // the file before the command reads it.
    std::ofstream(extra) << cmdsTestMif("Cmds Extra Board");
    DteTelCommand* add = record(0x4001, 0);
    add->files = DteAllocFileDataList(1);
    add->files->list[0].fileType = DMI_MIF_FILE_NAME;
    DteSetDmiStringText(&add->files->list[0].fileData, extra.c_str());
    std::vector<std::string> lines;
    ASSERT_TRUE(runAndCollect(telOf({add}), lines));
    DmiId given = 0;
    for (const std::string& line : lines) {
        unsigned hex = 0;
        // sscanf reports 1 as soon as the number is read, whatever follows it, so the bracket is
        // looked for separately. "  compId:  0x2 (2)" yields 2. The last matching line wins, and 0
        // remains if there is none.
        if (std::sscanf(line.c_str(), "  compId:  0x%X", &hex) == 1 && line.find("(") != std::string::npos) {
            given = hex;
        }
    }
    ASSERT_NE(given, 0u) << "the Service Provider's new id is logged";
    EXPECT_NE(given, componentId);
    const DteHandle database = connection->internalDatabase.load();
    // Held until the end of the test because installed points into the database.
    DteDbReadGuard guard(database);
    const DteComponentRecord* installed = DteDbComponent(database, given);
    ASSERT_NE(installed, nullptr) << "installed under the Service Provider's id";
    EXPECT_TRUE(DteDmiStringEqualsText("Cmds Extra Board", installed->name, 1));
    EXPECT_EQ(installed->installed, 1);
    EXPECT_EQ(installed->groupCount, 3u);
    EXPECT_NE(DteDbComponent(database, componentId), nullptr) << "the first component stays";
}

TEST_F(Mirroring, ChangesStayInTheServiceProvidersStoreAcrossARestart)
{
    DteTelCommand* set = record(0x3002, kPortGroup, 2);
    keyedTo(set, 2);
    set->values = oneString(2, "kept");
    DteTelCommand* add = record(0x3005, kPortGroup);
    add->values = DteAllocAttributeValues(2);
    add->values->list[0].id = 1;
    add->values->list[0].data.type = DMI_DATATYPE_INTEGER;
    add->values->list[0].data.value.integer = 9;
    add->values->list[1].id = 2;
    add->values->list[1].data.type = DMI_DATATYPE_DISPLAYSTRING;
    DteSetDmiStringText(&add->values->list[1].data.value.str, "nine");
    add->keyList = new DteKeyValueList(componentId, kPortGroup, 0);
    add->keyList->AdoptValues(oneNumber(1, DMI_DATATYPE_INTEGER, 9));
    std::vector<std::string> lines;
    // Both steps run in one TEL: Index 3 is renamed and Index 9 is added, which makes four rows.
    ASSERT_TRUE(runAndCollect(telOf({set, add}), lines));
    EXPECT_EQ(spPortRows(), 4u);

    ASSERT_TRUE(sp->restart()) << sp->error();
    DmiHandle session = 0;
    ASSERT_EQ(DmiRegister(&session), 0u);
    // The session from before the restart belongs to the old process, and the Port readers would
    // still use it without this line.
    handle = session;  // the readers below use this session
    EXPECT_EQ(spPortName(3), "kept");
    EXPECT_EQ(spPortName(9), "nine");
    EXPECT_EQ(spPortRows(), 4u);
    // Comes last because the readers above need the session open.
    DmiUnregister(session);
}

}  // namespace
