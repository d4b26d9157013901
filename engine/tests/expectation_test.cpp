// Expectation files: every table of the workbench applied to a component's attributes, and where
// the EXP is looked for.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "database/database.h"
#include "db_fixture_engine.h"
#include "engine/dte_handle.h"
#include "expectation/expectation.h"
#include "install_fixture_engine.h"
#include "platform/timing.h"

namespace {

using namespace dte_status;
using enginetest::ExpectationTable;

const std::vector<std::pair<std::uint32_t, std::string>> kWordColumns = {
    {100, "Integer"}, {101, "Integer"}, {102, "Integer"}};
const std::vector<std::pair<std::uint32_t, std::string>> kInitialColumns = {
    {100, "Integer"}, {101, "Integer"}, {102, "Integer"},   {103, "Integer"},
    {104, "Counter64"}, {105, "String(32)"}, {106, "Date"}};
const std::vector<std::pair<std::uint32_t, std::string>> kNumericColumns = {
    {100, "Integer"},   {101, "Integer"},   {102, "Integer"}, {103, "Integer"},
    {104, "Integer"},   {105, "Counter64"}, {106, "Counter64"}, {107, "Integer"}};
const std::vector<std::pair<std::uint32_t, std::string>> kStringDateColumns = {
    {100, "Integer"}, {101, "Integer"}, {102, "Integer"}, {103, "String(32)"}, {104, "Date"}};
const std::vector<std::pair<std::uint32_t, std::string>> kPortColumns = {
    {1, "Integer"}, {2, "String(16)"}, {3, "Counter64"}, {4, "Date"}};

constexpr const char* kZeroDate = "\"00000000000000.000000+000\"";

ExpectationTable persistence(std::vector<std::vector<std::string>> rows)
{
    return {10, "VELT|Data Persistence|001", kWordColumns, std::move(rows)};
}
ExpectationTable numeric(std::vector<std::vector<std::string>> rows)
{
    return {12, "VELT|Numeric Value Range|001", kNumericColumns, std::move(rows)};
}

// Every workbench table once.
std::vector<ExpectationTable> everyClass()
{
    return {
        persistence({{"1", "2", "4"}}),
        {11, "VELT|Attribute Timeout Definition|001", kWordColumns, {{"3", "3", "90"}}},
        {13, "VELT|Initial Value|001", kInitialColumns,
         {{"1", "3", "5", "42", "0", "\"\"", kZeroDate},
          {"3", "2", "8", "0", "0", "\"label0\"", kZeroDate},
          {"3", "3", "2", "0", "123456789012", "\"\"", kZeroDate}}},
        numeric({{"1", "3", "5", "0", "10", "0", "0", "5"},
                 {"3", "3", "2", "0", "0", "100", "5000000000", "1"},
                 {"1", "3", "5", "20", "30", "0", "0", "1"}}),
        {14, "VELT|String - Date Value Range|001", kStringDateColumns,
         {{"3", "2", "8", "\"eth9\"", kZeroDate}, {"3", "4", "11", "\"\"", "\"19990101000000.000000+000\""}}},
        {3, "VELT|Table Definition|Ports", kPortColumns,
         {{"7", "\"x7\"", "70", "\"20000101000000.000000+000\""}, {"8", "\"x8\"", "80", kZeroDate}}},
    };
}

struct Installed {
    DteStatus status = 0;
    const DteComponentRecord* component = nullptr;
    const DteAttributeRecord* attribute(DmiId group, DmiId id) const
    {
        return DteDbAttribute(DteDbGroup(component, group), id);
    }
};

struct ExpCase {
    const char* name;
    std::string text;  // the EXP file
    DteStatus status;
    std::function<void(const Installed&)> check;
};

class Expectations : public ::testing::Test {
protected:
    platform::TimingOverride quick{[] {
        platform::TimingProfile t;
        t.bifAttributePauseMs = 0;
        return t;
    }()};
    enginetest::TempFolder folder;
    std::string mif = folder.write("Fixture-Card.Mif", enginetest::kFixtureMif);
};

TEST_F(Expectations, OneTableOfFiles)
{
    const std::vector<ExpCase> cases = {
        {"EveryClass", enginetest::expectationFile(everyClass()), 0,
         [](const Installed& i) {
             EXPECT_EQ(i.attribute(1, 2)->persistence, 4u);
             EXPECT_EQ(i.attribute(3, 3)->timeout, 90u);
             EXPECT_EQ(DteDbRowValue(i.attribute(1, 3), 1)->value.integer, 42);
             const DmiString* label = DteDbRowValue(i.attribute(3, 2), 1)->value.str;
             EXPECT_EQ(std::string(label->body, label->size), std::string("label0", 7));
             const DteAttributeRecord* secret = i.attribute(1, 3);
             ASSERT_EQ(secret->rangeCount, 2u) << "two ranges, another attribute's row between them";
             EXPECT_EQ(secret->ranges->minimumLow, 0u);
             EXPECT_EQ(secret->ranges->maximumLow, 10u);
             EXPECT_EQ(secret->ranges->step, 5u);
             EXPECT_EQ(secret->ranges->next->minimumLow, 20u);
             const DteValueRange* wide = i.attribute(3, 3)->ranges;
             ASSERT_NE(wide, nullptr);
             EXPECT_EQ(wide->maximumLow, static_cast<std::uint32_t>(5000000000ull));
             EXPECT_EQ(wide->maximumHigh, 1u);
             const DteValueRange* allowed = i.attribute(3, 2)->ranges;
             ASSERT_NE(allowed, nullptr);
             EXPECT_EQ(std::string(allowed->string->body, allowed->string->size), std::string("eth9", 5));
             ASSERT_NE(i.attribute(3, 4)->ranges, nullptr);
             EXPECT_EQ(std::string(i.attribute(3, 4)->ranges->date.bytes, 14), "19990101000000");
             // The table definition replaces rows 1 and 2; row 3 stays.
             EXPECT_EQ(DteDbRowValue(i.attribute(3, 1), 1)->value.integer, 7);
             EXPECT_EQ(DteDbRowValue(i.attribute(3, 1), 2)->value.integer, 8);
             EXPECT_EQ(DteDbRowValue(i.attribute(3, 1), 3)->value.integer, 3);
             EXPECT_EQ(DteHandleCount(i.attribute(3, 1)->rowValues), 3u) << "no key twice";
             EXPECT_EQ(DteDbRowValue(i.attribute(3, 3), 2)->value.counter64, 80u);
         }},
        {"VersionTwo", enginetest::expectationFile(everyClass(), 2), kExpectationInvalid,
         [](const Installed& i) { EXPECT_EQ(i.attribute(1, 2)->persistence, 2u) << "nothing applied"; }},
        {"StepTooLarge", enginetest::expectationFile({numeric({{"1", "3", "5", "0", "10", "0", "0", "6"}})}),
         kExpectationBadRange, nullptr},
        {"MaximumNotAboveMinimum", enginetest::expectationFile({numeric({{"1", "3", "5", "0", "0", "0", "0", "1"}})}),
         kExpectationBadRange, nullptr},
        {"Counter64StepZero", enginetest::expectationFile({numeric({{"3", "3", "2", "0", "0", "1", "5", "0"}})}),
         kExpectationBadRange, nullptr},
        {"RangeTypeNotTheAttributes",
         enginetest::expectationFile({numeric({{"1", "3", "6", "0", "0", "1", "9", "1"}})}), kExpectationBadRange,
         nullptr},
        {"BadGroupId", enginetest::expectationFile({persistence({{"9", "1", "4"}})}), kExpectationBadGroup, nullptr},
        {"BadAttributeId", enginetest::expectationFile({persistence({{"1", "99", "4"}})}), kExpectationBadAttribute,
         nullptr},
        {"EarlierTablesStay",
         enginetest::expectationFile({persistence({{"1", "2", "4"}}),
                                      {11, "VELT|Attribute Timeout Definition|001", kWordColumns, {{"7", "1", "1"}}}}),
         kExpectationBadGroup, [](const Installed& i) { EXPECT_EQ(i.attribute(1, 2)->persistence, 4u); }},
        {"SyntaxError",
         "Start Component\n  Name = \"Broken\"\n  Start Group\n    Name = \"G\"\n    Class = \"A|B|1\"\n    ID = 1\n"
         "    Start Attribute\n      Name = \"A\"\n      ID = 1\n      Type = Integer\n      Value = ,\n"
         "    End Attribute\n  End Group\nEnd Component\n",
         kExpectationInvalid, nullptr},
        {"RangeColumnWithoutARange",
         enginetest::expectationFile(
             {{12, "VELT|Numeric Value Range|001",
               {{100, "Integer"}, {101, "Integer"}, {102, "Integer"}, {104, "Integer"}, {107, "Integer"}},
               {{"1", "3", "5", "10", "1"}}}}),
         kExpectationBadRange, [](const Installed& i) { EXPECT_EQ(i.attribute(1, 3)->rangeCount, 0u); }},
        {"InitialValueOfAnotherType",
         enginetest::expectationFile(
             {{13, "VELT|Initial Value|001", kInitialColumns, {{"1", "3", "8", "0", "0", "\"text\"", kZeroDate}}}}),
         kExpectationBadAttribute,
         [](const Installed& i) { EXPECT_EQ(DteDbRowValue(i.attribute(1, 3), 1)->type, 0u) << "the value stays"; }},
        {"ColumnOfTheWrongType",
         enginetest::expectationFile(
             {{10, "VELT|Data Persistence|001", {{100, "Integer"}, {101, "Integer"}, {102, "String(8)"}},
               {{"1", "2", "\"4\""}}}}),
         kExpectationBadAttribute, nullptr},
        {"TableDefinitionOfAnotherType",
         enginetest::expectationFile({{3, "VELT|Table Definition|Ports", {{1, "String(8)"}}, {{"\"7\""}}}}),
         kExpectationBadAttribute, nullptr},
        {"ColumnTheTableLacks",
         enginetest::expectationFile(
             {{10, "VELT|Data Persistence|001", {{100, "Integer"}, {101, "Integer"}, {105, "Integer"}},
               {{"1", "2", "4"}}}}),
         kExpectationBadAttribute, nullptr},
    };
    for (const ExpCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string exp = folder.write("Fixture-Card.exp", c.text);
        enginetest::OfflineConnection connection;
        Installed installed;
        installed.status = DteDbInstallComponent(mif.c_str(), connection.get(), nullptr);
        EXPECT_EQ(installed.status, c.status) << std::hex << installed.status;
        DteDbReadGuard guard(connection.internal());
        installed.component = DteDbComponent(connection.internal(), 1);
        ASSERT_NE(installed.component, nullptr) << "the component stays installed";
        if (c.check) {
            c.check(installed);
        }
        const auto files = folder.files();
        EXPECT_EQ(std::count_if(files.begin(), files.end(),
                                [](const std::string& f) { return f.find(".BXP") != std::string::npos; }),
                  0)
            << "the BXP is removed";
        if (std::string(c.name) == "SyntaxError") {
            EXPECT_NE(std::find(files.begin(), files.end(), "Fixture-Card.err"), files.end())
                << "the compiler's listing stays beside the EXP";
        }
    }
}

// Runs the test body with the current folder set to `dir`.
class InFolder {
public:
    explicit InFolder(const std::string& dir)
    {
        char buffer[4096];
        previous_ = getcwd(buffer, sizeof buffer) != nullptr ? buffer : "/";
        EXPECT_EQ(chdir(dir.c_str()), 0);
    }
    ~InFolder() { EXPECT_EQ(chdir(previous_.c_str()), 0); }

private:
    std::string previous_;
};

TEST_F(Expectations, TheCurrentFolderIsTheSecondPlaceAndOnlyForTheSameName)
{
    const std::string mifInOther = folder.write("mifs/Fixture-Card.Mif", enginetest::kFixtureMif);
    folder.write("here/Other.EXP", enginetest::expectationFile({persistence({{"1", "2", "5"}})}));
    {
        InFolder here(folder.path() + "/here");
        enginetest::OfflineConnection connection;
        EXPECT_EQ(DteDbInstallComponent(mifInOther.c_str(), connection.get(), nullptr), kDteSuccess)
            << "no expectation file of that name: none";
        DteDbReadGuard guard(connection.internal());
        EXPECT_EQ(DteDbAttribute(DteDbGroup(DteDbComponent(connection.internal(), 1), 1), 2)->persistence, 2u);
    }
    folder.write("here/FIXTURE-CARD.Exp", enginetest::expectationFile({persistence({{"1", "2", "6"}})}));
    {
        InFolder here(folder.path() + "/here");
        enginetest::OfflineConnection connection;
        EXPECT_EQ(DteDbInstallComponent(mifInOther.c_str(), connection.get(), nullptr), kDteSuccess);
        DteDbReadGuard guard(connection.internal());
        EXPECT_EQ(DteDbAttribute(DteDbGroup(DteDbComponent(connection.internal(), 1), 1), 2)->persistence, 6u)
            << "found by the MIF's file name in the current folder";
    }
    EXPECT_EQ(DteLoadExpectationFile(nullptr), kNullComponent);
}

}  // namespace
