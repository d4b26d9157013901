// The query tests' hand-built internal database.
#include "query_fixture_engine.h"

#include "connections/connection.h"
#include "dmi/dmistruct.h"
#include "engine/dte_handle.h"
#include "database/database.h"
#include "pool/handle_table.h"

namespace enginetest {

namespace {

DmiString* text(const char* t)
{
    // The pointer starts as null so that DteSetDmiStringText makes a new string. Each call gives a
    // string of its own, which the caller stores in one record field or data union.
    DmiString* s = nullptr;
    DteSetDmiStringText(&s, t);
    return s;
}

// Sets a single fact word and leaves the others alone, so marks on the same record add up.
void mark(DteCommandFlags& flags, int word) { flags.words[word] = kDteFactHolds; }

template <typename Record, typename Visit>
void each(DteHandle list, Visit visit)
{
    // If the handle finds no list, visit is never called, so a group without attributes needs no
    // check by the caller. The cell data is cast unchecked: Record must be the type that was
    // appended to this list.
    if (auto l = DteLookupHandle(list)) {
        l->forEach([&](DteListCell& cell) { visit(*static_cast<Record*>(cell.data)); });
    }
}

}  // namespace

QueryDatabase::QueryDatabase()
{
    database_ = DteCreateDatabase();
    connection_ = DteConstructConnection(nullptr, nullptr, nullptr, 0);
    connection_->internalDatabase.store(database_);

    DteComponentRecord* alpha = addComponent(1, "Alpha", 1);
    alpha->description = text("The first component");
    mark(alpha->flags, 16);
    DteGroupRecord* id = addGroup(*alpha, 1, "ComponentID", "DMTF|ComponentID|001", {}, 1);
    DteAttributeRecord* maker = addAttribute(*id, 1, "Manufacturer", DMI_DATATYPE_DISPLAYSTRING, kDteAccessReadOnly);
    setText(*maker, 1, "Acme");

    DteComponentRecord* beta = addComponent(2, "Beta", 1);
    addGroup(*beta, 1, "ComponentID", "DMTF|ComponentID|001", {}, 1);
    DteGroupRecord* ports = addGroup(*beta, 2, "Ports", "Test|Ports|001", {1, 2}, 3);
    DteAttributeRecord* index = addAttribute(*ports, 1, "Index", DMI_DATATYPE_INTEGER, kDteAccessReadOnly);
    DteAttributeRecord* label = addAttribute(*ports, 2, "Label", DMI_DATATYPE_DISPLAYSTRING, kDteAccessReadWrite);
    DteAttributeRecord* frames = addAttribute(*ports, 3, "Frames", DMI_DATATYPE_COUNTER, kDteAccessReadWrite | 0x10);
    DteAttributeRecord* secret = addAttribute(*ports, 4, "Secret", DMI_DATATYPE_INTEGER, kDteAccessWriteOnly);
    // Id 5 is skipped, so the fifth attribute has id 6 and position and id part ways. No row
    // values are stored for it.
    addAttribute(*ports, 6, "Missing", DMI_DATATYPE_INTEGER, kDteAccessReadOnly | kDteAccessUnsupported);
    const char* labels[] = {"a", "b", "c"};
    for (std::uint32_t row = 1; row <= 3; ++row) {
        setNumber(*index, row, row);
        setText(*label, row, labels[row - 1]);
        // Frames holds 100, 200 and 300 for rows 1 to 3.
        setNumber(*frames, row, 100 * row);
    }
    // Only row 1 of this attribute gets a value, although the group has three rows.
    setNumber(*secret, 1, 9);
    // The group has a key and an attribute but a row count of 0, so its list of row values stays
    // empty.
    DteGroupRecord* empty = addGroup(*beta, 3, "Empty", "Test|Empty|001", {1}, 0);
    addAttribute(*empty, 1, "Index", DMI_DATATYPE_INTEGER, kDteAccessReadOnly);

    DteComponentRecord* gamma = addComponent(5, "Gamma", 0);
    addGroup(*gamma, 1, "ComponentID", "DMTF|ComponentID|001", {}, 1);

    // What a load sets above the attributes: counts, sequence words and the upward inheritance.
    each<DteComponentRecord>(database_, [](DteComponentRecord& c) {
        c.groupCount = DteHandleCount(c.groups);
        // Beta has three groups and gets the mark; Alpha and Gamma have one each and do not.
        if (c.groupCount > 1) {
            mark(c.flags, 23);
        }
        each<DteGroupRecord>(c.groups, [&](DteGroupRecord& g) {
            g.attributeCount = DteHandleCount(g.attributes);
            if (g.attributeCount > 1) {
                mark(g.flags, 24);
            }
            each<DteAttributeRecord>(g.attributes, [&](DteAttributeRecord& a) {
                // Words 0 and 1 go down from the group first, and then the attribute's facts go up
                // into the group. Ports has two keys, so both words are marked on all five of its
                // attributes; Empty has one key and passes on word 0 alone.
                a.flags.words[0] = g.flags.words[0];
                a.flags.words[1] = g.flags.words[1];
                DteInheritCommandFlags(g.flags, a.flags);
            });
            // This comes after the attribute loop, so the component also receives what the group
            // has just taken from its attributes.
            DteInheritCommandFlags(c.flags, g.flags);
        });
    });
}

QueryDatabase::~QueryDatabase()
{
    // The handle is cleared on the connection before the database it names is destroyed.
    connection_->internalDatabase.store(0);
    DteDestroyDatabaseLocked(database_);
    DteDestroyConnection(connection_);
}

DteRequestBlock QueryDatabase::block(DmiId component, DmiId group, DmiId attribute, std::uint32_t mode) const
{
    DteRequestBlock b;
    b.connection = connection_;
    b.componentId = component;
    b.groupId = group;
    b.attributeId = attribute;
    b.mode = mode;
    return b;
}

DteComponentRecord* QueryDatabase::component(DmiId id) const
{
    DteComponentRecord* found = nullptr;
    // forEach visits the whole list, so the search does not stop at a match, and with equal ids
    // the last one would win. An unknown id leaves null. The pointer leads into the database and
    // is good only while the record is there.
    each<DteComponentRecord>(database_, [&](DteComponentRecord& c) {
        if (c.id == id) {
            found = &c;
        }
    });
    return found;
}

DteGroupRecord* QueryDatabase::group(DmiId componentId, DmiId id) const
{
    DteGroupRecord* found = nullptr;
    // An unknown component gives null, the same answer as an unknown group.
    if (DteComponentRecord* c = component(componentId)) {
        each<DteGroupRecord>(c->groups, [&](DteGroupRecord& g) {
            if (g.id == id) {
                found = &g;
            }
        });
    }
    return found;
}

DteComponentRecord* QueryDatabase::addComponent(DmiId id, const char* name, std::uint16_t installed)
{
    auto* c = DteNewComponentRecord();
    c->id = id;
    c->installed = installed;
    c->name = text(name);
    // The id serves as list key as well as record field, and the two must stay equal.
    DteHandleAppend(database_, id, c);
    return c;
}

DteGroupRecord* QueryDatabase::addGroup(DteComponentRecord& c, DmiId id, const char* name, const char* className,
                                        std::vector<std::uint32_t> keys, std::uint32_t rows)
{
    auto* g = DteNewGroupRecord();
    g->id = id;
    g->name = text(name);
    g->className = text(className);
    g->rowCount = rows;
    g->keyCount = static_cast<std::uint32_t>(keys.size());
    // Without keys the count is 0 and keyIds stays as the new record had it. Otherwise the ids are
    // copied into an array belonging to the record, since the vector ends with this call.
    if (!keys.empty()) {
        g->keyIds = new std::uint32_t[keys.size()];
        for (std::size_t i = 0; i < keys.size(); ++i) {
            g->keyIds[i] = keys[i];
        }
        mark(g->flags, 0);
        // One key marks word 0 only; two or more mark words 0 and 1.
        if (keys.size() > 1) {
            mark(g->flags, 1);
        }
    }
    // Ports with 3 rows is marked; a group with one row or none is not.
    if (rows > 1) {
        mark(g->flags, 25);
    }
    // The list is made with the first group, so a component that never gets one keeps handle 0.
    if (c.groups == 0) {
        c.groups = DteCreateHandle(dte_handle_type::kGroupList);
    }
    DteHandleAppend(c.groups, id, g);
    return g;
}

DteAttributeRecord* QueryDatabase::addAttribute(DteGroupRecord& g, DmiId id, const char* name, std::uint32_t type,
                                                std::uint32_t access)
{
    auto* a = DteNewAttributeRecord();
    a->id = id;
    a->name = text(name);
    a->type = type;
    a->access = access;
    a->maxSize = type == DMI_DATATYPE_DISPLAYSTRING ? 65 : 4;
    const std::uint32_t kind = access & kDteAccessMask;
    // Only the bits within the mask decide the word. Whatever is neither read-only nor read-write
    // falls through to word 4, as the write-only Secret does.
    mark(a->flags, kind == kDteAccessReadOnly ? 2 : kind == kDteAccessReadWrite ? 3 : 4);
    // Text marks word 10, a counter word 8, and any other type word 5, which is where the Integer
    // attributes end up.
    mark(a->flags, type == DMI_DATATYPE_DISPLAYSTRING ? 10 : type == DMI_DATATYPE_COUNTER ? 8 : 5);
    if (g.attributes == 0) {
        g.attributes = DteCreateHandle(dte_handle_type::kAttributeList);
    }
    DteHandleAppend(g.attributes, id, a);
    return a;
}

void QueryDatabase::setNumber(DteAttributeRecord& a, std::uint32_t row, std::uint32_t value)
{
    DmiDataUnion* u = DteResetDataUnion(nullptr);
    u->type = a.type;
    // The number is written through the counter member for Integer attributes too; the type copied
    // from the attribute says how it is to be read.
    u->value.counter = value;
    DteHandleAppend(a.rowValues, row, u);
}

void QueryDatabase::setText(DteAttributeRecord& a, std::uint32_t row, const char* t)
{
    DmiDataUnion* u = DteResetDataUnion(nullptr);
    u->type = a.type;
    u->value.str = text(t);
    // The row number is the key, so rows are appended in ascending order, beginning with 1.
    DteHandleAppend(a.rowValues, row, u);
}

}  // namespace enginetest
