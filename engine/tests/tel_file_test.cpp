// The TEL file: its bytes, its round trip, and the files and TELs that must be refused.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "dmi/dmistruct.h"
#include "engine/dte_handle.h"
#include "engine/dte_tel.h"
#include "engine/dte_tel_file.h"
#include "tel/tel_command.h"
#include "tel_file_fixture_engine.h"

namespace {

using namespace enginetest;
using namespace dte_status;

// Overwrites four bytes, lowest first, so 19 becomes 13 00 00 00. The size stays as it is, and the
// caller must make sure that offset + 3 is still inside.
void putWord(Bytes& bytes, std::size_t offset, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i) {
        bytes[offset + i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
}

// Collects the TEL's steps in handle order, with key carrying the position from one call to the
// next. The pointers refer to the TEL's own steps, so use them only while the TEL exists.
std::vector<const DteTelStep*> stepsOf(DteHandle tel)
{
    std::vector<const DteTelStep*> steps;
    std::uint32_t key = 0;
    for (void* data = DteHandleFirst(tel, &key); data != nullptr; data = DteHandleNext(tel, &key)) {
        steps.push_back(static_cast<const DteTelStep*>(data));
    }
    return steps;
}

// Takes the length from size and not from a closing zero, so the octets 00 ff compare in full. A
// null string gives a marker, which keeps it apart from an empty one.
std::string text(const DmiString* s) { return s == nullptr ? "<null>" : std::string(s->body, s->size); }

// A failed ASSERT leaves only this function; the calling comparison goes on with its next field.
void expectSameValues(const DmiAttributeValues* a, const DmiAttributeValues* b)
{
    // Absent and empty lists are different results, so both sides must agree on null before either
    // is read.
    ASSERT_EQ(a == nullptr, b == nullptr);
    if (a == nullptr) {
        return;
    }
    ASSERT_EQ(a->count, b->count);
    for (std::uint32_t i = 0; i < a->count; ++i) {
        const DmiDataUnion& x = a->list[i].data;
        const DmiDataUnion& y = b->list[i].data;
        EXPECT_EQ(a->list[i].id, b->list[i].id);
        ASSERT_EQ(x.type, y.type) << "value " << i;
        if (x.type == DMI_DATATYPE_OCTETSTRING || x.type == DMI_DATATYPE_DISPLAYSTRING) {
            EXPECT_EQ(text(x.value.str), text(y.value.str)) << "value " << i;
        } else if (x.type == DMI_DATATYPE_DATE) {
            // All 28 bytes count: the 25 characters of the date and the three zeros that follow
            // them in the file.
            EXPECT_EQ(std::memcmp(x.value.date->bytes, y.value.date->bytes, 28), 0);
        } else if (x.type == DMI_DATATYPE_COUNTER64 || x.type == DMI_DATATYPE_INTEGER64) {
            // Both 64-bit types are compared by their bits through the unsigned member, so -3 must
            // come back as 0xFFFFFFFFFFFFFFFD.
            EXPECT_EQ(x.value.counter64, y.value.counter64);
        } else if (x.type != 4) {
            // The remaining types hold 32 bits and are compared the same way, so -2 is 0xFFFFFFFE
            // on both sides. Type 4 carries no value, so there is nothing to compare.
            EXPECT_EQ(x.value.counter, y.value.counter);
        }
    }
}

void expectSameText(const char* a, const char* b)
{
    EXPECT_EQ(a == nullptr, b == nullptr);
    if (a != nullptr && b != nullptr) {
        EXPECT_STREQ(a, b);
    }
}

// Every field but the connection, which a file does not keep.
void expectSameRecord(const DteTelCommand& a, const DteTelCommand& b)
{
    // The record count is not compared here; the caller checks it on the first record, where it
    // gives the number of records in the step.
    EXPECT_EQ(a.tag, b.tag);
    EXPECT_EQ(a.repeat, b.repeat);
    EXPECT_EQ(a.connectionNumber, b.connectionNumber);
    expectSameText(a.componentPath, b.componentPath);
    expectSameText(a.componentName, b.componentName);
    EXPECT_EQ(a.groupCount, b.groupCount);
    EXPECT_EQ(a.reserved1, b.reserved1);
    EXPECT_EQ(a.requestMode, b.requestMode);
    EXPECT_EQ(a.setMode, b.setMode);
    expectSameValues(a.values, b.values);
    EXPECT_EQ(a.maxCount, b.maxCount);
    EXPECT_EQ(a.getPragma, b.getPragma);
    EXPECT_EQ(a.getDescription, b.getDescription);
    EXPECT_EQ(a.command, b.command);
    EXPECT_EQ(a.componentId, b.componentId);
    EXPECT_EQ(a.dbComponentId, b.dbComponentId);
    EXPECT_EQ(a.groupId, b.groupId);
    EXPECT_EQ(a.attributeId, b.attributeId);
    EXPECT_EQ(a.flags, b.flags);
    EXPECT_EQ(a.reserved2, b.reserved2);
    EXPECT_EQ(a.keyCount, b.keyCount);
    EXPECT_EQ(a.userIntendedError, b.userIntendedError);
    EXPECT_EQ(a.row, b.row);
    EXPECT_EQ(a.rowAtCreation, b.rowAtCreation);
    expectSameText(a.secondText, b.secondText);
    expectSameText(a.classOrLanguage, b.classOrLanguage);
    // This has to be an ASSERT, since the lines below go through both pointers after testing only
    // the first.
    ASSERT_EQ(a.keyList == nullptr, b.keyList == nullptr);
    if (a.keyList != nullptr) {
        // The key list's componentId is left out on purpose: the file holds only the group, so the
        // golden list's 5 comes back as 0.
        EXPECT_EQ(a.keyList->groupId, b.keyList->groupId);
        expectSameValues(a.keyList->values, b.keyList->values);
    }
    ASSERT_EQ(a.files == nullptr, b.files == nullptr);
    if (a.files != nullptr) {
        ASSERT_EQ(a.files->count, b.files->count);
        for (std::uint32_t i = 0; i < a.files->count; ++i) {
            EXPECT_EQ(a.files->list[i].fileType, b.files->list[i].fileType);
            EXPECT_EQ(text(a.files->list[i].fileData), text(b.files->list[i].fileData));
        }
    }
}

// The first offset at which two byte strings differ, for a readable failure.
std::string firstDifference(const Bytes& a, const Bytes& b)
{
    // Looks only at the length both have in common. If that part agrees, the sizes are reported
    // instead, as "sizes 3 and 2" for {1, 2, 3} and {1, 2}.
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
        if (a[i] != b[i]) {
            return "first difference at offset " + std::to_string(i);
        }
    }
    return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size());
}

// Owns what a test creates: a handle passed through keep is destroyed after the test, even when an
// ASSERT ends it early. A test must therefore not destroy a kept handle itself.
class TelFile : public ::testing::Test {
protected:
    void TearDown() override
    {
        for (DteHandle tel : tels) {
            // One save case keeps a handle that is not a TEL. When DteDestroyTel does not succeed,
            // the handle is destroyed by the general call, so that it does not stay in the table
            // for later tests.
            if (DteDestroyTel(tel) != kDteSuccess) {
                DteDestroyHandle(tel, 1);
            }
        }
    }
    DteHandle keep(DteHandle tel)
    {
        // A refused load gives 0, which passes through unrecorded, so tels holds only real
        // handles.
        if (tel != 0) {
            tels.push_back(tel);
        }
        return tel;
    }
    // Loads bytes written to a file; the status and unbound count into the fixture.
    DteHandle loadBytes(const Bytes& bytes)
    {
        // Each call overwrites the same in.tel, so a test can load many variants in turn; TELs
        // loaded earlier stay open until the test ends.
        writeBytes(folder.file("in.tel"), bytes);
        return keep(DteLoadTelFile(folder.file("in.tel").c_str(), &status, &unbound));
    }

    TempFolder folder;
    std::vector<DteHandle> tels;
    // Neither start value is one a test expects, so a first load that failed to set its results
    // would show up in the comparisons.
    DteStatus status = 0xDEAD;
    std::uint16_t unbound = 0xDEAD;
};

TEST_F(TelFile, SavedBytesAreTheLayoutsByHand)
{
    const DteHandle tel = keep(makeGoldenTel());
    const std::string path = folder.file("golden.tel");
    ASSERT_EQ(DteSaveTelFile(tel, path.c_str()), kDteSuccess);
    const Bytes saved = readBytes(path);
    const Bytes golden = goldenBytes();
    // Checks the expected bytes before they are used: the last record starts at 457 and takes 112
    // bytes, which makes 569. A pair lost from the hexadecimal text is then reported as such and
    // not as a fault of the save.
    ASSERT_EQ(golden.size(), 569u) << "the hand-made bytes themselves";
    EXPECT_EQ(saved, golden) << firstDifference(saved, golden);
}

TEST_F(TelFile, LoadGivesBackEveryFieldAndPartAndSavesTheSameBytes)
{
    const DteHandle original = keep(makeGoldenTel());
    const DteHandle loaded = loadBytes(goldenBytes());
    ASSERT_NE(loaded, 0u);
    EXPECT_EQ(status, kDteSuccess);
    EXPECT_EQ(unbound, 0) << "no connection is open: nothing to bind, nothing counted";
    const auto a = stepsOf(original);
    const auto b = stepsOf(loaded);
    ASSERT_EQ(b.size(), 2u);
    for (std::size_t s = 0; s < a.size(); ++s) {
        EXPECT_EQ(b[s]->state, kDteTelStepIdle);
        EXPECT_EQ(b[s]->issued, 0);
        // Only a step's first record tells how many records the step has. In the golden TEL's
        // first step that is 2, while the second record itself carries 0.
        const std::uint16_t n = a[s]->commands[0].count;
        ASSERT_EQ(b[s]->commands[0].count, n);
        for (std::uint16_t i = 0; i < n; ++i) {
            SCOPED_TRACE("step " + std::to_string(s) + " record " + std::to_string(i));
            expectSameRecord(a[s]->commands[i], b[s]->commands[i]);
            // The original holds 77 here, but the file stores 0 for the connection and the load
            // gives 0.
            EXPECT_EQ(b[s]->commands[i].connectionId, 0u);
        }
    }
    // Strings come back with the sizes they had, a zero after them that the size does not count.
    const DmiString* octets = b[0]->commands[0].values->list[5].data.value.octetstring;
    ASSERT_EQ(octets->size, 2u);
    EXPECT_EQ(octets->body[2], '\0');
    EXPECT_EQ(b[0]->commands[0].values->list[6].data.value.str->size, 3u) << "its zero counted, as saved";
    EXPECT_EQ(b[0]->commands[0].keyList->componentId, 0u) << "bound on load only";

    const std::string again = folder.file("again.tel");
    ASSERT_EQ(DteSaveTelFile(loaded, again.c_str()), kDteSuccess);
    EXPECT_EQ(readBytes(again), goldenBytes());
}

TEST_F(TelFile, OneRecordWithoutPartsIs112Bytes)
{
    // The cast gives both items the type const char*; with a bare nullptr the braced list would
    // have no single element type.
    for (const char* name : {static_cast<const char*>(nullptr), "Orva Adapter"}) {
        const DteHandle tel = keep(DteCreateTel());
        appendStep(tel, makeRecord(0x1003, 1, 0, name));
        const std::string path = folder.file("one.tel");
        ASSERT_EQ(DteSaveTelFile(tel, path.c_str()), kDteSuccess);
        // A text adds its length word and its characters, without a closing zero: "Orva Adapter"
        // has 12, so that file is 112 + 4 + 12 = 128 bytes.
        EXPECT_EQ(readBytes(path).size(), 112u + (name != nullptr ? 4 + std::strlen(name) : 0));
    }
}

TEST_F(TelFile, FilesThatAreNoTelFilesLoadAsNothingWithStatusZero)
{
    EXPECT_EQ(DteLoadTelFile(folder.file("missing.tel").c_str(), &status, &unbound), 0u);
    EXPECT_EQ(status, kDteSuccess);
    EXPECT_EQ(DteLoadTelFile(nullptr, &status, &unbound), 0u);
    EXPECT_EQ(status, kDteSuccess);
    EXPECT_EQ(DteLoadTelFile(folder.path().c_str(), &status, &unbound), 0u) << "a folder";
    EXPECT_EQ(status, kDteSuccess);
    // No bytes, three bytes that cannot fill the tag word, a tag of 21, and a full record's length
    // with tag 0. What makes a file a TEL is its first word being 20; failing that, the load
    // reports no error.
    for (const Bytes& bytes : {Bytes{}, Bytes{0x14, 0, 0}, hexBytes("15 00 00 00"), Bytes(112, 0)}) {
        EXPECT_EQ(loadBytes(bytes), 0u);
        EXPECT_EQ(status, kDteSuccess);
        EXPECT_EQ(unbound, 0);
    }
}

TEST_F(TelFile, NameIsFoundWithoutRegardToCase)
{
    writeBytes(folder.file("Session.TEL"), goldenBytes());
    // On a file system that distinguishes case this exact name does not exist, so the load has to
    // find the entry by comparing names itself.
    const DteHandle tel = keep(DteLoadTelFile(folder.file("session.tel").c_str(), &status, &unbound));
    EXPECT_NE(tel, 0u);
}

// Every prefix of the golden file but the one that ends after the first step ends inside a
// record or part: each is refused whole.
TEST_F(TelFile, EveryTruncationIsRefusedAndLeavesNothing)
{
    const Bytes golden = goldenBytes();
    const std::uint32_t handles = DteHandleTableSize();
    // Starts at 4 because a shorter file lacks a whole tag and counts as no TEL file, with status
    // 0 instead of a reading failure.
    for (std::size_t size = 4; size < golden.size(); ++size) {
        const DteHandle tel = loadBytes(Bytes(golden.begin(), golden.begin() + static_cast<std::ptrdiff_t>(size)));
        // Cut at 457, the file is complete with one step, so this prefix must load.
        if (size == goldenOffsets().secondStep) {
            ASSERT_NE(tel, 0u);
            EXPECT_EQ(stepsOf(tel).size(), 1u);
            continue;
        }
        EXPECT_EQ(tel, 0u) << size;
        EXPECT_EQ(status, kTelReadFailed) << size;
        // The TEL loaded at size 457 is kept until the test ends. The table is therefore expected
        // to hold the starting number up to 456, and one more from 458 on.
        ASSERT_EQ(DteHandleTableSize(), handles + (tels.empty() ? 0 : 1)) << "nothing loaded half at " << size;
    }
}

struct Corruption {
    const char* name;
    // Edits a fresh copy of the golden bytes, and may change their number as well as their values.
    std::function<void(Bytes&)> change;
    DteStatus status;  // of the load
    bool loads;        // a TEL comes back
};

// GoogleTest finds this by argument lookup, so it must stay in the same namespace as the type.
// Failures then show the case's name and not the raw bytes of the struct.
void PrintTo(const Corruption& c, std::ostream* os) { *os << c.name; }

class TelFileCorruption : public TelFile, public ::testing::WithParamInterface<Corruption> {};

TEST_P(TelFileCorruption, IsRefusedWithItsStatus)
{
    Bytes bytes = goldenBytes();
    GetParam().change(bytes);
    const std::uint32_t handles = DteHandleTableSize();
    const DteHandle tel = loadBytes(bytes);
    EXPECT_EQ(status, GetParam().status);
    EXPECT_EQ(tel != 0, GetParam().loads);
    if (tel == 0) {
        // A refusal must also release whatever had been built before the bad word was reached.
        EXPECT_EQ(DteHandleTableSize(), handles);
    }
}

// Has static storage, so the lambdas below can read it without capturing it.
const GoldenOffsets at = goldenOffsets();

// Only a wrong first tag is refused with success, since the file is then no TEL; the same fault in
// a later record is a reading failure. Counts and sizes are set beyond what 569 bytes can hold:
// bytes 4 and 5 of ff claim 65535 records. Offset 96 of the last record, 553 in the file,
// announces a second text although the file ends with that record. The added bytes begin a record
// with a right tag but cannot complete it. The final function names the tests, so names must be
// unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, TelFileCorruption,
    ::testing::Values(
        Corruption{"FirstTagNot20", [](Bytes& b) { putWord(b, 0, 19); }, kDteSuccess, false},
        Corruption{"LaterRecordTagNot20", [](Bytes& b) { putWord(b, at.secondRecord, 21); }, kTelReadFailed, false},
        Corruption{"RecordCountBeyondTheFile", [](Bytes& b) { b[4] = 0xff; b[5] = 0xff; }, kTelReadFailed, false},
        Corruption{"TextLongerThanTheFile", [](Bytes& b) { putWord(b, at.pathLength, 0xFFFFFFF0); }, kTelReadFailed, false},
        Corruption{"ValueCountBeyondTheFile", [](Bytes& b) { putWord(b, at.valueCount, 0x40000000); }, kTelReadFailed, false},
        Corruption{"StringSizeBeyondTheFile", [](Bytes& b) { putWord(b, at.displaySize, 0x7FFFFFFF); }, kTelReadFailed, false},
        Corruption{"KeyValueOfATypeNoKeyHolds", [](Bytes& b) { putWord(b, at.keyValueType, 4); }, kTelReadFailed, false},
        Corruption{"FileCountBeyondTheFile", [](Bytes& b) { putWord(b, at.fileCount, 0xFFFFFFFF); }, kTelReadFailed, false},
        Corruption{"BytesAfterTheLastStep", [](Bytes& b) { b.insert(b.end(), {20, 0, 0, 0, 1}); }, kTelReadFailed, false},
        Corruption{"PresenceFlagWithoutItsPart", [](Bytes& b) { putWord(b, at.secondStep + 96, 1); }, kTelReadFailed, false},
        // Any non-zero word says present: the part is then read where the next record stands.
        Corruption{"PresenceFlagOfHighBitsOnly", [](Bytes& b) { putWord(b, at.secondStep + 20, 0x80000000); }, kTelReadFailed, false},
        Corruption{"NoIntendedErrorMarker", [](Bytes& b) { putWord(b, 84, 0xFFFFFFFF); }, kDteSuccess, true},
        Corruption{"ConnectionWordIgnored", [](Bytes& b) { putWord(b, 12, 0x12345678); }, kDteSuccess, true}),
    [](const ::testing::TestParamInfo<Corruption>& info) { return info.param.name; });

TEST_F(TelFile, SavedIntendedErrorOfAllOnesLoadsAsNone)
{
    Bytes bytes = goldenBytes();
    // Offset 84 is the first record's intended error, 0x60000916 in the golden file. All ones
    // stands for no error and is turned into 0 on load.
    putWord(bytes, 84, 0xFFFFFFFF);
    const DteHandle tel = loadBytes(bytes);
    ASSERT_NE(tel, 0u);
    EXPECT_EQ(stepsOf(tel)[0]->commands[0].userIntendedError, 0u);
}

// Counts of 0 in a file: a step whose first record counts no records is one record, and empty
// values, key values and file lists come back empty, not absent.
TEST_F(TelFile, CountsOfZeroLoad)
{
    const Bytes golden = goldenBytes();
    // The golden file's last 112 bytes, a record without parts, so the offsets below count from
    // the record's own start.
    const Bytes record(golden.begin() + static_cast<std::ptrdiff_t>(at.secondStep), golden.end());
    Bytes bytes = record;
    bytes[4] = 0;  // count 0
    putWord(bytes, 40, 1);   // values present
    putWord(bytes, 104, 1);  // key list present
    putWord(bytes, 108, 1);  // file list present
    // The parts must stand in the file's order: values, key list, files. The key list has its
    // group and a presence word of 1 before its count of 0.
    const Bytes parts = hexBytes("00 00 00 00"                   // no values
                                 "07 00 00 00 01 00 00 00 00 00 00 00"  // group 7, no key values
                                 "00 00 00 00");                 // no files
    bytes.insert(bytes.end(), parts.begin(), parts.end());
    // An untouched record follows as a second step. It is recognised only if the reader used up
    // exactly the parts before it; otherwise its tag would be looked for in the wrong place.
    bytes.insert(bytes.end(), record.begin(), record.end());
    const DteHandle tel = loadBytes(bytes);
    ASSERT_NE(tel, 0u) << std::hex << status;
    const auto steps = stepsOf(tel);
    ASSERT_EQ(steps.size(), 2u);
    const DteTelCommand& r = steps[0]->commands[0];
    // The 0 from the file is corrected to 1 in memory, which also makes the total below 1 + 1 = 2.
    EXPECT_EQ(r.count, 1);
    ASSERT_NE(r.values, nullptr);
    EXPECT_EQ(r.values->count, 0u);
    ASSERT_NE(r.keyList, nullptr);
    EXPECT_EQ(r.keyList->groupId, 7u);
    ASSERT_NE(r.keyList->values, nullptr);
    EXPECT_EQ(r.keyList->values->count, 0u);
    ASSERT_NE(r.files, nullptr);
    EXPECT_EQ(r.files->count, 0u);
    std::uint32_t total = 0;
    DteCountTelCommands(tel, &total);
    EXPECT_EQ(total, 2u);
}

// Strings and dates that a value does not carry are written empty, never read.
TEST_F(TelFile, ValuesWithoutTheirDataAreWrittenEmpty)
{
    const DteHandle tel = keep(DteCreateTel());
    DteTelCommand* r = makeRecord(0x3002, 1, 0, nullptr);
    r->values = DteAllocAttributeValues(3);
    // Each value has a type but empty braces for its data, so the save has no string or date to
    // take bytes from.
    r->values->list[0] = {1, {DMI_DATATYPE_OCTETSTRING, {}}};
    r->values->list[1] = {2, {DMI_DATATYPE_DISPLAYSTRING, {}}};
    r->values->list[2] = {3, {DMI_DATATYPE_DATE, {}}};
    r->files = DteAllocFileDataList(1);
    r->files->list[0].fileType = DMI_MIF_FILE_DATA;
    r->files->list[0].fileData = static_cast<DmiString*>(std::calloc(1, sizeof(DmiString)));
    // The save has to look for the bytes before it trusts the size: the expected output has a size
    // of 0 here, not 99.
    r->files->list[0].fileData->size = 99;  // a size without bytes
    appendStep(tel, r);
    const std::string path = folder.file("empty.tel");
    ASSERT_EQ(DteSaveTelFile(tel, path.c_str()), kDteSuccess);
    const Bytes bytes = readBytes(path);
    // Drops the 112-byte record, leaving just the parts for the comparison.
    const Bytes parts(bytes.begin() + 112, bytes.end());
    // The missing date is written as "00000000000000.000000+000" and three zeros, keeping its 28
    // bytes, while the strings shrink to a size word of 0.
    EXPECT_EQ(parts, hexBytes("03 00 00 00"
                              "01 00 00 00 07 00 00 00 00 00 00 00"
                              "02 00 00 00 08 00 00 00 00 00 00 00"
                              "03 00 00 00 0b 00 00 00"
                              "30 30 30 30 30 30 30 30 30 30 30 30 30 30 2e 30 30 30 30 30 30 2b 30 30 30 00 00 00"
                              "01 00 00 00 03 00 00 00 00 00 00 00"));
    const DteHandle loaded = loadBytes(bytes);
    ASSERT_NE(loaded, 0u);
    const DmiAttributeValues* values = stepsOf(loaded)[0]->commands[0].values;
    EXPECT_EQ(values->list[0].data.value.str->size, 0u);
    // An empty file entry comes back without a string, unlike an empty octet string value, which
    // comes back as a string of size 0.
    EXPECT_EQ(stepsOf(loaded)[0]->commands[0].files->list[0].fileData, nullptr);
}

struct SaveCase {
    const char* name;
    // A function and not a handle, because the table is built when the tests are registered; the
    // TEL is created only inside the running test, which then keeps it.
    std::function<DteHandle()> tel;
    bool pathGiven;
    DteStatus status;
};

void PrintTo(const SaveCase& c, std::ostream* os) { *os << c.name; }

class TelFileSave : public TelFile, public ::testing::WithParamInterface<SaveCase> {};

// A save that fails leaves the file that was there before as it was, and nothing else.
TEST_P(TelFileSave, RefusesAndLeavesTheOldFile)
{
    const std::string path = folder.file("kept.tel");
    // Three bytes that no save would produce, so any write to the file is noticed.
    writeBytes(path, {1, 2, 3});
    const DteHandle tel = keep(GetParam().tel());
    EXPECT_EQ(DteSaveTelFile(tel, GetParam().pathGiven ? path.c_str() : nullptr), GetParam().status);
    EXPECT_EQ(readBytes(path), (Bytes{1, 2, 3}));
    // Counts the folder's entries: kept.tel alone gives 1, and a partial or temporary file left by
    // the failed save would make it 2.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), std::filesystem::directory_iterator{}), 1) << "no file left behind";
}

DteHandle telWithStep(DteTelCommand* records)
{
    const DteHandle tel = DteCreateTel();
    appendStep(tel, records);
    return tel;
}

// Each case fails for a different reason and must report its own status. NoPath uses a TEL that
// can be saved, so the missing path is the only thing that can stop it.
INSTANTIATE_TEST_SUITE_P(
    Table, TelFileSave,
    ::testing::Values(
        SaveCase{"NoPath", [] { return makeGoldenTel(); }, false, kTelNoPath},
        SaveCase{"NotATel", [] { return DteCreateHandle(dte_handle_type::kWizardCommands); }, true, kNotATestScript},
        SaveCase{"NoStep", [] { return DteCreateTel(); }, true, kListEmpty},
        SaveCase{"StepWithoutCommands",
                 [] {
                     const DteHandle tel = DteCreateTel();
                     // The step is there but has no records, which is reported differently from a
                     // TEL without steps.
                     DteHandleAppend(tel, 1, DteNewTelStep(nullptr));
                     return tel;
                 },
                 true, kTelNoCommands},
        SaveCase{"KeyValueOfATypeNoKeyHolds",
                 [] {
                     DteTelCommand* r = makeRecord(0x3005, 1, 5, "Comp");
                     r->keyList = new DteKeyValueList(5, 7, 0);
                     r->keyList->SetCount(1);
                     // Type 4 is accepted among a record's ordinary values, as in the golden TEL,
                     // but not in a key list.
                     r->keyList->values->list[0] = {1, {4, {}}};
                     // A step that can be saved comes first, so the bad key value is met only in
                     // the second step and the old file must survive even then.
                     const DteHandle tel = telWithStep(makeRecord(0x1003, 1, 0, nullptr));
                     appendStep(tel, r);
                     return tel;
                 },
                 true, kTelWriteFailed}),
    [](const ::testing::TestParamInfo<SaveCase>& info) { return info.param.name; });

TEST_F(TelFile, SaveIntoAFolderThatIsNotThereCannotOpen)
{
    const DteHandle tel = keep(makeGoldenTel());
    // The save does not create the folder "none", and reports the failure to open apart from a
    // failure to write.
    EXPECT_EQ(DteSaveTelFile(tel, folder.file("none/x.tel").c_str()), kTelOpenFailed);
}

TEST_F(TelFile, SaveAcceptsBackslashes)
{
    const DteHandle tel = keep(makeGoldenTel());
    const std::string path = folder.path() + "\\back.tel";
    ASSERT_EQ(DteSaveTelFile(tel, path.c_str()), kDteSuccess);
    // Reading through the fixture's own path shows that the backslash was taken as a separator and
    // did not become part of the file's name.
    EXPECT_EQ(readBytes(folder.file("back.tel")), goldenBytes());
}

}  // namespace
