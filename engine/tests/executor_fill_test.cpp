// Filling request blocks from TEL records: install files with their folder and contents, the
// counted NUL of language and class strings, and the row keys and values copied, not lent.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "dmi/dmistruct.h"
#include "engine/dte_key_values.h"
#include "engine/dte_tel.h"
#include "run/executor_fill.h"
#include "run/request_block.h"
#include "run/run_state.h"

namespace {

// The size is taken as it stands, so a NUL counted in it ends up in the result, and the expected
// text must then include it.
std::string textOf(const DmiString* s) { return s != nullptr && s->body != nullptr ? std::string(s->body, s->size) : "<none>"; }

class ExecutorFill : public ::testing::Test {
protected:
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "engine-fill-test";
    DteTelCommand record;
    DteRequestBlock block;

    void SetUp() override
    {
        std::filesystem::create_directories(dir);
        std::lock_guard lock(DteRunStateOf().directoryMutex);
        DteRunStateOf().dataDirectory = dir.string() + "/";
    }
    void TearDown() override
    {
        // block is a member of the fixture, so its members are released but not the block itself.
        DteFreeRequestBlock(&block, kDteFreeAllMembers);
        DteFreeFileDataList(record.files, 1);
        record.files = nullptr;
        // Released with free, so a test must allocate this text with malloc.
        std::free(record.classOrLanguage);
        record.classOrLanguage = nullptr;
        std::filesystem::remove_all(dir);
        std::lock_guard lock(DteRunStateOf().directoryMutex);
        DteRunStateOf().dataDirectory.clear();
    }
    void addFile(std::uint32_t index, std::uint32_t type, const char* name)
    {
        record.files->list[index].fileType = type;
        DteSetDmiStringText(&record.files->list[index].fileData, name);
    }
};

TEST_F(ExecutorFill, InstallFilesGetTheDirectoryAndTheirContents)
{
    // The temporary stream closes at the end of this statement, so the text is written before the
    // request is filled.
    std::ofstream(dir / "comp.mif") << "Start Component";
    record.command = 0x4001;
    record.count = 1;
    record.files = DteAllocFileDataList(4);
    addFile(0, 2, "/elsewhere/full.mif");
    addFile(1, 2, "bare.mif");
    addFile(2, 3, "comp.mif");
    addFile(3, 3, "missing.mif");
    ASSERT_TRUE(DteFillRequest(&block, &record, nullptr));
    ASSERT_NE(block.files, nullptr);
    ASSERT_EQ(block.files->count, 4u);
    // Type 2 entries stay names: a path with a directory is kept, a bare name gets the data
    // directory in front. The 19 characters of this path and its NUL make 20.
    EXPECT_EQ(textOf(block.files->list[0].fileData), std::string("/elsewhere/full.mif", 20));
    EXPECT_EQ(textOf(block.files->list[1].fileData), dir.string() + "/" + std::string("bare.mif", 9));
    // Type 3 entries are replaced by the contents of the file, here 15 bytes with no NUL counted.
    EXPECT_EQ(textOf(block.files->list[2].fileData), "Start Component") << "a contents entry carries the file";
    EXPECT_EQ(block.files->list[3].fileData->size, 0u) << "an unreadable file never leaves its name in place";
    EXPECT_EQ(textOf(record.files->list[1].fileData), std::string("bare.mif", 9)) << "the record keeps its own list";
}

TEST_F(ExecutorFill, LanguageAndClassStringsCountTheirNul)
{
    record.command = 0x1005;
    record.count = 1;
    EXPECT_TRUE(DteFillRequest(&block, &record, nullptr));
    ASSERT_NE(block.language, nullptr);
    EXPECT_EQ(block.language->size, 0u) << "no text: a language of size 0";
    // The block is filled again below, so what the first fill allocated is released first.
    DteFreeRequestBlock(&block, kDteFreeAllMembers);

    record.classOrLanguage = static_cast<char*>(std::malloc(4));
    std::snprintf(record.classOrLanguage, 4, "abc");
    EXPECT_TRUE(DteFillRequest(&block, &record, nullptr));
    ASSERT_NE(block.language, nullptr);
    EXPECT_EQ(block.language->size, 4u);

    record.command = 0x3005;
    EXPECT_FALSE(DteFillRequest(&block, &record, nullptr)) << "rows need their group in the internal database";
}

}  // namespace

namespace {

TEST(ExecutorAddRow, KeysAndValuesAreCopiedNotLent)
{
    DteTelCommand record;
    record.command = 0x3005;
    record.componentId = 5;
    record.groupId = 6;
    record.values = DteAllocAttributeValues(1);
    record.values->list[0].id = 2;
    record.values->list[0].data.type = 8;
    DteSetDmiStringText(&record.values->list[0].data.value.str, "value");
    record.keyList = new DteKeyValueList(5, 6, 0);
    // The values are handed to the key list here, and the test does not free them on its own.
    record.keyList->AdoptValues(DteAllocAttributeValues(1));
    record.keyList->values->list[0].id = 1;
    record.keyList->values->list[0].data.type = 5;
    record.keyList->values->list[0].data.value.integer = 3;
    DmiString* className = nullptr;
    DteSetDmiStringText(&className, "Vendor|Table|001");

    DteRequestBlock* block = DteInitRequestBlock(nullptr);
    ASSERT_TRUE(DteFillAddRowData(block, record, className));
    ASSERT_NE(block->rowData, nullptr);
    // A reference into the block, so it must not be used once the block is freed below.
    const DmiRowData& row = block->rowData->list[0];
    EXPECT_EQ(row.compId, 5u);
    EXPECT_EQ(row.groupId, 6u);
    ASSERT_NE(row.keyList, nullptr);
    EXPECT_NE(row.keyList, record.keyList->values);
    EXPECT_EQ(row.keyList->list[0].data.value.integer, 3);
    ASSERT_NE(row.values, nullptr);
    EXPECT_NE(row.values->list[0].data.value.str, record.values->list[0].data.value.str);
    EXPECT_TRUE(DteDmiStringEqualsText("Vendor|Table|001", row.className, 1));
    // DteInitRequestBlock was given null and supplied this block, so the block itself is released
    // along with its members.
    DteFreeRequestBlock(block, kDteFreeEverything);
    EXPECT_TRUE(DteDmiStringEqualsText("value", record.values->list[0].data.value.str, 1))
        << "the record's values survive the request (the sanitizers catch a double free)";
    DteFreeDmiString(className);
    DteFreeAttributeValues(record.values, 1);
    delete record.keyList;
}

}  // namespace
