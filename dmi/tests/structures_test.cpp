// The structure helpers and the library's constructors and releases.
#include "dmi/dmilink.h"
#include "dmi/dmistruct.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The argument must have 28 readable bytes: 25 of timestamp and 3 more. The union owns the
// calloc'd date, which is freed with DteFreeDataUnion or along with the list that holds it.
DmiDataUnion dateUnion(const char* bytes28) {
    DmiDataUnion u{};
    u.type = DMI_DATATYPE_DATE;
    u.value.date = static_cast<DmiDate*>(std::calloc(1, sizeof(DmiDate)));
    std::memcpy(u.value.date->bytes, bytes28, 28);
    return u;
}

TEST(Structures, StringsFromTextCountTheirNul) {
    DmiString* s = nullptr;
    ASSERT_EQ(DteSetDmiStringText(&s, "abc"), 1);
    EXPECT_EQ(s->size, 4u);
    EXPECT_EQ(s->body[3], '\0');
    EXPECT_EQ(DteDmiStringEqualsText("abc", s, 1), 1);
    // The last argument selects exact case: with 0 "ABC" matches "abc", with 1 it does not.
    EXPECT_EQ(DteDmiStringEqualsText("ABC", s, 0), 1);
    EXPECT_EQ(DteDmiStringEqualsText("ABC", s, 1), 0);
    // The size is taken as given, so this string holds three characters and no NUL, unlike s with
    // its four.
    DmiString* three = NewDmiString(3, "abc", 0, nullptr);
    EXPECT_EQ(three->size, 3u);
    EXPECT_EQ(DteDmiStringEqualsText("abc", three, 1), 0);  // the NUL is part of the comparison
    EXPECT_EQ(DteEqualDmiStrings(s, three), 0);
    // A null text reports a match even against a string that has content; callers can rely on null
    // as a wildcard.
    EXPECT_EQ(DteDmiStringEqualsText(nullptr, three, 1), 1);
    DteFreeDmiString(s);
    ReleaseDmiString(three, 0);
    DmiString* fromLib = NewDmiStringFromText("abc", 0, nullptr);
    EXPECT_EQ(fromLib->size, 4u);
    ReleaseDmiString(fromLib, 0);
}

TEST(Structures, CopyKeepsOrGrowsTheSlotsBody) {
    DmiString* src = NewDmiString(5, "hello", 0, nullptr);
    DmiString* slot = nullptr;
    // A null slot makes the copy allocate the string itself, and the caller then owns it.
    ASSERT_EQ(DteCopyDmiString(&slot, src), 1);
    EXPECT_EQ(DteEqualDmiStrings(slot, src), 1);
    char* body = slot->body;
    // Two bytes fit in the five already allocated, so the second copy must reuse the body and
    // change only content and size. Comparing the pointer is what proves the reuse.
    DmiString* shorter = NewDmiString(2, "hi", 0, nullptr);
    ASSERT_EQ(DteCopyDmiString(&slot, shorter), 1);
    EXPECT_EQ(slot->body, body);  // kept
    EXPECT_EQ(slot->size, 2u);
    char* text = nullptr;
    // The source has size 5 and no NUL; the conversion adds the terminator and returns a separate
    // block that the caller frees.
    ASSERT_EQ(DteDmiStringToText(&text, src), 1);
    EXPECT_STREQ(text, "hello");
    std::free(text);
    ReleaseDmiString(src, 0);
    ReleaseDmiString(shorter, 0);
    ReleaseDmiString(slot, 0);
}

TEST(Structures, DataUnionsCompareByTypeAndAllDateBytes) {
    // The two dates differ only in byte 27, behind the 25-character timestamp, so a comparison of
    // the timestamp alone would wrongly call them equal.
    DmiDataUnion a = dateUnion("19990101000000.000000+000abc");
    DmiDataUnion b = dateUnion("19990101000000.000000+000abd");
    EXPECT_EQ(DteEqualDataUnions(&a, &b), 0);
    // Changing that 'd' to 'c' makes all 28 bytes agree. The comparison promises only a nonzero
    // result for equal values, hence the check against 0 instead of 1.
    b.value.date->bytes[27] = 'c';
    EXPECT_NE(DteEqualDataUnions(&a, &b), 0);
    DteFreeDataUnion(&a, 0);
    DteFreeDataUnion(&b, 0);
    EXPECT_EQ(a.type, 11u);  // kept without the shell

    // A type with no interpreted value is unequal even to itself, so equality must not be shortcut
    // by comparing pointers.
    DmiDataUnion four{};
    four.type = 4;
    EXPECT_EQ(DteEqualDataUnions(&four, &four), 0);
    DmiDataUnion x{}, y{};
    x.type = y.type = DMI_DATATYPE_INTEGER64;
    // Both numbers have 2 in their low 32 bits and differ only above, which catches a comparison
    // that looks at half the value.
    x.value.integer64 = 0x100000002ll;
    y.value.integer64 = 0x200000002ll;
    EXPECT_EQ(DteEqualDataUnions(&x, &y), 0);
    y.value.integer64 = x.value.integer64;
    EXPECT_NE(DteEqualDataUnions(&x, &y), 0);
    EXPECT_EQ(DteEqualDataUnions(&x, nullptr), 0);
}

TEST(Structures, AttributeValuesCopyDeepAndFree) {
    DmiAttributeValues* src = DteAllocAttributeValues(3);
    ASSERT_NE(src, nullptr);
    EXPECT_EQ(src->count, 3u);
    src->list[0].id = 1;
    src->list[0].data.type = DMI_DATATYPE_DISPLAYSTRING;
    DteSetDmiStringText(&src->list[0].data.value.str, "key");
    src->list[1].id = 2;
    src->list[1].data = dateUnion("20000101000000.000000+000xyz");
    src->list[2].id = 3;
    src->list[2].data.type = DMI_DATATYPE_COUNTER;  // value 0: not copied, type kept
    // The destination is allocated with the same count as the source before the copy fills its
    // entries.
    DmiAttributeValues* dst = DteAllocAttributeValues(3);
    ASSERT_EQ(DteCopyAttributeValues(dst, src), 1);
    // Different pointers with equal contents show that the string was duplicated, not shared.
    EXPECT_NE(dst->list[0].data.value.str, src->list[0].data.value.str);
    EXPECT_NE(DteEqualDataUnions(&dst->list[0].data, &src->list[0].data), 0);
    EXPECT_NE(DteEqualDataUnions(&dst->list[1].data, &src->list[1].data), 0);
    EXPECT_EQ(dst->list[2].data.type, 1u);
    // The source goes first and the copy is freed on its own afterwards; any shared string or date
    // would be freed twice.
    DteFreeAttributeValues(src, 1);
    // A null destination is refused with 0 and the source is left intact, so it can still be freed
    // below.
    EXPECT_EQ(DteCopyAttributeValues(nullptr, dst), 0);
    DteFreeAttributeValues(dst, 1);
}

TEST(Structures, FileListsGetTheDirectoryBeforeBareNames) {
    DmiFileDataList* src = DteAllocFileDataList(2);
    src->list[0].fileType = DMI_MIF_FILE_NAME;
    DteSetDmiStringText(&src->list[0].fileData, "C:\\mifs\\a.mif");
    src->list[1].fileType = DMI_MIF_FILE_NAME;
    DteSetDmiStringText(&src->list[1].fileData, "b.mif");
    DmiFileDataList* dst = DteAllocFileDataList(2);
    // The directory is put in front as it stands, so it must bring its own trailing backslash:
    // "D:\data\" and "b.mif" give "D:\data\b.mif". The first entry already has a path and stays
    // unchanged.
    ASSERT_EQ(DteCopyFileDataListWithDir(dst, src, "D:\\data\\"), 1);
    EXPECT_EQ(DteDmiStringEqualsText("C:\\mifs\\a.mif", dst->list[0].fileData, 1), 1);
    EXPECT_EQ(DteDmiStringEqualsText("D:\\data\\b.mif", dst->list[1].fileData, 1), 1);
    // This copy goes into a list that is already filled, so the prefixed name from the step before
    // must be replaced by the plain one.
    ASSERT_EQ(DteCopyFileDataList(dst, src), 1);
    EXPECT_EQ(DteDmiStringEqualsText("b.mif", dst->list[1].fileData, 1), 1);
    DteFreeFileDataList(src, 1);
    ReleaseDmiFileDataList(dst, 0);  // the library's release takes the engine's structures
}

TEST(Structures, RowListsFreeEverythingTheyOwn) {
    DmiMultiRowData* rows = DteAllocMultiRowData(2);
    ASSERT_NE(rows, nullptr);
    // New entries start with null pointers, and the second row is left that way so that the
    // release also has to cope with empty members.
    EXPECT_EQ(rows->list[1].className, nullptr);
    DteSetDmiStringText(&rows->list[0].className, "A|B|001");
    rows->list[0].keyList = DteAllocAttributeValues(1);
    rows->list[0].values = DteAllocAttributeValues(2);
    // With 0 the contents are freed but the list itself stays, with its count set to 0. That makes
    // the following call with 1 valid: it finds no rows and only has the list to free.
    DteFreeMultiRowData(rows, 0);
    EXPECT_EQ(rows->count, 0u);
    DteFreeMultiRowData(rows, 1);

    DmiMultiRowRequest* req = DteAllocMultiRowRequest(1);
    req->list[0].keyList = DteAllocAttributeValues(1);
    req->list[0].ids = DteAllocAttributeIds(4);
    DteFreeMultiRowRequest(req, 1);
    DmiMultiRowRequest* libReq = NewDmiMultiRowRequest(2, GetMemoryContext(0), nullptr);
    EXPECT_EQ(libReq->count, 2u);
    ReleaseDmiMultiRowRequest(libReq, 0);

    // Given null, the reset allocates a new union of type 0, which the caller frees with the flag
    // 1 because it owns the outer block too.
    DmiDataUnion* fresh = DteResetDataUnion(nullptr);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->type, 0u);
    DteFreeDataUnion(fresh, 1);
}

TEST(Structures, MemoryAndConnectionCalls) {
    // Starting from 99 shows that the call really writes its success code 0.
    DmiErrorStatus status = 99;
    EXPECT_EQ(GetDefaultMemoryContext(&status), 0u);
    EXPECT_EQ(status, 0u);
    const MemoryContext a = GetMemoryContext(0), b = GetMemoryContext(0);
    EXPECT_NE(a, b);
    void* block = AllocLibraryMemory(64, a, &status);
    ASSERT_NE(block, nullptr);
    // The last of the 64 bytes is checked to show that the block arrives zeroed to its end.
    EXPECT_EQ(static_cast<unsigned char*>(block)[63], 0);
    EXPECT_EQ(ReleaseLibraryMemory(block, a), 0u);
    DmiAttributeData* d = NewDmiAttributeData(0, &status);
    ASSERT_NE(d, nullptr);
    d->data.type = DMI_DATATYPE_DISPLAYSTRING;
    // The string now belongs to d and is not released separately.
    d->data.value.str = NewDmiStringFromText("x", 0, nullptr);
    ReleaseDmiAttributeData(d, 0);
    ConnectionInfo* c = NewConnectionInfo("", "local", "", 0, &status);
    ASSERT_NE(c, nullptr);
    // Sizes include the NUL, so an empty target is a real string of size 1, and "local" has size
    // 6.
    EXPECT_EQ(c->target->size, 1u);
    EXPECT_EQ(c->rpcType->size, 6u);
    ReleaseConnectionInfo(c, 0);

    DmiStringList* rpc = nullptr;
    ASSERT_EQ(GetRpcTypeList(&rpc), 0u);
    ASSERT_GE(rpc->count, 1u);
    // Each listed RPC type is passed back in to get its transports, and every list received this
    // way is released by the caller.
    for (std::uint32_t i = 0; i < rpc->count; ++i) {
        DmiStringList* t = nullptr;
        EXPECT_EQ(GetTransportList(rpc->list[i], &t), 0u);
        EXPECT_GE(t->count, 1u);
        ReleaseDmiStringList(t, 0);
    }
    ReleaseDmiStringList(rpc, 0);
    DmiString* addr = nullptr;
    DmiString* other = nullptr;
    // Both results are separate strings to release, although their contents must match.
    ASSERT_EQ(GetSubscriberAddress(nullptr, nullptr, &addr), 0u);
    ASSERT_EQ(GetSubscriberAddress(nullptr, nullptr, &other), 0u);
    EXPECT_EQ(DteEqualDmiStrings(addr, other), 1);  // one address per process
    ReleaseDmiString(addr, 0);
    ReleaseDmiString(other, 0);
    // Null callbacks are accepted and report success.
    EXPECT_EQ(SetIndicationCallbacks(nullptr, 0), 0u);
}

}  // namespace
