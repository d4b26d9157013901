// The "Cmds Test Board" component and its MIF, the engine started against an in-process SP that
// holds it, TEL steps of the attribute, row and database commands, and reads of the SP's values.
#include "cmds_fixture_engine.h"

#include <cstdlib>
#include <cstring>
#include <fstream>

#include "connections/connection.h"
#include "database/database.h"
#include "dmi/dmilink.h"
#include "dmi/dmistruct.h"
#include "engine/dte_connection.h"
#include "engine/dte_handle.h"
#include "engine/dte_install.h"
#include "pool/handle_table.h"

namespace enginetest {

std::string cmdsTestMif(const std::string& name)
{
    return "Start Component\n"
           "  Name = \"" + name + "\"\n"
           "  Start Group\n"
           "    Name = \"ComponentID\"\n"
           "    Class = \"DMTF|ComponentID|001\"\n"
           "    ID = 1\n"
           "    Start Attribute\n"
           "      Name = \"Manufacturer\"\n"
           "      ID = 1\n"
           "      Access = Read-Only\n"
           "      Type = String(32)\n"
           "      Value = \"Cmds Ltd\"\n"
           "    End Attribute\n"
           "  End Group\n"
           "  Start Group\n"
           "    Name = \"Settings\"\n"
           "    Class = \"CMDS|Settings|001\"\n"
           "    ID = 2\n"
           "    Start Attribute\n      Name = \"Level\"\n      ID = 1\n      Access = Read-Write\n"
           "      Type = Integer\n      Value = 7\n    End Attribute\n"
           "    Start Attribute\n      Name = \"Model\"\n      ID = 2\n      Access = Read-Only\n"
           "      Type = String(16)\n      Value = \"m1\"\n    End Attribute\n"
           "    Start Attribute\n      Name = \"Secret\"\n      ID = 3\n      Access = Write-Only\n"
           "      Type = Integer\n    End Attribute\n"
           "    Start Attribute\n      Name = \"Label\"\n      ID = 4\n      Access = Read-Write\n"
           "      Type = String(8)\n      Value = \"lab\"\n    End Attribute\n"
           "    Start Attribute\n      Name = \"Spare\"\n      ID = 5\n      Access = Read-Only\n"
           "      Type = Integer\n      Value = Unsupported\n    End Attribute\n"
           "  End Group\n"
           "  Start Group\n"
           "    Name = \"Port\"\n"
           "    Class = \"CMDS|Port|001\"\n"
           "    Key = 1\n"
           "    Start Attribute\n      Name = \"Index\"\n      ID = 1\n      Access = Read-Only\n"
           "      Type = Integer\n      Value = 0\n    End Attribute\n"
           "    Start Attribute\n      Name = \"Name\"\n      ID = 2\n      Access = Read-Write\n"
           "      Type = String(16)\n      Value = \"\"\n    End Attribute\n"
           "    Start Attribute\n      Name = \"Speed\"\n      ID = 3\n      Access = Read-Write\n"
           "      Type = Counter\n      Value = 0\n    End Attribute\n"
           "  End Group\n"
           "  Start Table\n"
           "    Name = \"Ports\"\n"
           "    Class = \"CMDS|Port|001\"\n"
           "    ID = 3\n"
           "    {1, \"alpha\", 10}\n"
           "    {2, \"beta\", 20}\n"
           "    {3, \"gamma\", 30}\n"
           "  End Table\n"
           "End Component\n";
}

namespace {

DmiString* text(const std::string& s) { return DteDbStringOf(s.data(), s.size()); }

struct AttributeSpec {
    DmiId id;
    std::uint32_t type;
    std::uint32_t access;
    std::uint32_t maxSize;
    std::vector<DmiDataUnion> rows;  // type 0: no value in that row
};

DmiDataUnion number(std::uint32_t type, std::int64_t v)
{
    DmiDataUnion u{};
    u.type = type;
    u.value.integer64 = v;
    return u;
}

DmiDataUnion string(const char* s)
{
    DmiDataUnion u{};
    u.type = DMI_DATATYPE_DISPLAYSTRING;
    u.value.str = text(s);
    return u;
}

DteGroupRecord* makeGroup(DmiId id, const char* name, const char* className, std::uint32_t rows,
                          std::vector<DmiId> keys, std::vector<AttributeSpec> attributes)
{
    DteGroupRecord* g = DteNewGroupRecord();
    g->id = id;
    g->name = text(name);
    g->className = text(className);
    g->rowCount = rows;
    g->attributeCount = static_cast<std::uint32_t>(attributes.size());
    g->keyCount = static_cast<std::uint32_t>(keys.size());
    if (!keys.empty()) {
        g->keyIds = new std::uint32_t[keys.size()];
        std::copy(keys.begin(), keys.end(), g->keyIds);
    }
    g->attributes = DteCreateHandle(dte_handle_type::kAttributeList);
    for (AttributeSpec& spec : attributes) {
        DteAttributeRecord* a = DteNewAttributeRecord();
        a->id = spec.id;
        a->name = text("Attribute " + std::to_string(spec.id));
        a->type = spec.type;
        a->access = spec.access;
        a->maxSize = spec.maxSize;
        for (std::size_t r = 0; r < spec.rows.size(); ++r) {
            if (spec.rows[r].type != 0) {
                DteDbSetRowValue(a, static_cast<std::uint32_t>(r + 1), spec.rows[r]);
                DteFreeDataUnion(&spec.rows[r], 0);
            }
        }
        DteHandleAppend(g->attributes, a->id, a);
    }
    return g;
}

// The test component as an install from its MIF would leave it in the internal database.
DteComponentRecord* makeComponent(DmiId id)
{
    constexpr std::uint32_t kInt = DMI_DATATYPE_INTEGER;
    constexpr std::uint32_t kStr = DMI_DATATYPE_DISPLAYSTRING;
    DteComponentRecord* c = DteNewComponentRecord();
    c->id = id;
    c->installed = 1;
    c->name = text("Cmds Test Board");
    c->groupCount = 3;
    c->groups = DteCreateHandle(dte_handle_type::kGroupList);
    DteHandleAppend(c->groups, 1,
                    makeGroup(1, "ComponentID", "DMTF|ComponentID|001", 1, {},
                              {{1, kStr, kDteAccessReadOnly, 33, {string("Cmds Ltd")}}}));
    DteHandleAppend(c->groups, kSettingsGroup,
                    makeGroup(kSettingsGroup, "Settings", "CMDS|Settings|001", 1, {},
                              {{1, kInt, kDteAccessReadWrite, 0, {number(kInt, 7)}},
                               {2, kStr, kDteAccessReadOnly, 17, {string("m1")}},
                               {3, kInt, kDteAccessWriteOnly, 0, {}},
                               {4, kStr, kDteAccessReadWrite, 9, {string("lab")}},
                               {5, kInt, kDteAccessReadOnly | kDteAccessUnsupported, 0, {}}}));
    DteHandleAppend(c->groups, kPortGroup,
                    makeGroup(kPortGroup, "Port", "CMDS|Port|001", 3, {1},
                              {{1, kInt, kDteAccessReadOnly, 0, {number(kInt, 1), number(kInt, 2), number(kInt, 3)}},
                               {2, kStr, kDteAccessReadWrite, 17, {string("alpha"), string("beta"), string("gamma")}},
                               {3, DMI_DATATYPE_COUNTER, kDteAccessReadWrite, 0,
                                {number(DMI_DATATYPE_COUNTER, 10), number(DMI_DATATYPE_COUNTER, 20),
                                 number(DMI_DATATYPE_COUNTER, 30)}}}));
    return c;
}

DmiAttributeValues* portKey(std::int32_t index)
{
    DmiAttributeValues* keys = DteAllocAttributeValues(1);
    keys->list[0].id = 1;
    keys->list[0].data.type = DMI_DATATYPE_INTEGER;
    keys->list[0].data.value.integer = index;
    return keys;
}

}  // namespace

std::string textOf(const DmiString* s)
{
    if (s == nullptr || s->body == nullptr) {
        return "<none>";
    }
    std::string t(s->body, s->size);
    if (!t.empty() && t.back() == '\0') {
        t.pop_back();
    }
    return t;
}

DmiAttributeValues* oneString(DmiId id, const char* value)
{
    DmiAttributeValues* v = DteAllocAttributeValues(1);
    v->list[0].id = id;
    v->list[0].data.type = DMI_DATATYPE_DISPLAYSTRING;
    DteSetDmiStringText(&v->list[0].data.value.str, value);
    return v;
}

DmiAttributeValues* oneNumber(DmiId id, std::uint32_t type, std::int64_t value)
{
    DmiAttributeValues* v = DteAllocAttributeValues(1);
    v->list[0].id = id;
    v->list[0].data.type = type;
    v->list[0].data.value.integer64 = value;
    return v;
}

void CommandRun::SetUp()
{
    EngineRun::SetUp();
    if (HasFatalFailure()) {
        return;
    }
    mifPath = folder + "/cmds.mif";
    std::ofstream(mifPath) << cmdsTestMif();
    DmiErrorStatus status = 0;
    componentId = DteSpInstallComponent(mifPath.c_str(), connection, &status, 0);
    ASSERT_NE(componentId, 0u) << std::hex << status;
    const DteHandle database = DteCreateDatabase();
    {
        DteDbWriteGuard guard(database);
        DteHandleAppend(database, componentId, makeComponent(componentId));
    }
    DteDeleteConnectionDatabase(connection->internalDatabase.exchange(database));
    handle = DteGetConnectionHandle(connection);
}

DteTelCommand* CommandRun::record(DteCommandCode command, DmiId group, DmiId attribute, std::uint32_t intended)
{
    DteTelCommand* r = DteInitTelCommands(nullptr, 1);
    r->repeat = 1;
    r->connectionNumber = 1;
    r->command = command;
    r->componentId = componentId;
    r->dbComponentId = componentId;
    r->groupId = group;
    r->attributeId = attribute;
    r->userIntendedError = intended;
    r->flags = intended != 0 ? kDteFlagIntendedError : 0;
    r->row = 0;
    return r;
}

void CommandRun::keyedTo(DteTelCommand* r, std::uint32_t index)
{
    r->flags |= kDteFlagKeysFromRow;
    r->row = index;
    r->keyCount = 1;
}

DteHandle CommandRun::telOf(const std::vector<DteTelCommand*>& steps)
{
    const DteHandle tel = DteCreateTel();
    for (DteTelCommand* records : steps) {
        DteHandleAppend(tel, DteHandleNextKey(tel), DteNewTelStep(records));
    }
    tels.push_back(tel);
    return tel;
}

bool CommandRun::runAndCollect(DteHandle tel, std::vector<std::string>& lines)
{
    sink.takeLines();
    const bool done = run(tel, 1, 1);
    lines = sink.takeLines();
    return done;
}

namespace {

// The Service Provider's value of the Port attribute in the row of the Index, read into `read`.
template <typename Read>
bool readPort(DmiHandle handle, DmiId componentId, DmiId attribute, std::int32_t index, Read read)
{
    DmiAttributeValues* keys = portKey(index);
    DmiDataUnion* value = nullptr;
    const DmiErrorStatus status = DmiGetAttribute(handle, componentId, kPortGroup, attribute, keys, &value);
    DteFreeAttributeValues(keys, 1);
    const bool found = status == 0 && value != nullptr;
    if (found) {
        read(*value);
    }
    ReleaseDmiDataUnion(value, 0);
    return found;
}

}  // namespace

std::optional<std::string> CommandRun::spPortName(std::int32_t index)
{
    std::string name;
    if (!readPort(handle, componentId, 2, index, [&](const DmiDataUnion& v) { name = textOf(v.value.str); })) {
        return std::nullopt;
    }
    return name;
}

std::optional<std::uint32_t> CommandRun::spPortSpeed(std::int32_t index)
{
    std::uint32_t speed = 0;
    if (!readPort(handle, componentId, 3, index, [&](const DmiDataUnion& v) { speed = v.value.counter; })) {
        return std::nullopt;
    }
    return speed;
}

std::uint32_t CommandRun::spPortRows()
{
    std::uint32_t rows = 0;
    for (std::int32_t index = 1; index <= 16; ++index) {
        rows += spPortName(index).has_value() ? 1 : 0;
    }
    return rows;
}

std::optional<std::string> CommandRun::dbString(DmiId group, DmiId attribute, std::uint32_t row)
{
    const DteHandle database = connection->internalDatabase.load();
    DteDbReadGuard guard(database);
    const DmiDataUnion* v = DteDbRowValue(DteDbAttribute(DteDbGroup(database, componentId, group), attribute), row);
    if (v == nullptr) {
        return std::nullopt;
    }
    return textOf(v->value.str);
}

std::optional<std::int64_t> CommandRun::dbNumber(DmiId group, DmiId attribute, std::uint32_t row)
{
    const DteHandle database = connection->internalDatabase.load();
    DteDbReadGuard guard(database);
    const DmiDataUnion* v = DteDbRowValue(DteDbAttribute(DteDbGroup(database, componentId, group), attribute), row);
    if (v == nullptr) {
        return std::nullopt;
    }
    return v->type == DMI_DATATYPE_COUNTER ? static_cast<std::int64_t>(v->value.counter) : v->value.integer;
}

std::uint32_t CommandRun::dbRowCount(DmiId group)
{
    const DteHandle database = connection->internalDatabase.load();
    DteDbReadGuard guard(database);
    const DteGroupRecord* g = DteDbGroup(database, componentId, group);
    return g != nullptr ? g->rowCount : 0;
}

}  // namespace enginetest
