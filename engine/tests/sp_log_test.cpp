// The SP log: connection and handle lines, strings, octet strings, intended errors, statuses,
// data unions, row requests and file data lists; and the log file, its place and its failures.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/dte_log.h"
#include "splog/sp_log.h"

namespace {

// Passes known values to the log's formatting functions and compares the exact lines that come
// out. A monitor sender appends them to one static vector; the SpLog fixture empties it, installs
// the sender and selects monitor output with volatile values shown, and take() removes what has
// gathered so that a test can check in steps. SpLogFile adds a fresh folder for the file tests,
// which set the options, open the file, write and close it in that order.
std::vector<std::string>& captured()
{
    static std::vector<std::string> lines;
    return lines;
}

// Stores a copy, so the pointer need only be valid during the call.
std::uint16_t capture(const char* line)
{
    captured().emplace_back(line);
    return 1;
}

// Logs to a capturing Test Monitor only; each test reads the lines it produced.
class SpLog : public ::testing::Test {
protected:
    void SetUp() override
    {
        captured().clear();
        DteSetMonitorSender(&capture);
        setOptions(1, 0, 1);
    }
    // Log options and sender are shared by the whole process, so they are reset here; otherwise
    // the next test would start with this one's settings. The file is closed while its options
    // still stand.
    void TearDown() override
    {
        DteCloseLogFile();
        DteSetMonitorSender(nullptr);
        DteLogOptions off{};
        DteSetLogOptions(&off);
    }
    // Returns the result of DteSetLogOptions: 1 on success, 0 when the named file cannot be
    // created, as the file tests check.
    static std::uint16_t setOptions(std::uint16_t showVolatile, std::uint16_t toFile, std::uint16_t toMonitor,
                                    const char* name = nullptr, std::uint16_t truncate = 0)
    {
        DteLogOptions o;
        o.showVolatile = showVolatile;
        o.logToFile = toFile;
        o.logToMonitor = toMonitor;
        o.truncate = truncate;
        o.fileName = name;
        return DteSetLogOptions(&o);
    }
    static std::vector<std::string> take()
    {
        std::vector<std::string> lines;
        // The swap leaves the shared vector empty, so the next call returns only later lines.
        lines.swap(captured());
        return lines;
    }
    // Wraps the caller's bytes without copying them; they must outlive the result. The cast only
    // satisfies the field's type.
    static DmiString str(const char* bytes, std::uint32_t size) { return DmiString{size, const_cast<char*>(bytes)}; }
};

using Lines = std::vector<std::string>;

TEST_F(SpLog, ConnectionAndHandleLinesHideVolatileValues)
{
    DteLogConnectionView view{true, "far.example", "dce", "ncacn_ip_tcp", 2};
    // With volatile values hidden, only the logical connection number still shows its value.
    setOptions(0, 0, 1);
    DteLogHandleLine(0x1234);
    DteLogConnectionLines(view);
    EXPECT_EQ(take(), (Lines{"  handle:  VOLATILE", "    Target Name:    VOLATILE", "    RPC Type:       VOLATILE",
                             "    Transport Type: VOLATILE", "    Logical Connection Number:  2"}));

    setOptions(1, 0, 1);
    DteLogHandleLine(0x1234);
    DteLogConnectionLines(view);
    EXPECT_EQ(take(), (Lines{"  handle:  0x1234", "    Target Name:    far.example", "    RPC Type:       dce",
                             "    Transport Type: ncacn_ip_tcp", "    Logical Connection Number:  2"}));

    // A default view stands for a null connection and prints its own text, even though volatile
    // values are shown here.
    DteLogConnectionLines(DteLogConnectionView{});
    EXPECT_EQ(take(), (Lines{"    Target Name:     Unknown... NULL connection handle",
                             "    RPC Type:        Unknown... NULL connection handle",
                             "    Transport Type:  Unknown... NULL connection handle",
                             "    Logical Connection Number:  Unknown... NULL connection handle"}));
}

TEST_F(SpLog, DmiStringBodies)
{
    const char abc[3] = {'a', 'b', 'c'};  // no NUL: the body must stop at its size
    // The five cases differ in what is absent: a null string prints size 0 and <NULL>, a zero size
    // prints <Empty String>, and a null body keeps its size of 5 but prints <NULL>. The size
    // counts a final NUL, so "hello" has size 6.
    const DmiString noNul = str(abc, 3);
    const DmiString empty = str("x", 0);
    const DmiString noText = str(nullptr, 5);
    const DmiString text = str("hello", 6);
    DteLogDmiString(nullptr, 4);
    DteLogDmiString(&empty, 4);
    DteLogDmiString(&noText, 0);
    DteLogDmiString(&text, 2);
    DteLogDmiString(&noNul, 0);
    EXPECT_EQ(take(), (Lines{"    Size: 0", "    Body: <NULL>", "    Size: 0", "    Body: <Empty String>", "Size: 5",
                             "Body: <NULL>", "  Size: 6", "  Body: hello", "Size: 3", "Body: abc"}));

    const std::string big(5000, 'z');
    // 5000 characters plus the NUL give 5001. With an indent of 10, the body is cut to 4086 - 10 =
    // 4076 characters and loses its label.
    const DmiString large = str(big.c_str(), 5001);
    DteLogDmiString(&large, 10);
    const Lines lines = take();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "          Size: 5001");
    EXPECT_EQ(lines[1], std::string(4076, 'z')) << "a long body is written alone, cut to 4086 less the indent";
}

TEST_F(SpLog, OctetStringsAreEscaped)
{
    // The last byte is 0, so it is dropped from the body although the size still counts it as the
    // fourth byte.
    const char bytes[] = {0x41, 0x0A, 0x22, 0x00};
    const DmiString s = str(bytes, 4);
    DteLogOctetString(&s, 4);
    EXPECT_EQ(take(), (Lines{"    Size: 4", "    Body: A\\n\\\""}));

    // The 0 byte is followed by q, so it is not final and is written as an escape.
    const char mixed[] = {'\\', 0x07, 0x0D, 0x01, static_cast<char>(0xFF), 0x00, 'q'};
    const DmiString m = str(mixed, sizeof mixed);
    EXPECT_EQ(DteEscapeOctets(&m), "\\\\\\a\\r\\x01\\xFF\\x00q") << "only a final 0 byte is dropped";

    // A byte of value 1 becomes four characters. The cut at 4086 ignores escape borders: 1021
    // whole escapes fill 4084 characters and the line ends with half of another.
    const std::string big(3000, '\x01');  // escapes to 12000 characters
    const DmiString large = str(big.c_str(), 3000);
    DteLogOctetString(&large, 0);
    const Lines lines = take();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].substr(0, 8), "\\x01\\x01");
    EXPECT_EQ(lines[1].size(), 4086u) << "the escaped body is cut and written alone";
}

TEST_F(SpLog, IntendedErrorsShowTheExpectedDmiStatus)
{
    // A list ends at its first 0. An empty or null list prints nothing, not even the heading.
    const std::uint32_t none[] = {0};
    DteLogIntendedErrors(none);
    DteLogIntendedErrors(nullptr);
    EXPECT_TRUE(take().empty());

    // The 0x6000.... codes are translated to the DMI status they should provoke, 0x60000916 to
    // 0x105 for example, while 0x203 is already such a status and is printed as it is.
    const std::uint32_t list[] = {0x60000916, 0x60000914, 0x60000917, 0x203, 0};
    DteLogIntendedErrors(list);
    EXPECT_EQ(take(), (Lines{" ", "  User Intended Error(s):", "    <0x105> Illegal Keys: Duplicate Row",
                             "    <0x106> Illegal to set:  NULL language", "    <0x21B> Attribute Value not equal Key Value",
                             "    <0x203> Illegal Handle"}));
}

TEST_F(SpLog, StatusAndWarningLines)
{
    DteLogErrorStatus(0x503);
    DteLogSubmitWarning("DmiGetConfig", 3);
    EXPECT_EQ(take(), (Lines{"  ErrorStatus:  0x503", "  Error Description:  RPC Server Unavailable", " ", " ",
                             "  !!WARNING!!  Unable to submit this command: DmiGetConfig", "    Connection #3 does not exist.",
                             " "}));
}

TEST_F(SpLog, DataUnionsByType)
{
    DmiString text = str("abc", 4);
    DmiDate date{};
    std::snprintf(date.bytes, sizeof date.bytes, "%s", "19990102030405.000000+060");
    struct Case {
        DmiDataUnion value;
        Lines lines;
    };
    // The cases hold pointers to text and date above, which therefore have to live until the loop
    // has finished.
    std::vector<Case> cases;
    DmiDataUnion u{};
    u.type = 5;
    // Integers are printed as unsigned 32-bit values, so -1 appears as 4294967295.
    u.value.integer = -1;
    cases.push_back({u, {"[DmiDataUnion]", "  Data Type: Integer", "  Value:     4294967295"}});
    // Cleared before the next case so that no member of the previous one remains in the union.
    u = {};
    u.type = 2;
    // Printed as two 32-bit halves, the high one first: 0x5 and 0x7.
    u.value.counter64 = 0x0000000500000007ull;
    cases.push_back({u, {"[DmiDataUnion]", "  Data Type: Counter64", "  Value:     0x5:0x7"}});
    u = {};
    u.type = 8;
    u.value.str = &text;
    cases.push_back({u, {"[DmiDataUnion]", "  Data Type: DisplayString", "    Size: 4", "    Body: abc"}});
    u = {};
    u.type = 11;
    u.value.date = &date;
    cases.push_back({u, {"[DmiDataUnion]", "  Data Type: Date", "  Value: 19990102030405.000000+060"}});
    u = {};
    u.type = 11;
    cases.push_back({u, {"[DmiDataUnion]", "  Data Type: Date", "  Value: <NULL>"}});
    u = {};
    // A type without a printer of its own leaves just the heading.
    u.type = 4;
    cases.push_back({u, {"[DmiDataUnion]"}});
    for (const Case& c : cases) {
        DteLogDataUnion(&c.value, 0);
        EXPECT_EQ(take(), c.lines) << "type " << c.value.type;
    }
    DteLogDataUnion(nullptr, 2);
    EXPECT_EQ(take(), (Lines{"  [DmiDataUnion]", "    NULL Data Union"}));
}

TEST_F(SpLog, RowRequestWithAnUnknownModeRepeatsTheGroupLine)
{
    // The third value, 9, is the unknown mode, and the repeated group line stands where the mode
    // would be printed. The two null pointers give an empty key list and an id list that means all
    // attributes.
    DmiRowRequest request{5, 6, 9, nullptr, nullptr};
    DteLogRowRequest(&request);
    EXPECT_EQ(take(), (Lines{"      [DmiRowRequest]", "        compId:       0x5 (5)", "        groupId:      0x6 (6)",
                             "        groupId:      0x6 (6)", "        keyList:", "          No AttributeValues",
                             "        end keyList", "        ids:", "          [DmiAttributeIds]", "            size: 0",
                             "            <All attributes from specified group and row will be returned>",
                             "        end ids", " "}));
}

TEST_F(SpLog, FileDataListByEntryKind)
{
    DmiString name = str("a.mif", 6);
    // Both entries carry the same string, so the difference in output comes from the type alone:
    // type 2 prints it, type 3 withholds it.
    DmiFileDataInfo entries[] = {{2, &name}, {3, &name}};
    DmiFileDataList list{2, entries};
    DteLogFileDataList(&list);
    EXPECT_EQ(take(), (Lines{"    [DmiFileDataList]", "      File Data List Count:  2", "      [DmiFileDataInfo]",
                             "        [DmiFileType]", "          DMI MIF file name", " ", "        File Data",
                             "          Size: 6", "          Body: a.mif", " ", "      [DmiFileDataInfo]",
                             "        [DmiFileType]", "          DMI MIF file contents", " ",
                             "          <fileData contains a string that holds the information>",
                             "          <This data will not be reproduced here>", " "}));
}

TEST_F(SpLog, LongFormattedLinesAreBounded)
{
    const std::string big(10000, 'y');
    // The arguments make 10001 characters. The result is one shortened line, not several.
    DteLogFormat("%s%s", "x", big.c_str());
    const Lines lines = take();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].size(), kDteLogLineMax - 1);
}

class SpLogFile : public SpLog {
protected:
    // Initialised when the fixture object is built, at which point the current test is already
    // known. The test name keeps the folders of different tests apart.
    std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                ("splog-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
    void SetUp() override
    {
        SpLog::SetUp();
        // A run that broke off may have left a folder of the same name, and its old text would
        // upset the comparisons.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    void TearDown() override
    {
        // Closes the log file before its folder is removed.
        SpLog::TearDown();
        std::filesystem::remove_all(dir);
    }
    static std::string read(const std::filesystem::path& p)
    {
        std::ifstream in(p);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

TEST_F(SpLogFile, WritesAppendsAndTruncates)
{
    const std::string path = (dir / "run.log").string();
    // The last argument asks for truncation. Setting the options already creates the file, but
    // lines go into it only after DteOpenLogFile.
    ASSERT_EQ(setOptions(1, 1, 0, path.c_str(), 1), 1);
    EXPECT_TRUE(std::filesystem::exists(path)) << "the file is created at once";
    ASSERT_EQ(DteOpenLogFile(), 1);
    DteLogLine("one");
    DteLogBlankLine();
    DteCloseLogFile();
    // Without truncation the earlier text stays and "two" is appended. The blank line is empty in
    // the file, whereas the monitor receives a single space.
    ASSERT_EQ(setOptions(1, 1, 0, path.c_str(), 0), 1);
    ASSERT_EQ(DteOpenLogFile(), 1);
    DteLogLine("two");
    DteCloseLogFile();
    EXPECT_EQ(read(path), "one\n\ntwo\n");
    EXPECT_TRUE(take().empty()) << "the Test Monitor is off";

    ASSERT_EQ(setOptions(1, 1, 0, path.c_str(), 1), 1);
    EXPECT_EQ(read(path), "") << "truncate empties the file";
}

TEST_F(SpLogFile, MonitorOnlyTouchesNoFileAndBadPathsFail)
{
    const std::string path = (dir / "never.log").string();
    ASSERT_EQ(setOptions(1, 0, 1, path.c_str()), 1);
    EXPECT_EQ(DteOpenLogFile(), 0);
    DteLogLine("line");
    DteLogBlankLine();
    DteCloseLogFile();
    EXPECT_EQ(take(), (Lines{"line", " "}));
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_STREQ(DteLogFileName(), "") << "no name is kept while logging to file is off";

    // The parent folder does not exist and is not created for a named file, so both calls return
    // 0. The monitor setting from the same call still takes effect.
    const std::string bad = (dir / "missing" / "x.log").string();
    EXPECT_EQ(setOptions(1, 1, 1, bad.c_str()), 0);
    EXPECT_EQ(DteOpenLogFile(), 0);
    DteLogLine("still shown");
    EXPECT_EQ(take(), (Lines{"still shown"})) << "the Test Monitor still receives lines";
}

TEST_F(SpLogFile, DefaultFileLivesInTheUsersDataFolder)
{
    const char* old = std::getenv("XDG_DATA_HOME");
    // Copied before setenv, which may invalidate the pointer returned by getenv.
    const std::string saved = old != nullptr ? old : "";
    ::setenv("XDG_DATA_HOME", dir.c_str(), 1);
    // A null name selects the default path, and here the velt2 folder is created along with the
    // file.
    EXPECT_EQ(setOptions(1, 1, 0, nullptr), 1);
    EXPECT_EQ(std::string(DteLogFileName()), (dir / "velt2" / "veltlog.log").string());
    EXPECT_TRUE(std::filesystem::exists(dir / "velt2" / "veltlog.log"));
    // Tests the pointer, not the text, so a variable that was set but empty is restored as empty
    // and not removed.
    if (old != nullptr) {
        ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
    } else {
        ::unsetenv("XDG_DATA_HOME");
    }
}

}  // namespace
