// Compiler messages: the layout of their lines, severities, and the listing (highest severity,
// fatal end of pass, pages, removal when empty, counting without a listing).
#include "front_fixture.h"
#include "messages.h"

namespace {

// Gives the tests that write a listing the scratch folder and fresh state of FrontTest; the
// formatting tests below need neither and use plain TEST.
class MessagesTest : public FrontTest {};

TEST(MessageTexts, LinesAreLaidOutOnTabStops)
{
    struct Case {
        uint32_t line, column;
        MifMessageCode code;
        const char* text;
    };
    // The subject starts at the next multiple of eight columns, always after at least one space.
    // "ERROR:  3401 (12, 5)" is 20 characters and gets 4 spaces to reach 24, while "WARNING:2530
    // (100, 1000)" already ends at 24 and gets a full 8. The last three rows cover a known subject
    // with an unknown text, an unknown severity, and a known severity with an unknown subject.
    const Case cases[] = {
        {12, 5, 3401, "ERROR:  3401 (12, 5)    Source - Illegal character\r\n"},
        {3, 40, 2420, "WARNING:2420 (3, 40)    Source - Illegal size\r\n"},
        {0, 0, 4900, "FATAL:  4900 (0, 0)     File - Unknown Error\r\n"},
        {7, 1, 4306, "FATAL:  4306 (7, 1)     Literal - Unexpected end of file\r\n"},
        {1, 2, 1643, "INFO:   1643 (1, 2)     Component - Unused table template\r\n"},
        {100, 1000, 2530, "WARNING:2530 (100, 1000)        Attribute - Feature is not currently implemented\r\n"},
        {1, 1, 3519, "ERROR:  3519 (1, 1)     Attribute - Expecting a value, path value or \"direct-interface\"\r\n"},
        {4000000000u, 70000, 3565, "ERROR:  3565 (4000000000, 70000)        Enum - Expecting a statement\r\n"},
        {1, 1, 1898, "INFO:   1898 (1, 1)     Table Template - Unknown Error\r\n"},
        {1, 1, 999, "UNKNOWN:999 (1, 1)      Unknown Subject - Unknown Error\r\n"},
        {1, 1, 2960, "WARNING:2960 (1, 1)     Unknown Subject - Unknown Error\r\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MifFormatMessageLine(c.line, c.column, c.code), c.text) << c.code;
    }
}

TEST(MessageTexts, SeverityLevelsAndWeights)
{
    // The level is the thousands digit for 1 to 4 and 0 for codes outside that range, both below
    // (999) and above (5000).
    EXPECT_EQ(MifSeverityLevel(3401), 3);
    EXPECT_EQ(MifSeverityLevel(999), 0);
    EXPECT_EQ(MifSeverityLevel(5000), 0);
    EXPECT_EQ(MifSeverityValue(1643), 1000u);
    EXPECT_EQ(MifSeverityValue(999), 4000u);  // outside 1000..4999 weighs as FATAL
    EXPECT_EQ(MifSubjectName(3030), "Comment");  // below 100 still counts as Comment
    EXPECT_EQ(MifErrorText(3030), "Unknown Error");
    EXPECT_EQ(MifSubjectName(2530), "Attribute");
    EXPECT_EQ(MifErrorText(2530), "Feature is not currently implemented");
    EXPECT_EQ(MifSubjectName(3560), "Enum");
    EXPECT_EQ(MifErrorText(3553), "Illegal value");
    EXPECT_EQ(MifErrorText(3448), "Unknown Error");
    // The two ends of the 32-bit range: zero must still give one digit, and the largest value
    // needs ten.
    EXPECT_EQ(MifUlongToText(0), "0");
    EXPECT_EQ(MifUlongToText(4294967295u), "4294967295");
}

TEST_F(MessagesTest, ListingKeepsHighestSeverityAndEndsPassOnFatal)
{
    MifResetMessages();
    ASSERT_EQ(MifCreateErrFile(dir.path("run.err")), 0);
    EXPECT_EQ(MifReportMessage(1, 1, 2420), 0);
    EXPECT_EQ(MifReportMessage(2, 1, 1643), 0);
    // The INFO message came after the WARNING, yet 2000 stays: the value is the maximum so far,
    // not the latest.
    EXPECT_EQ(MifHighestSeverity(), 2000u);
    EXPECT_EQ(MifReportMessage(3, 1, 3401), 0);
    EXPECT_EQ(MifHighestSeverity(), 3000u);
    bool stopped = false;
    try {
        // A FATAL message does not return but throws MifFatalStop carrying 4000. The checks after
        // the catch show that its severity was counted and its line written before the throw.
        MifReportMessage(0, 0, 4900);
    } catch (const MifFatalStop& stop) {
        stopped = stop.value == 4000;
    }
    EXPECT_TRUE(stopped);
    EXPECT_EQ(MifHighestSeverity(), 4000u);
    // The listing is compared only after closing. Its lines stand in the order reported, not
    // sorted by severity.
    ASSERT_EQ(MifCloseErrFile(), 0);
    EXPECT_EQ(dir.read("run.err"),
              "WARNING:2420 (1, 1)     Source - Illegal size\r\n"
              "INFO:   1643 (2, 1)     Component - Unused table template\r\n"
              "ERROR:  3401 (3, 1)     Source - Illegal character\r\n"
              "FATAL:  4900 (0, 0)     File - Unknown Error\r\n");
}

TEST_F(MessagesTest, ListingRunsAcrossPagesAndIsCutToWhatWasWritten)
{
    MifResetMessages();
    ASSERT_EQ(MifCreateErrFile(dir.path("long.err")), 0);
    std::string expected;
    // Each line is 59 bytes, since the position always fits before column 24, so 40 lines make
    // 2360 bytes.
    for (uint32_t i = 1; i <= 40; ++i) {
        EXPECT_EQ(MifReportMessage(i, i, 1643), 0);
        expected += MifFormatMessageLine(i, i, 1643);
    }
    ASSERT_EQ(MifCloseErrFile(), 0);
    // Guards the test itself: if the lines became too short to pass two 512-byte pages, the
    // comparison below would no longer exercise page changes.
    EXPECT_GT(expected.size(), 2u * 512u);
    EXPECT_EQ(dir.read("long.err"), expected);
}

TEST_F(MessagesTest, EmptyListingIsRemoved)
{
    MifResetMessages();
    ASSERT_EQ(MifCreateErrFile(dir.path("empty.err")), 0);
    // The file exists as soon as it is created, so its absence after closing shows a removal and
    // not a file that was never made.
    EXPECT_TRUE(dir.exists("empty.err"));
    ASSERT_EQ(MifCloseErrFile(), 0);
    EXPECT_FALSE(dir.exists("empty.err"));
    EXPECT_EQ(MifHighestSeverity(), 0u);
}

TEST_F(MessagesTest, MessagesWithoutListingStillCount)
{
    MifResetMessages();
    // With no listing open the report returns 2 instead of 0, but the severity still rises to
    // 3000. Closing a listing that was never opened gives 2 as well.
    EXPECT_EQ(MifReportMessage(1, 1, 3401), 2);
    EXPECT_EQ(MifHighestSeverity(), 3000u);
    EXPECT_EQ(MifCloseErrFile(), 2);
}

}  // namespace
