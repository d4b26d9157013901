// The wire codec: every structure comes back as it went, null and empty stay distinct, and
// short or hostile payloads fail cleanly.
#include "dmi/dmilink.h"
#include "dmi/dmistruct.h"
#include "dmi/wire.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace dmi::wire;

namespace {

// Finishes the frame and returns a copy of what follows the header, so the result does not depend
// on the writer's buffer. The length field leaves out its own 4 bytes but counts kind and id: a
// 20-byte payload makes a 32-byte frame with length 28.
std::vector<std::uint8_t> payloadOf(Writer& w) {
    auto& frame = w.finish();
    FrameHeader h;
    EXPECT_TRUE(decodeHeader(frame.data(), h));
    EXPECT_EQ(h.length, frame.size() - 4);
    return std::vector<std::uint8_t>(frame.begin() + kHeaderBytes, frame.end());
}

// Builds one row full of edge cases and one nearly empty row. The caller frees the result with
// DteFreeMultiRowData and flag 1.
DmiMultiRowData* sampleRows() {
    DmiMultiRowData* rows = DteAllocMultiRowData(2);
    DmiRowData& r = rows->list[0];
    r.compId = 5;
    r.groupId = 6;
    DteSetDmiStringText(&r.className, "A|B|001");
    r.keyList = DteAllocAttributeValues(1);
    r.keyList->list[0].id = 1;
    r.keyList->list[0].data.type = DMI_DATATYPE_INTEGER64;
    // A negative 64-bit value shows whether the sign and the upper half survive the trip.
    r.keyList->list[0].data.value.integer64 = -2;
    r.values = DteAllocAttributeValues(4);
    r.values->list[0].id = 2;
    r.values->list[0].data.type = DMI_DATATYPE_OCTETSTRING;
    r.values->list[0].data.value.octetstring = NewDmiString(0, "", 0, nullptr);  // empty, not null
    r.values->list[1].id = 3;
    r.values->list[1].data.type = DMI_DATATYPE_DISPLAYSTRING;  // null string
    r.values->list[2].id = 4;
    r.values->list[2].data.type = DMI_DATATYPE_DATE;
    r.values->list[2].data.value.date = static_cast<DmiDate*>(std::calloc(1, sizeof(DmiDate)));
    // The 25-character timestamp is followed by three nonzero bytes, so losing the tail of the 28
    // would be noticed.
    std::memcpy(r.values->list[2].data.value.date->bytes, "20011231235959.123456-300\x01\x02\x03", 28);
    r.values->list[3].id = 5;
    r.values->list[3].data.type = 4;  // no interpreted value: its 8 bytes travel as they are
    // All eight bytes differ, so a swapped order or a lost half changes the number.
    r.values->list[3].data.value.counter64 = 0x1122334455667788ull;
    rows->list[1].compId = 9;  // everything else null
    return rows;
}

TEST(Wire, RowDataRoundTripsWithNullEmptyAndDatesIntact) {
    DmiMultiRowData* rows = sampleRows();
    Writer w(FrameKind::Reply, 42);
    w.multiRowData(rows);
    // A null list is written too, so that the reader must return null for it and still be at the
    // right place in the payload.
    w.multiRowData(nullptr);
    const auto p = payloadOf(w);
    Reader r(p.data(), p.size());
    DmiMultiRowData* back = r.multiRowData();
    // Values carry no names, so reads must follow the order of the writes.
    EXPECT_EQ(r.multiRowData(), nullptr);
    EXPECT_FALSE(r.failed());
    // Reaching the end exactly shows that reader and writer agree on the size of every field, not
    // just on the values checked below.
    EXPECT_TRUE(r.atEnd());
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->count, 2u);
    const DmiRowData& b = back->list[0];
    EXPECT_EQ(b.compId, 5u);
    EXPECT_EQ(DteEqualDmiStrings(b.className, rows->list[0].className), 1);
    EXPECT_EQ(b.keyList->list[0].data.value.integer64, -2);
    // The empty string must come back as an object of size 0, while the null string next to it
    // comes back as null.
    ASSERT_NE(b.values->list[0].data.value.octetstring, nullptr);
    EXPECT_EQ(b.values->list[0].data.value.octetstring->size, 0u);
    EXPECT_EQ(b.values->list[1].data.value.str, nullptr);
    EXPECT_NE(DteEqualDataUnions(&b.values->list[2].data, &rows->list[0].values->list[2].data), 0);
    EXPECT_EQ(b.values->list[3].data.value.counter64, 0x1122334455667788ull);
    EXPECT_EQ(back->list[1].compId, 9u);
    EXPECT_EQ(back->list[1].className, nullptr);
    EXPECT_EQ(back->list[1].keyList, nullptr);
    // The list built by the reader goes to the library's release, the hand-built one to the helper
    // that matches its allocation.
    ReleaseDmiMultiRowData(back, 0);
    DteFreeMultiRowData(rows, 1);
}

TEST(Wire, ListsOfDescriptionsRoundTrip) {
    DmiAttributeList* attrs = static_cast<DmiAttributeList*>(std::calloc(1, sizeof(DmiAttributeList)));
    attrs->count = 1;
    attrs->list = static_cast<DmiAttributeInfo*>(std::calloc(1, sizeof(DmiAttributeInfo)));
    // The fields are filled by position. The four numbers 1, 2, 5 and 4 differ, so the check that
    // maxSize is 4 would fail if the codec mixed up its neighbours.
    attrs->list[0] = DmiAttributeInfo{7, NewDmiStringFromText("Speed", 0, nullptr), nullptr, nullptr, 1, 2, 5, 4, nullptr};
    attrs->list[0].enumList = static_cast<DmiEnumList*>(std::calloc(1, sizeof(DmiEnumList)));
    attrs->list[0].enumList->count = 1;
    attrs->list[0].enumList->list = static_cast<DmiEnumInfo*>(std::calloc(1, sizeof(DmiEnumInfo)));
    attrs->list[0].enumList->list[0] = DmiEnumInfo{NewDmiStringFromText("Fast", 0, nullptr), 3};
    // A size without a body is a third state beside null and empty: the size 5 has to survive
    // while the body stays null. The struct lives on the stack, so only the copy that was read is
    // released.
    DmiString noBody{5, nullptr};
    Writer w(FrameKind::Reply, 1);
    w.attributeList(attrs);
    w.string(&noBody);
    const auto p = payloadOf(w);
    Reader r(p.data(), p.size());
    DmiAttributeList* back = r.attributeList();
    DmiString* s = r.string();
    ASSERT_FALSE(r.failed());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->list[0].id, 7u);
    EXPECT_EQ(back->list[0].maxSize, 4u);
    EXPECT_EQ(back->list[0].pragma, nullptr);
    ASSERT_NE(back->list[0].enumList, nullptr);
    EXPECT_EQ(back->list[0].enumList->list[0].value, 3u);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->size, 5u);
    EXPECT_EQ(s->body, nullptr);
    ReleaseDmiString(s, 0);
    ReleaseDmiAttributeList(back, 0);
    ReleaseDmiAttributeList(attrs, 0);
}

TEST(Wire, EveryTruncationFailsWithoutLeaks) {
    DmiMultiRowData* rows = sampleRows();
    Writer w(FrameKind::Reply, 1);
    w.multiRowData(rows);
    const auto p = payloadOf(w);
    // Tries each proper prefix, from no bytes up to all but the last one. Whichever field the cut
    // falls in, the reader must return null and mark itself failed. Nothing is released in the
    // loop because no list is handed out.
    for (std::size_t n = 0; n < p.size(); ++n) {
        Reader r(p.data(), n);
        EXPECT_EQ(r.multiRowData(), nullptr) << n;
        EXPECT_TRUE(r.failed()) << n;
    }
    DteFreeMultiRowData(rows, 1);
}

TEST(Wire, HostileCountsAndTagsFail) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {"count beyond the bytes", {1, 0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0, 0}},
        {"presence byte 7", {7, 0, 0, 0, 0}},
        {"string size beyond the bytes", {1, 1, 0, 0, 0, 1, 0xFF, 0xFF, 0, 0, 1}},
    };
    // Counts and sizes must be checked against the bytes that remain before anything is allocated
    // or read for them. Each case has to set the failed state as well, since a null result alone
    // could also mean a list that was sent as null.
    for (const Case& c : cases) {
        Reader r(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(r.componentList(), nullptr) << c.name;
        EXPECT_TRUE(r.failed()) << c.name;
    }
    // Only the length bytes change between the two checks, so the length alone decides the second
    // result. A length of 7 must be refused because subtracting the 8 bytes of kind and id would
    // wrap around.
    std::uint8_t head[12] = {7, 0, 0, 0, 3, 0, 0, 0, 1, 0, 0, 0};
    FrameHeader h;
    EXPECT_FALSE(decodeHeader(head, h));  // shorter than kind and id
    head[0] = 0;
    // The length is stored low byte first, so this sets its top byte and gives 0x10000000. The
    // header check has to refuse it before a reader allocates a payload of that size.
    head[3] = 0x10;  // 256 MiB
    EXPECT_FALSE(decodeHeader(head, h));
}

}  // namespace
