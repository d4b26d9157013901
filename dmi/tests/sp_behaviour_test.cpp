// The Service Provider's behaviour beyond single statuses: sessions, configuration, paging,
// rows, persistence, remote sessions, many threads, bad frames, the fault switch and lost links.
#include "sp_fixture.h"

#include "dmi/dmistruct.h"
#include "dmi/wire.h"

#include <atomic>
#include <cstring>
#include <functional>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace dmitest;

namespace {

// A null list gives an empty vector, so a call that returned nothing can be compared like one that
// found no components.
std::vector<DmiId> componentIds(DmiComponentList* l) {
    std::vector<DmiId> ids;
    for (std::uint32_t i = 0; l != nullptr && i < l->count; ++i) ids.push_back(l->list[i].id);
    return ids;
}

// Holds copies, so it stays valid after tableRow has released the reply. The defaults remain when
// no row came back.
struct RowSeen {
    DmiErrorStatus status = 0;
    std::int32_t key = 0;
    std::string name;
};

// Fetches one row through DmiGetMultiple with a request list of one entry. For DMI_FIRST the keys
// may be null, while DMI_NEXT and DMI_UNIQUE start from the row they name. The keys are lent by
// the caller and are detached before the request is released, since releasing them here would free
// them twice.
RowSeen tableRow(DmiHandle h, std::uint32_t mode, DmiAttributeValues* keys) {
    DmiMultiRowRequest* r = NewDmiMultiRowRequest(1, 0, nullptr);
    r->list[0] = DmiRowRequest{kTestComp, kTable, mode, keys, nullptr};
    DmiMultiRowData* out = nullptr;
    RowSeen seen;
    seen.status = DmiGetMultiple(h, r, &out);
    if (seen.status == 0 && out != nullptr && out->count == 1) {
        const DmiRowData& row = out->list[0];
        // The reply carries the key of the row that was found, which for DMI_NEXT differs from the
        // one sent. Tests use it to see where the step landed.
        if (row.keyList != nullptr && row.keyList->count == 1) seen.key = row.keyList->list[0].data.value.integer;
        for (std::uint32_t i = 0; row.values != nullptr && i < row.values->count; ++i)
            if (row.values->list[i].id == 2) seen.name = textOf(row.values->list[i].data.value.str);
    }
    r->list[0].keyList = nullptr;  // the caller's
    ReleaseDmiMultiRowRequest(r, 0);
    ReleaseDmiMultiRowData(out, 0);
    return seen;
}

using SpBehaviour = SpTest;

TEST_F(SpBehaviour, HandlesAreFreshAndEndWithUnregister) {
    std::vector<DmiHandle> handles;
    for (int i = 0; i < 5; ++i) handles.push_back(openSession());
    for (std::size_t i = 0; i < handles.size(); ++i) {
        EXPECT_NE(handles[i], 0u);
        EXPECT_NE(handles[i], 0xbad0beefu);
        // Compares a handle with the ones opened before it, so the five sessions are checked in
        // ten pairs.
        for (std::size_t j = 0; j < i; ++j) EXPECT_NE(handles[i], handles[j]);
    }
    EXPECT_EQ(DmiUnregister(handles[0]), 0u);
    EXPECT_EQ(DmiGetConfig(handles[0], nullptr), 0x203u);
    // Ending a session twice gives the same 0x203 as using it after its end. The other four must
    // still unregister with 0, so ending one session leaves its neighbours alone.
    EXPECT_EQ(DmiUnregister(handles[0]), 0x203u);
    for (std::size_t i = 1; i < handles.size(); ++i) EXPECT_EQ(DmiUnregister(handles[i]), 0u);
}

TEST_F(SpBehaviour, ASessionHandleBelongsToTheClientThatRegisteredIt) {
    // Sends one request frame and reads one reply on a raw socket. Going below the client library
    // lets the test put one connection's handle into another connection's request.
    auto request = [](int fd, dmi::wire::Command c, std::uint32_t handle, std::vector<std::uint8_t>& reply) {
        dmi::wire::Writer w(dmi::wire::FrameKind::Request, 7);
        w.u32(static_cast<std::uint32_t>(c));
        w.u32(handle);
        std::uint32_t kind = 0;
        return rawSend(fd, w.finish()) && rawReadFrame(fd, kind, reply);
    };
    const int a = rawConnect(socket_, true);
    const int b = rawConnect(socket_, true);
    std::vector<std::uint8_t> reply;
    ASSERT_TRUE(request(a, dmi::wire::Command::Register, 0, reply));
    // A Register reply starts with the status, followed by the new handle, so the two reads must
    // stay in this order.
    dmi::wire::Reader r(reply.data(), reply.size());
    ASSERT_EQ(r.u32(), 0u);
    const std::uint32_t spHandle = r.u32();
    // The handle is valid, but it was registered on connection a. Coming from b it gets 0x203, the
    // same answer as a handle that has ended.
    ASSERT_TRUE(request(b, dmi::wire::Command::GetConfig, spHandle, reply));
    dmi::wire::Reader rb(reply.data(), reply.size());
    EXPECT_EQ(rb.u32(), 0x203u);
    // The same request from a succeeds afterwards, so the refusal given to b did not harm the
    // session.
    ASSERT_TRUE(request(a, dmi::wire::Command::GetConfig, spHandle, reply));
    dmi::wire::Reader ra(reply.data(), reply.size());
    EXPECT_EQ(ra.u32(), 0u);
    EXPECT_EQ(ra.text(), "en|US|iso8859-1");
    ::close(a);
    ::close(b);
}

TEST_F(SpBehaviour, TheSpNeverReusesASessionHandleAcrossRestarts) {
    // Registers on a raw connection and closes it again, returning the handle as the Service
    // Provider sent it. The handle is the second word of the reply, after the status.
    auto spRegister = [this] {
        const int fd = rawConnect(socket_, true);
        dmi::wire::Writer w(dmi::wire::FrameKind::Request, 1);
        w.u32(0x1001);
        w.u32(0);
        std::uint32_t kind = 0;
        std::vector<std::uint8_t> reply;
        EXPECT_TRUE(rawSend(fd, w.finish()) && rawReadFrame(fd, kind, reply));
        ::close(fd);
        dmi::wire::Reader r(reply.data(), reply.size());
        EXPECT_EQ(r.u32(), 0u);
        return r.u32();
    };
    const std::uint32_t first = spRegister();
    // The fixture's session is ended before the stop, and h_ is cleared because that handle no
    // longer names anything.
    DmiUnregister(h_);
    h_ = 0;
    stopSp();
    startSp();
    const std::uint32_t second = spRegister();
    // Greater is asked for, not just different: handles must go on rising over the restart, so one
    // given out before the stop does not come back for another client.
    EXPECT_GT(second, first);
}

TEST_F(SpBehaviour, VersionAndSessionLanguage) {
    DmiString *spec = nullptr, *desc = nullptr;
    DmiFileTypeList* types = nullptr;
    ASSERT_EQ(DmiGetVersion(h_, &spec, &desc, &types), 0u);
    ASSERT_NE(types, nullptr);
    ASSERT_EQ(types->count, 2u);
    EXPECT_EQ(types->list[0], 2u);
    EXPECT_EQ(types->list[1], 3u);
    EXPECT_NE(textOf(spec), "<null>");
    ReleaseDmiString(spec, 0);
    ReleaseDmiString(desc, 0);
    ReleaseDmiFileTypeList(types, 0);

    DmiString* lang = nullptr;
    ASSERT_EQ(DmiGetConfig(h_, &lang), 0u);
    EXPECT_EQ(textOf(lang), "en|US|iso8859-1");
    // The text has 15 characters, so with its NUL the size is 16.
    EXPECT_EQ(lang->size, 16u);  // the NUL counts
    ReleaseDmiString(lang, 0);

    DmiString* fr = NewDmiStringFromText("fr|FR|iso8859-1", 0, nullptr);
    ASSERT_EQ(DmiSetConfig(h_, fr), 0u);
    ReleaseDmiString(fr, 0);
    // The call writes a new pointer into lang, so the earlier string had to be released before
    // this reuse.
    ASSERT_EQ(DmiGetConfig(h_, &lang), 0u);
    EXPECT_EQ(textOf(lang), "fr|FR|iso8859-1");
    ReleaseDmiString(lang, 0);
    // Another session keeps its own language.
    const DmiHandle other = openSession();
    ASSERT_EQ(DmiGetConfig(other, &lang), 0u);
    EXPECT_EQ(textOf(lang), "en|US|iso8859-1");
    ReleaseDmiString(lang, 0);
    DmiUnregister(other);
}

TEST_F(SpBehaviour, ComponentListsPageWithMoreData) {
    // Puts components straight into the running server's database, without MIF files. With 1 and 2
    // already present, ids 3 to 7 make seven components, enough for two full pages of three and a
    // last page of one.
    sp_->service().withDatabase([](dmispd::Database& db) {
        for (DmiId id = 3; id <= 7; ++id) {
            dmispd::Component c;
            c.id = id;
            c.name = "Extra " + std::to_string(id);
            c.languages = {"en|US|iso8859-1"};
            db.insert(c);
        }
        return true;
    });
    DmiComponentList* l = nullptr;
    // Status 1 means that more entries follow. The odd component id shows that DMI_FIRST ignores
    // this argument and starts from the beginning.
    ASSERT_EQ(DmiListComponents(h_, DMI_FIRST, 3, 0, 0, 0xbad0beef, &l), 1u);
    EXPECT_EQ(componentIds(l), (std::vector<DmiId>{1, 2, 3}));
    EXPECT_EQ(l->list[1].pragma, nullptr);  // not asked for
    ReleaseDmiComponentList(l, 0);
    // A client continues by passing the last id it has seen: after 3 come 4, 5 and 6, and after 6
    // comes 7. That final page returns 0 instead of 1, which ends the loop.
    ASSERT_EQ(DmiListComponents(h_, DMI_NEXT, 3, 1, 1, 3, &l), 1u);
    EXPECT_EQ(componentIds(l), (std::vector<DmiId>{4, 5, 6}));
    ReleaseDmiComponentList(l, 0);
    ASSERT_EQ(DmiListComponents(h_, DMI_NEXT, 3, 1, 1, 6, &l), 0u);
    EXPECT_EQ(componentIds(l), (std::vector<DmiId>{7}));
    ReleaseDmiComponentList(l, 0);
    ASSERT_EQ(DmiListComponents(h_, DMI_UNIQUE, 0, 1, 1, 2, &l), 0u);
    ASSERT_EQ(componentIds(l), (std::vector<DmiId>{2}));
    EXPECT_EQ(textOf(l->list[0].name), "Test Component");
    EXPECT_EQ(textOf(l->list[0].pragma), "SNMP:1.3.6.1.4.1.99");
    EXPECT_EQ(textOf(l->list[0].description), "A component for the tests");
    ReleaseDmiComponentList(l, 0);
    // A maximum of 0 sets no limit, so the seven components come in one list with status 0.
    ASSERT_EQ(DmiListComponents(h_, DMI_FIRST, 0, 0, 0, 0, &l), 0u);
    EXPECT_EQ(l->count, 7u);
    ReleaseDmiComponentList(l, 0);
}

TEST_F(SpBehaviour, ComponentsByClassMatchVersionlessClassesAndRows) {
    // Takes over the keys and frees them, so a caller can pass a fresh intKey directly. It checks
    // the status itself, hands the ids back through the parameter and returns whether the first
    // entry is marked as an exact match.
    auto byClass = [&](const char* cls, DmiAttributeValues* keys, std::vector<DmiId>& ids) {
        DmiString* c = NewDmiStringFromText(cls, 0, nullptr);
        DmiComponentList* l = nullptr;
        const DmiErrorStatus s = DmiListComponentsByClass(h_, DMI_FIRST, 0, 0, 0, 0, c, keys, &l);
        ids = componentIds(l);
        const bool exact = l != nullptr && l->count > 0 && l->list[0].exactMatch != 0;
        ReleaseDmiString(c, 0);
        ReleaseDmiComponentList(l, 0);
        DteFreeAttributeValues(keys, 1);
        EXPECT_EQ(s, 0u);
        return exact;
    };
    std::vector<DmiId> ids;
    EXPECT_TRUE(byClass("DMTF|ComponentID|001", nullptr, ids));
    EXPECT_EQ(ids, (std::vector<DmiId>{1, 2}));
    // With the version left empty the class still finds component 2, but the entry is not marked
    // as exact.
    EXPECT_FALSE(byClass("TEST|Table|", nullptr, ids));
    EXPECT_EQ(ids, (std::vector<DmiId>{2}));
    byClass("TEST|Table|001", intKey(2), ids);
    EXPECT_EQ(ids, (std::vector<DmiId>{2}));
    // The class exists but has no row with key 9, so the component is left out. The status is
    // still 0, as it is for the unknown class below.
    byClass("TEST|Table|001", intKey(9), ids);
    EXPECT_TRUE(ids.empty());
    byClass("NOBODY|Nothing|001", nullptr, ids);
    EXPECT_TRUE(ids.empty());
}

TEST_F(SpBehaviour, GroupAndAttributeListsDescribeTheModel) {
    DmiGroupList* g = nullptr;
    // One group is asked for after kSettings. The table comes back, and status 1 tells that kPairs
    // still follows.
    ASSERT_EQ(DmiListGroups(h_, DMI_NEXT, 1, 1, 1, kTestComp, kSettings, &g), 1u);
    ASSERT_EQ(g->count, 1u);
    EXPECT_EQ(g->list[0].id, kTable);
    EXPECT_EQ(textOf(g->list[0].className), "TEST|Table|001");
    ASSERT_NE(g->list[0].keyList, nullptr);
    EXPECT_EQ(g->list[0].keyList->count, 1u);
    ReleaseDmiGroupList(g, 0);
    ASSERT_EQ(DmiListGroups(h_, DMI_UNIQUE, 0, 0, 0, kTestComp, kSettings, &g), 0u);
    EXPECT_EQ(g->list[0].keyList, nullptr);  // keyless
    ReleaseDmiGroupList(g, 0);

    DmiAttributeList* a = nullptr;
    ASSERT_EQ(DmiListAttributes(h_, DMI_FIRST, 0, 0, 0, kTestComp, kSettings, 0, &a), 0u);
    ASSERT_EQ(a->count, 8u);
    EXPECT_EQ(a->list[3].access, 3u);
    EXPECT_EQ(a->list[4].access, 4u);
    EXPECT_EQ(a->list[2].type, 8u);
    EXPECT_EQ(a->list[2].maxSize, 16u);
    ReleaseDmiAttributeList(a, 0);

    DmiClassNameList* c = nullptr;
    // The fourth name is that of kPairs, which shows that class names come in the order of the
    // groups.
    ASSERT_EQ(DmiListClassNames(h_, 0, kTestComp, &c), 0u);
    ASSERT_EQ(c->count, 4u);
    EXPECT_EQ(textOf(c->list[3].className), "TEST|Pairs|001");
    ReleaseDmiClassNameList(c, 0);

    DmiStringList* langs = nullptr;
    // With a maximum of one, status 1 shows that the component has a further language that did not
    // fit.
    ASSERT_EQ(DmiListLanguages(h_, 1, kTestComp, &langs), 1u);
    ASSERT_EQ(langs->count, 1u);
    ReleaseDmiStringList(langs, 0);
}

TEST_F(SpBehaviour, ValuesOfEveryTypeComeBackWhole) {
    DmiDataUnion* v = nullptr;
    ASSERT_EQ(DmiGetAttribute(h_, kTestComp, kSettings, 2, nullptr, &v), 0u);
    EXPECT_EQ(v->type, 5u);
    EXPECT_EQ(v->value.integer, -5);
    ReleaseDmiDataUnion(v, 0);
    ASSERT_EQ(DmiGetAttribute(h_, kTestComp, kSettings, 6, nullptr, &v), 0u);
    ASSERT_NE(v->value.date, nullptr);
    // The date itself is 25 characters. Comparing 26 bytes takes in the "x" after it, so a copy
    // that stops at the end of the date would be noticed.
    EXPECT_EQ(std::memcmp(v->value.date->bytes, "19990101120000.000000+060x", 26), 0);
    ReleaseDmiDataUnion(v, 0);
    ASSERT_EQ(DmiGetAttribute(h_, kTestComp, kSettings, 7, nullptr, &v), 0u);
    // Both 32-bit halves are set, 1 in the high one and 2 in the low one, so a cut value or
    // swapped halves would give another number.
    EXPECT_EQ(v->value.counter64, 0x100000002ull);
    ReleaseDmiDataUnion(v, 0);
    ASSERT_EQ(DmiGetAttribute(h_, kTestComp, kSettings, 8, nullptr, &v), 0u);
    ASSERT_EQ(v->value.octetstring->size, 3u);
    // The zero in the middle checks that the bytes travel by their size: handling them as C text
    // would stop after the first one.
    EXPECT_EQ(std::memcmp(v->value.octetstring->body, "\x01\x00\x02", 3), 0);
    ReleaseDmiDataUnion(v, 0);

    // A date set with different trailing bytes is stored with all 28 of them.
    DmiDate d{};
    // The literal has 25 characters of date and three more, 28 in total. The copy fills the whole
    // array and leaves out the literal's NUL.
    std::memcpy(d.bytes, "20240229235959.999999-120abc", 28);
    DmiDataUnion u{};
    u.type = DMI_DATATYPE_DATE;
    u.value.date = &d;
    ASSERT_EQ(DmiSetAttribute(h_, kTestComp, kSettings, 6, nullptr, DMI_SET, &u), 0u);
    ASSERT_EQ(DmiGetAttribute(h_, kTestComp, kSettings, 6, nullptr, &v), 0u);
    EXPECT_EQ(std::memcmp(v->value.date->bytes, d.bytes, 28), 0);
    ReleaseDmiDataUnion(v, 0);

    // An empty string is not a null one.
    DmiString empty{0, nullptr};
    char none = 0;
    // The body needs a real address even though no byte is read from it. Size 0 with a body is an
    // empty value, while a null body or a null string pointer means something else.
    empty.body = &none;
    u.type = DMI_DATATYPE_OCTETSTRING;
    u.value.octetstring = &empty;
    ASSERT_EQ(DmiSetAttribute(h_, kTestComp, kSettings, 8, nullptr, DMI_SET, &u), 0u);
    ASSERT_EQ(DmiGetAttribute(h_, kTestComp, kSettings, 8, nullptr, &v), 0u);
    ASSERT_NE(v->value.octetstring, nullptr);
    EXPECT_EQ(v->value.octetstring->size, 0u);
    EXPECT_NE(v->value.octetstring->body, nullptr);
    ReleaseDmiDataUnion(v, 0);
    u.value.octetstring = nullptr;
    // A null string pointer is refused with 0x106, in contrast to the empty value stored just
    // before.
    EXPECT_EQ(DmiSetAttribute(h_, kTestComp, kSettings, 8, nullptr, DMI_SET, &u), 0x106u);
}

TEST_F(SpBehaviour, RowsStepFirstNextAndUniqueInInsertionOrder) {
    RowSeen s = tableRow(h_, DMI_FIRST, nullptr);
    EXPECT_EQ(s.status, 0u);
    EXPECT_EQ(s.key, 1);
    EXPECT_EQ(s.name, "one");
    // The key given to DMI_NEXT names the row to step from, so key 1 leads to row 2. Stepping on
    // from key 3, the last row, gives 0x10A.
    DmiAttributeValues* k = intKey(1);
    s = tableRow(h_, DMI_NEXT, k);
    EXPECT_EQ(s.key, 2);
    EXPECT_EQ(s.name, "two");
    DteFreeAttributeValues(k, 1);
    k = intKey(3);
    s = tableRow(h_, DMI_UNIQUE, k);
    EXPECT_EQ(s.key, 3);
    EXPECT_EQ(tableRow(h_, DMI_NEXT, k).status, 0x10Au);

    // A new row goes after the others, whatever its key.
    DmiAttributeValues* newKey = intKey(0);
    // Key 0 is lower than the existing keys, so rows sorted by key would put it first. The row has
    // no value list either, which leaves the other attributes to their initial values.
    DmiRowData row{kTestComp, kTable, nullptr, newKey, nullptr};
    ASSERT_EQ(DmiAddRow(h_, &row), 0u);
    // k still holds key 3. That step found nothing before, and now it reaches the new row, because
    // rows are kept in the order they were added.
    s = tableRow(h_, DMI_NEXT, k);
    EXPECT_EQ(s.status, 0u);
    EXPECT_EQ(s.key, 0);
    DmiDataUnion* speed = nullptr;
    ASSERT_EQ(DmiGetAttribute(h_, kTestComp, kTable, 3, newKey, &speed), 0u);
    EXPECT_EQ(speed->value.gauge, 99u);  // the attribute's initial value
    ReleaseDmiDataUnion(speed, 0);
    EXPECT_EQ(tableRow(h_, DMI_FIRST, nullptr).key, 1);
    ASSERT_EQ(DmiDeleteRow(h_, &row), 0u);
    EXPECT_EQ(tableRow(h_, DMI_NEXT, k).status, 0x10Au);
    DteFreeAttributeValues(newKey, 1);
    DteFreeAttributeValues(k, 1);

    // A two-key row is found by both keys in any order; a wrong second key finds nothing.
    DmiAttributeValues* pair = DteAllocAttributeValues(2);
    // The keys are given as attribute 2, then attribute 1, so the lookup has to match them by id
    // and not by position.
    pair->list[0].id = 2;
    pair->list[0].data = textValue("a");
    pair->list[1].id = 1;
    pair->list[1].data = intValue(1);
    DmiDataUnion* state = nullptr;
    EXPECT_EQ(DmiGetAttribute(h_, kTestComp, kPairs, 3, pair, &state), 0u);
    ReleaseDmiDataUnion(state, 0);
    // Frees the text "a" before the value is overwritten. Assigning over it directly would leak
    // the old string.
    DteResetDataUnion(&pair->list[0].data);
    pair->list[0].data = textValue("b");
    EXPECT_EQ(DmiGetAttribute(h_, kTestComp, kPairs, 3, pair, &state), 0x10Au);
    DteFreeAttributeValues(pair, 1);
}

TEST_F(SpBehaviour, SubscriptionAndFilterRowsCanBeAddedAndDeleted) {
    // The rows a remote management application adds to component 1 to receive indications.
    auto date = [](const char* text) {
        DmiDataUnion u{};
        u.type = DMI_DATATYPE_DATE;
        // The memory is allocated because the value is freed later with the list that holds it.
        // Since 25 of the 28 bytes are copied, calloc leaves the last three as zeros.
        u.value.date = static_cast<DmiDate*>(std::calloc(1, sizeof(DmiDate)));
        std::memcpy(u.value.date->bytes, text, 25);
        return u;
    };
    // Fills the four attributes that the subscription and filter rows have in common. Calling it
    // once per list gives each list its own strings, which matters because the key list and the
    // value list are freed separately.
    auto subscriberKeys = [](DmiAttributeValues* l) {
        l->list[0] = {1, textValue("DCE RPC")};
        l->list[1] = {2, textValue("ncacn_ip_tcp")};
        l->list[2] = {3, textValue("dmilink:1:00000000deadbeef")};
        l->list[3] = {4, intValue(12345)};
    };
    DmiAttributeValues* keys = DteAllocAttributeValues(4);
    subscriberKeys(keys);
    DmiAttributeValues* vals = DteAllocAttributeValues(7);
    subscriberKeys(vals);
    vals->list[4] = {5, date("29991230000000.000000+000")};
    vals->list[5] = {6, date("29991231000000.000000+000")};
    vals->list[6] = {7, intValue(1000)};
    DmiRowData sub{1, 2, NewDmiStringFromText("DMTF|SP Indication Subscription|001", 0, nullptr), keys, vals};
    ASSERT_EQ(DmiAddRow(h_, &sub), 0u);

    // A filter row is keyed by the four subscriber attributes and two more, six in total. The
    // values repeat these and add attribute 7, which is read back below through the keys.
    DmiAttributeValues* fkeys = DteAllocAttributeValues(6);
    subscriberKeys(fkeys);
    fkeys->list[4] = {5, intValue(-1)};
    fkeys->list[5] = {6, textValue("||")};
    DmiAttributeValues* fvals = DteAllocAttributeValues(7);
    subscriberKeys(fvals);
    fvals->list[4] = {5, intValue(-1)};
    fvals->list[5] = {6, textValue("||")};
    fvals->list[6] = {7, intValue(0x3F)};
    DmiRowData filter{1, 3, NewDmiStringFromText("DMTF|SPFilterInformation|001", 0, nullptr), fkeys, fvals};
    ASSERT_EQ(DmiAddRow(h_, &filter), 0u);
    EXPECT_EQ(DmiAddRow(h_, &filter), 0x105u);  // the same row twice

    DmiDataUnion* v = nullptr;
    ASSERT_EQ(DmiGetAttribute(h_, 1, 3, 7, fkeys, &v), 0u);
    EXPECT_EQ(v->value.integer, 0x3F);
    ReleaseDmiDataUnion(v, 0);
    EXPECT_EQ(DmiDeleteRow(h_, &filter), 0u);
    EXPECT_EQ(DmiDeleteRow(h_, &sub), 0u);
    // The row went with the call before, so a second delete finds nothing and gives 0x10A, the
    // status used for a missing row elsewhere.
    EXPECT_EQ(DmiDeleteRow(h_, &sub), 0x10Au);
    DteFreeMultiRowData(nullptr, 1);
    // The two row structs live on the stack, so just the parts they point to are freed. This has
    // to wait until the last call that uses their keys.
    for (DmiRowData* r : {&sub, &filter}) {
        DteFreeDmiString(r->className);
        DteFreeAttributeValues(r->keyList, 1);
        DteFreeAttributeValues(r->values, 1);
    }
}

TEST_F(SpBehaviour, ChangesSurviveARestart) {
    // Three kinds of change are made before the stop: a changed value, an added row and a deleted
    // group. A store that saves just one kind of change would fail one of the checks after the
    // restart.
    DmiDataUnion level = intValue(42);
    ASSERT_EQ(DmiSetAttribute(h_, kTestComp, kSettings, 2, nullptr, DMI_SET, &level), 0u);
    DmiAttributeValues* key = intKey(7);
    DmiAttributeValues* vals = DteAllocAttributeValues(1);
    // The value list holds the name alone. The key attribute is taken from the key list, so the
    // row can be found by key 7 later.
    vals->list[0].id = 2;
    vals->list[0].data = textValue("seven");
    DmiRowData row{kTestComp, kTable, nullptr, key, vals};
    ASSERT_EQ(DmiAddRow(h_, &row), 0u);
    DteFreeAttributeValues(key, 1);
    DteFreeAttributeValues(vals, 1);
    ASSERT_EQ(DmiDeleteGroup(h_, kTestComp, kPairs), 0u);
    const DmiHandle before = h_;

    stopSp();
    startSp();
    h_ = openSession();
    EXPECT_NE(h_, before);
    DmiDataUnion* v = nullptr;
    ASSERT_EQ(DmiGetAttribute(h_, kTestComp, kSettings, 2, nullptr, &v), 0u);
    EXPECT_EQ(v->value.integer, 42);
    ReleaseDmiDataUnion(v, 0);
    DmiErrorStatus s = 0;
    EXPECT_EQ(rowName(h_, 7, s), "seven");
    EXPECT_EQ(s, 0u);
    // The deleted group must stay deleted. It is asked for by its id, and 0x104 is expected in
    // place of a list.
    EXPECT_EQ(DmiListGroups(h_, DMI_UNIQUE, 0, 0, 0, kTestComp, kPairs, nullptr), 0x104u);
    // Component 1 and its subscription groups are there from the start.
    DmiGroupList* g = nullptr;
    ASSERT_EQ(DmiListGroups(h_, DMI_FIRST, 0, 0, 0, 1, 0, &g), 0u);
    ASSERT_EQ(g->count, 3u);
    EXPECT_EQ(textOf(g->list[0].className), "DMTF|ComponentID|001");
    EXPECT_EQ(textOf(g->list[1].className), "DMTF|SP Indication Subscription|001");
    EXPECT_EQ(textOf(g->list[2].className), "DMTF|SPFilterInformation|001");
    EXPECT_EQ(g->list[2].keyList->count, 6u);
    ReleaseDmiGroupList(g, 0);
}

TEST_F(SpBehaviour, ADamagedDatabaseFileIsRefusedNotReplaced) {
    // The path is fetched while the server still runs, because stopSp ends the service that knows
    // it.
    const std::string path = sp_->service().databasePath();
    stopSp();
    std::FILE* f = std::fopen(path.c_str(), "r+b");
    ASSERT_NE(f, nullptr);
    std::fseek(f, 0, SEEK_END);
    const long size = std::ftell(f);
    std::fclose(f);
    // Half of the file is kept, so it still begins like a database but ends too early. The size is
    // remembered for the check at the end.
    ASSERT_EQ(::truncate(path.c_str(), size / 2), 0);
    dmispd::ServerOptions o;
    o.dataDir = dir_->path() + "/data";
    o.socketPath = socket_;
    o.tcp = false;
    std::string error;
    EXPECT_EQ(dmispd::Server::start(o, error), nullptr);
    EXPECT_NE(error.find("damaged"), std::string::npos) << error;
    std::FILE* g = std::fopen(path.c_str(), "rb");
    ASSERT_NE(g, nullptr);
    std::fseek(g, 0, SEEK_END);
    // An unchanged length shows that the failed start did not write a new, empty database over the
    // damaged one, so what is left can still be recovered.
    EXPECT_EQ(std::ftell(g), size / 2);
    std::fclose(g);
    h_ = 0;
}

TEST_F(SpBehaviour, ASecondSpNeitherSharesTheDataFolderNorTakesTheSocket) {
    TempDir other;
    dmispd::ServerOptions o;
    o.dataDir = dir_->path() + "/data";
    // The two conflicts are tried one at a time. First the data folder is shared and the socket is
    // new, then the folder is new and the socket is taken, so the error text tells which check
    // refused the start.
    o.socketPath = other.path() + "/sp.sock";
    o.tcp = false;
    std::string error;
    EXPECT_EQ(dmispd::Server::start(o, error), nullptr);
    EXPECT_NE(error.find("in use"), std::string::npos) << error;
    o.dataDir = other.path() + "/data";
    o.socketPath = socket_;
    EXPECT_EQ(dmispd::Server::start(o, error), nullptr);
    EXPECT_NE(error.find("already answers"), std::string::npos) << error;
    DmiErrorStatus s = 0;
    EXPECT_EQ(rowName(h_, 1, s), "one");  // the first SP goes on
}

TEST_F(SpBehaviour, ARemoteSessionWorksBesideALocalOne) {
    ConnectionInfo* info = remoteInfo();
    DmiHandle remote = 0;
    ASSERT_EQ(RegisterOverConnection(&remote, info), 0u);
    EXPECT_NE(remote, h_);
    DmiErrorStatus s = 0;
    EXPECT_EQ(rowName(remote, 2, s), "two");
    EXPECT_EQ(s, 0u);
    EXPECT_EQ(rowName(h_, 3, s), "three");

    // Remote clients send file contents; names are refused.
    DmiFileDataList* files = NewDmiFileDataList(1, 0, nullptr);
    files->list[0].fileType = DMI_MIF_FILE_NAME;
    files->list[0].fileData = NewDmiStringFromText("/etc/hostname", 0, nullptr);
    DmiId id = 0;
    // The refusal depends on how the session was opened: over a connection like this one a file
    // name gets 0x20B, while a local session may install by name.
    EXPECT_EQ(DmiAddComponent(remote, files, &id, nullptr), 0x20Bu);
    ReleaseDmiFileDataList(files, 0);
    EXPECT_EQ(DmiUnregister(remote), 0u);
    ReleaseConnectionInfo(info, 0);
}

TEST_F(SpBehaviour, FiftyThreadsShareOneConnection) {
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    const char* names[] = {"one", "two", "three"};
    for (int t = 0; t < 50; ++t) {
        // t is captured by value because the loop goes on changing it while the thread runs. The
        // rest is shared by reference, which holds since the threads are joined before the test
        // returns.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 40; ++i) {
                // Spreads the threads over the three rows: thread 4 in round 1 asks for key 5 % 3
                // + 1 = 3 and must get "three". A reply handed to the wrong thread would carry
                // another name.
                const int key = (t + i) % 3 + 1;
                DmiErrorStatus s = 0;
                if (rowName(h_, key, s) != names[key - 1] || s != 0) ++wrong;
                if (i % 10 == 0) {
                    DmiComponentList* l = nullptr;
                    if (DmiListComponents(h_, DMI_FIRST, 0, 1, 1, 0, &l) != 0 || l == nullptr || l->count != 2) ++wrong;
                    ReleaseDmiComponentList(l, 0);
                }
                // Rounds 0, 13, 26 and 39 write to the settings group. The reads use the table and
                // the component list, so their expected answers do not depend on how the writes
                // interleave.
                if (i % 13 == 0) {
                    DmiDataUnion v = intValue(t);
                    if (DmiSetAttribute(h_, kTestComp, kSettings, 2, nullptr, DMI_SET, &v) != 0) ++wrong;
                }
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST_F(SpBehaviour, BadFramesCloseOnlyTheirClient) {
    // bytes builds the frame from the session handle, so that cases with a request can carry a
    // valid one. greet tells whether the connection says hello and registers first.
    struct Case {
        const char* name;
        std::function<std::vector<std::uint8_t>(std::uint32_t)> bytes;  // given the session
        bool greet;
    };
    // Writes the words at the start of a frame with a freely chosen length and kind. Writer is not
    // used here, since these cases need headers that do not fit their contents.
    auto header = [](std::uint32_t length, std::uint32_t kind) {
        std::vector<std::uint8_t> b;
        dmi::wire::putU32(b, length);
        dmi::wire::putU32(b, kind);
        dmi::wire::putU32(b, 1);
        return b;
    };
    // Builds a well-formed frame whose arguments can be too few, too many or absurd. The fault
    // then lies in the contents, and the Service Provider must find it while reading the
    // arguments.
    auto request = [](std::uint32_t command, std::uint32_t handle, std::vector<std::uint32_t> words) {
        dmi::wire::Writer w(dmi::wire::FrameKind::Request, 3);
        w.u32(command);
        w.u32(handle);
        for (auto x : words) w.u32(x);
        return w.finish();
    };
    std::vector<Case> cases = {
        {"length below the header", [&](std::uint32_t) { return header(3, 3); }, true},
        {"oversized length", [&](std::uint32_t) { return header(0x7FFFFFFF, 3); }, true},
        {"unknown kind", [&](std::uint32_t) { return header(8, 99); }, true},
        {"request before hello", [&](std::uint32_t) { return request(0x1003, 0, {}); }, false},
        {"truncated arguments", [&](std::uint32_t h) { return request(0x3001, h, {2, 2}); }, true},
        {"hostile list count", [&](std::uint32_t h) { return request(0x3001, h, {2, 2, 1, 0x01000000, 0xFFFFFFFF}); }, true},
        {"trailing bytes", [&](std::uint32_t h) { return request(0x1003, h, {5}); }, true},
        {"garbage", [&](std::uint32_t) { return std::vector<std::uint8_t>(64, 0xEE); }, true},
    };
    for (const Case& c : cases) {
        const int fd = rawConnect(socket_, c.greet);
        ASSERT_GE(fd, 0) << c.name;
        std::uint32_t kind = 0;
        std::vector<std::uint8_t> payload;
        std::uint32_t session = 0;
        if (c.greet) {
            // A real session is opened first, so that the bad frame is judged by its form and not
            // turned down for an unknown handle.
            ASSERT_TRUE(rawSend(fd, request(0x1001, 0, {})));
            ASSERT_TRUE(rawReadFrame(fd, kind, payload));
            dmi::wire::Reader r(payload.data(), payload.size());
            r.u32();
            session = r.u32();
        }
        // The result is not checked, because the Service Provider may close the connection while
        // the bytes are still being sent. What counts is that no reply frame can be read
        // afterwards.
        rawSend(fd, c.bytes(session));
        // The SP closes the connection instead of answering.
        EXPECT_FALSE(rawReadFrame(fd, kind, payload)) << c.name;
        ::close(fd);
        DmiErrorStatus s = 0;
        // The fixture's own session is used after each case, which shows that the server and its
        // other clients outlive the closed connection.
        EXPECT_EQ(rowName(h_, 1, s), "one") << c.name;
        EXPECT_EQ(s, 0u) << c.name;
    }
    // A frame cut short: the SP waits for the rest and gives up when the client leaves.
    const int fd = rawConnect(socket_, true);
    std::vector<std::uint8_t> partial = header(100, 3);
    // The header announces 100, but just 20 bytes are sent. Closing the sending side alone keeps
    // the socket readable, so the test can see that no answer comes.
    partial.resize(20, 0);
    rawSend(fd, partial);
    ::shutdown(fd, SHUT_WR);
    std::uint32_t kind = 0;
    std::vector<std::uint8_t> payload;
    EXPECT_FALSE(rawReadFrame(fd, kind, payload));
    ::close(fd);
    DmiErrorStatus s = 0;
    EXPECT_EQ(rowName(h_, 2, s), "two");
}

TEST_F(SpBehaviour, TheFaultSwitchAnswersChosenStatusesThenRecovers) {
    // The arguments are the command, the status to answer, the number of calls affected and a
    // delay. Two gets therefore fail with 0x500, and the third one reaches the row again.
    setFault(0x3001, 0x500, 2, 0);
    DmiErrorStatus s = 0;
    rowName(h_, 1, s);
    EXPECT_EQ(s, 0x500u);
    rowName(h_, 1, s);
    EXPECT_EQ(s, 0x500u);
    EXPECT_EQ(rowName(h_, 1, s), "one");
    EXPECT_EQ(s, 0u);
    // Status 0 injects no error, so this call is slowed down but must still return the real row.
    setFault(0x3001, 0, 1, 20);  // slow once, then normal
    EXPECT_EQ(rowName(h_, 2, s), "two");
    EXPECT_EQ(s, 0u);
}

TEST_F(SpBehaviour, ALostLinkAnswersEveryWaitingCall) {
    // A count of 0 sets no limit, so the five gets below are held back and can still be waiting
    // when the server stops.
    setFault(0x3001, 0, 0, 300);  // every get is slow
    std::vector<std::thread> threads;
    std::atomic<int> commFailures{0};
    for (int t = 0; t < 5; ++t) {
        threads.emplace_back([&] {
            DmiErrorStatus s = 0;
            rowName(h_, 1, s);
            if (s == 0x500) ++commFailures;
        });
    }
    ::usleep(100 * 1000);
    // The pause before this gives the threads time to send their gets, and it is shorter than the
    // delay of 300, so the stop meets calls without an answer. Each of them must return with
    // 0x500, or the joins below would hang.
    stopSp();
    for (auto& th : threads) th.join();
    EXPECT_EQ(commFailures.load(), 5);
    DmiErrorStatus s = 0;
    rowName(h_, 1, s);
    // A call made after the loss gets the same status as the ones that were waiting. The handle
    // cannot be ended properly either, so h_ is cleared.
    EXPECT_EQ(s, 0x500u);
    EXPECT_EQ(DmiUnregister(h_), 0x500u);
    h_ = 0;
}

TEST_F(SpBehaviour, NoServiceProviderAnswers503) {
    TempDir elsewhere;
    // The folder exists but holds no such socket. DmiRegister takes the path from the environment
    // when it is called, so the variable is set first and put back after the check.
    const std::string nobody = elsewhere.path() + "/nobody.sock";
    ::setenv("DMISPD_SOCKET", nobody.c_str(), 1);
    DmiHandle h = 0;
    EXPECT_EQ(DmiRegister(&h), 0x503u);
    EXPECT_EQ(h, 0u);
    ::setenv("DMISPD_SOCKET", socket_.c_str(), 1);
    ConnectionInfo* info = NewConnectionInfo("127.0.0.1:1", "onc", "tcp", 0, nullptr);
    EXPECT_EQ(RegisterOverConnection(&h, info), 0x503u);
    ReleaseConnectionInfo(info, 0);
    info = NewConnectionInfo("", "dce", "ncacn_ip_tcp", 0, nullptr);
    // A transport that is not supported gives 0x501, while a supported one with nobody listening
    // gives 0x503. A caller can thus tell a wrong setup from a server that is down.
    EXPECT_EQ(RegisterOverConnection(&h, info), 0x501u);
    ReleaseConnectionInfo(info, 0);
}

TEST_F(SpBehaviour, OpenConnectionChoosesTheSpForDmiRegister) {
    ConnectionInfo* remote = remoteInfo();
    std::uint32_t opened = 0;
    // Once this succeeds, DmiRegister goes to the opened connection. The local socket path is made
    // invalid next, so a registration that still used it would fail.
    ASSERT_EQ(OpenConnection(remote, &opened), 0u);
    EXPECT_NE(opened, 0u);
    ::setenv("DMISPD_SOCKET", "/nonexistent/socket", 1);
    DmiHandle h = 0;
    EXPECT_EQ(DmiRegister(&h), 0u);  // over TCP, not the local socket
    EXPECT_EQ(DmiUnregister(h), 0u);
    // Passing null for the connection undoes the choice. The invalid path is still set, so the
    // 0x503 that follows proves that DmiRegister is back on the local socket.
    EXPECT_EQ(OpenConnection(remote, nullptr), 0u);
    EXPECT_EQ(DmiRegister(&h), 0x503u);  // back to the local SP, which is not at that path
    ::setenv("DMISPD_SOCKET", socket_.c_str(), 1);
    ReleaseConnectionInfo(remote, 0);
}

}  // namespace
