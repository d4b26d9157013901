// The Event Monitor lines of each indication callback, called directly with the arguments the
// client library would give (no connection is open, so no callback acts on one), and the busy
// flag that keeps the accounts of one callback whole while several calls run at once.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/dte_indications.h"
#include "engine/dte_log.h"
#include "indication_fixture_engine.h"
#include "platform/timing.h"

namespace {

using enginetest::Lines;

// A DmiString over the bytes (which stay the caller's).
DmiString bytesOf(const std::string& bytes)
{
    // The size counts the bytes of the std::string, so a NUL is part of it when the text came
    // through withNul: "node9" gives 6. The const_cast is there because the body pointer is not
    // const; the string has to outlive the DmiString made from it.
    return DmiString{static_cast<std::uint32_t>(bytes.size()), const_cast<char*>(bytes.data())};
}

// The bytes of a text with its NUL.
std::string withNul(const char* text) { return std::string(text, std::strlen(text) + 1); }

// Zeroes the date first and then copies the characters without a NUL, so bytes past the text stay
// 0. The length is not checked against the array: a text longer than bytes would write past it.
// The dates used here have 25 characters.
DmiDate dateOf(const char* text)
{
    DmiDate d{};
    std::memcpy(d.bytes, text, std::strlen(text));
    return d;
}

// The banner that opens an account. It is defined ahead of the expected lists because they copy it
// while the globals of this file are initialised, which happens in order of definition.
const std::string kStars(70, '*');

// Starts from default log options and changes this one field, so other options set earlier are
// replaced too. With 0 the handle and the sender's transport come out as VOLATILE; with 1 their
// values are shown.
void showVolatile(std::uint16_t on)
{
    DteLogOptions o;
    o.showVolatile = on;
    DteSetLogOptions(&o);
}

// One row of the parameterised test: the log setting to apply, the callback to run and the exact
// lines it must post. The name becomes part of the test's name, so it has to be unique and made of
// letters, digits or underscores.
struct LinesCase {
    const char* name;
    std::uint16_t volatileShown;
    std::function<void()> call;
    Lines expected;
};

// Strings and structures the cases share.
const std::string kNode = withNul("node9");
const std::string kDce = withNul("dce");
const std::string kTcp = withNul("ncacn_ip_tcp");
const std::string kEnglish = withNul("en|US|iso8859-1");
const std::string kThermal = withNul("ACME|Thermal|001");
const std::string kHot = withNul("hot");
// The length is given because the last byte is a NUL, at which a constructor taking just the
// pointer would stop. The bytes cover a printable character, a control character, one above 0x7F
// and a final zero.
const std::string kOctets("\x41\x0A\xFF\x00", 4);
const std::string kProbe = withNul("Probe");
const std::string kGerman = withNul("de|DE|iso8859-1");

// These are not const because DmiNodeAddress takes plain pointers to them. They point into the
// strings above, so they must stay below them and those strings must not be changed.
DmiString node = bytesOf(kNode);
DmiString dce = bytesOf(kDce);
DmiString tcp = bytesOf(kTcp);
// The order is address, RPC, transport, as the sender block of the expected lines shows. The cases
// share this one object, and so do the threads of the busy flag test.
DmiNodeAddress fullSender{&node, &dce, &tcp};

// Builds one event whose single row has one key and eight values, seven with a known type and one
// without. Everything but the sender is a local of this call, so several threads can run it at
// once; the pointers handed over are good until it returns.
void eventWithEveryType()
{
    DmiString language = bytesOf(kEnglish);
    DmiString className = bytesOf(kThermal);
    DmiString hot = bytesOf(kHot);
    DmiString octets = bytesOf(kOctets);
    DmiDate stamp = dateOf("19990101120000.000000+060");
    DmiDate valueDate = dateOf("19991231235959.000000+000");
    DmiAttributeData keys[1] = {};
    keys[0].id = 1;
    // The type number tells the callback which member of the value union to read, so the two are
    // set as a pair. Here -2 has to come out both as hex and signed: 0xFFFFFFFE (-2).
    keys[0].data.type = 5;
    keys[0].data.value.integer = -2;
    DmiAttributeData values[8] = {};
    values[0] = {2, {}};
    values[0].data.type = 1;
    values[0].data.value.counter = 7;
    values[1] = {3, {}};
    values[1].data.type = 2;
    // The two words differ so that their order shows: the low word is printed first, giving
    // 0x2:0x1.
    values[1].data.value.counter64 = (std::uint64_t{1} << 32) | 2;  // high word 1, low word 2
    values[2] = {4, {}};
    values[2].data.type = 3;
    values[2].data.value.gauge = 9;
    values[3] = {5, {}};
    values[3].data.type = 6;
    // Both words of a 64-bit -1 are 0xFFFFFFFF, and no signed decimal follows them, unlike the
    // 32-bit key.
    values[3].data.value.integer64 = -1;
    values[4] = {6, {}};
    values[4].data.type = 7;
    values[4].data.value.octetstring = &octets;
    values[5] = {7, {}};
    values[5].data.type = 8;
    values[5].data.value.str = &hot;
    values[6] = {8, {}};
    values[6].data.type = 11;
    values[6].data.value.date = &valueDate;
    values[7] = {9, {}};
    // No member is set for type 4, since the callback does not read a value for it: it prints the
    // id and then "Invalid data type: 0x4 (4)" in place of the type and value lines.
    values[7].data.type = 4;
    // The counts must match the arrays, because the callback has nothing else to tell it where a
    // list ends.
    DmiAttributeValues keyList{1, keys};
    DmiAttributeValues valueList{8, values};
    DmiRowData row{5, 3, &className, &keyList, &valueList};
    DmiMultiRowData rows{1, &row};
    DteOnDeliverEvent(0x10, &fullSender, &language, 5, &stamp, &rows);
}

// The account of eventWithEveryType with volatile values shown. Sizes include the NUL: the
// language has 15 characters and gives 16, the class name 16 and gives 17. The octet string's size
// is plain decimal, its bytes are escaped and its final zero leaves no trace. The display string
// is followed by two blank lines where the other values have one.
const Lines kEventLines{kStars,
                        "Generic Event Indication Received...",
                        " ",
                        "Handle: 0x10 (16)",
                        " ",
                        "Sender Information:",
                        "  Address: node9",
                        "  RPC: dce",
                        "  Transport: ncacn_ip_tcp",
                        " ",
                        "  Size: 0x10 (16)",
                        "  Body: en|US|iso8859-1",
                        " ",
                        "  Sending Component Id: 0x5 (5)",
                        "  Event occured at: 19990101120000.000000+060",
                        "  Rows in Event data: 0x1 (1)",
                        "Row Data:",
                        "  Component Id: 0x5 (5)",
                        "  Group Id: 0x3 (3)",
                        "  Class Name:",
                        "    Size: 0x11 (17)",
                        "    Body: ACME|Thermal|001",
                        " ",
                        "  Key Count: 0x1 (1)",
                        "  Key List:",
                        "    Id: 0x1 (1)",
                        "    Type: 32 bit integer",
                        "    Value:",
                        "      0xFFFFFFFE (-2)",
                        " ",
                        "  Value Count: 0x8 (8)",
                        "  Value List:",
                        "    Id: 0x2 (2)",
                        "    Type: 32 bit counter",
                        "    Value:",
                        "      0x7 (7)",
                        " ",
                        "    Id: 0x3 (3)",
                        "    Type: 64 bit counter",
                        "    Value:",
                        "      0x2:0x1",
                        " ",
                        "    Id: 0x4 (4)",
                        "    Type: 32 bit gauge",
                        "    Value:",
                        "      0x9 (9)",
                        " ",
                        "    Id: 0x5 (5)",
                        "    Type: 64 bit integer",
                        "    Value:",
                        "      0xFFFFFFFF:0xFFFFFFFF",
                        " ",
                        "    Id: 0x6 (6)",
                        "    Type: Octet string",
                        "    Value:",
                        "      Size: 4",
                        "      Body: A\\n\\xFF",
                        " ",
                        "    Id: 0x7 (7)",
                        "    Type: Display string",
                        "    Value:",
                        "      Size: 0x4 (4)",
                        "      Body: hot",
                        " ",
                        " ",
                        "    Id: 0x8 (8)",
                        "    Type: Dmi date",
                        "    Value:",
                        "      19991231235959.000000+000",
                        " ",
                        "    Id: 0x9 (9)",
                        "      Invalid data type: 0x4 (4)",
                        " "};

// Takes each part of the sender down another path: no address string at all, an RPC string with a
// size but no body, and a whole transport that is hidden because the case runs with volatile
// values off.
void componentAddedWithBrokenSender()
{
    DmiString noBody{4, nullptr};
    DmiNodeAddress sender{nullptr, &noBody, &tcp};
    DmiString name = bytesOf(kProbe);
    DmiString description{0, nullptr};
    DmiComponentInfo info{0x2A, &name, nullptr, &description, 1};
    DteOnComponentAdded(0, &sender, &info);
}

// The handle is VOLATILE here although 0 was passed, but the component id stays visible: the
// setting does not hide it.
const Lines kComponentAddedLines{kStars,
                                 "Component added indication received...",
                                 " ",
                                 "Handle: VOLATILE",
                                 " ",
                                 "Sender Information:",
                                 "  Address: NULL address pointer",
                                 "  RPC: NULL rpc body pointer",
                                 "  Transport: VOLATILE",
                                 " ",
                                 "Component Information:",
                                 "  New Component Id: 0x2A (42)",
                                 "  Component Name:",
                                 "    Size: 0x6 (6)",
                                 "    Body: Probe",
                                 " ",
                                 "  Component Pragma:",
                                 "NULL string pointer",
                                 " ",
                                 "  Component Description:",
                                 "    Size: 0x0 (0)",
                                 "    Body: <NULL>",
                                 " ",
                                 "  exactMatch is TRUE",
                                 " "};

void groupAddedWithKeys()
{
    DmiString className = bytesOf(kThermal);
    DmiString name = bytesOf(kProbe);
    // The second id is 7 so that it differs from its position: the line must read "Key #2 Id: 0x7
    // (7)", with the position counted from 1.
    DmiId keyIds[2] = {1, 7};
    DmiAttributeIds keys{2, keyIds};
    DmiGroupInfo info{4, &name, nullptr, &className, nullptr, &keys};
    DteOnGroupAdded(3, nullptr, 9, &info);
}

// Two blank lines end this account, one more than after a component or language account.
const Lines kGroupAddedLines{kStars,
                             "Group added indication received...",
                             " ",
                             "Handle: 0x3 (3)",
                             " ",
                             "sender pointer is NULL",
                             " ",
                             "Component Information:",
                             "  Group added to Component Id: 0x9 (9)",
                             "Group Information:",
                             "  Group Id: 0x4 (4)",
                             "  Group Name:",
                             "    Size: 0x6 (6)",
                             "    Body: Probe",
                             " ",
                             "  Group Pragma:",
                             "NULL string pointer",
                             " ",
                             "  Group Class:",
                             "    Size: 0x11 (17)",
                             "    Body: ACME|Thermal|001",
                             " ",
                             "  Group Description:",
                             "NULL string pointer",
                             " ",
                             "  Group Key List:",
                             "    Key Count: 0x2 (2)",
                             "    Key #1 Id: 0x1 (1)",
                             "    Key #2 Id: 0x7 (7)",
                             " ",
                             " "};

// The row carries just its component and group ids. Its class name, keys and values are null, and
// each of them must give its own "No ..." line instead of being followed. A nonzero expired picks
// the "has expired" text, 0 the "about to expire" one.
void subscriptionNoticeOfBareRow(std::uint8_t expired)
{
    DmiRowData row{1, 2, nullptr, nullptr, nullptr};
    DteOnSubscriptionNotice(7, &fullSender, expired, &row);
}

// The sentence that depends on the expired flag comes before the handle with no blank line between
// them. Unlike the other accounts, this one does not close with a blank line.
Lines noticeLines(const char* what)
{
    return {kStars,
            "Subscription Notice indication received...",
            " ",
            what,
            "Handle: 0x7 (7)",
            " ",
            "Sender Information:",
            "  Address: node9",
            "  RPC: dce",
            "  Transport: ncacn_ip_tcp",
            " ",
            "Row Data:",
            "  Component Id: 0x1 (1)",
            "  Group Id: 0x2 (2)",
            "  No Class Name",
            "  No Key List",
            "  No Values List"};
}

// The added and deleted accounts differ in three lines, which are the parameters; the rest is
// common, including the 16 bytes of the German language string with its NUL.
Lines languageLines(const char* title, const char* which, const char* languageTitle)
{
    return {kStars,
            title,
            " ",
            "Handle: 0x0 (0)",
            " ",
            "Sender Information:",
            "  Address: node9",
            "  RPC: dce",
            "  Transport: ncacn_ip_tcp",
            " ",
            "Component Information:",
            which,
            languageTitle,
            "    Size: 0x10 (16)",
            "    Body: de|DE|iso8859-1",
            " "};
}

// Both callbacks get the same arguments, component 0x11 (17) among them, so a difference between
// the two accounts comes from the callback itself.
void languageCall(bool added)
{
    DmiString language = bytesOf(kGerman);
    if (added) {
        DteOnLanguageAdded(0, &fullSender, 0x11, &language);
    } else {
        DteOnLanguageDeleted(0, &fullSender, 0x11, &language);
    }
}

// Null arguments are not handled alike: a component added without info still posts its banner and
// title, while a group added without info posts one message and a blank line, with no banner. A
// sink that splits at banners would therefore not see the latter as an account.
std::vector<LinesCase> linesCases()
{
    return {
        {"EventWithEveryValueType", 1, eventWithEveryType, kEventLines},
        {"ComponentAddedWithMissingSenderParts", 0, componentAddedWithBrokenSender, kComponentAddedLines},
        {"ComponentAddedWithoutInfo", 0, [] { DteOnComponentAdded(0, &fullSender, nullptr); },
         {kStars, "Component added indication received...", " ",
          "Unable to log information due to NULL input pointer", " "}},
        {"ComponentDeletedWithoutSender", 1, [] { DteOnComponentDeleted(0x20, nullptr, 0x2A); },
         {kStars, "Component deleted indication received...", " ", "Handle: 0x20 (32)", " ",
          "sender pointer is NULL", " ", "Component Information:", "  Deleted Component Id: 0x2A (42)", " "}},
        {"LanguageAdded", 1, [] { languageCall(true); },
         languageLines("Language added indication received...", "  Language added to Component Id: 0x11 (17)",
                       "  New Language:")},
        {"LanguageDeleted", 1, [] { languageCall(false); },
         languageLines("Language deleted indication received...", "  Language deleted from Component Id: 0x11 (17)",
                       "  Language:")},
        {"GroupAddedWithKeys", 1, groupAddedWithKeys, kGroupAddedLines},
        {"GroupAddedWithoutInfo", 1, [] { DteOnGroupAdded(0, &fullSender, 9, nullptr); },
         {"NULL info pointer to AddGroup indication handler", " "}},
        {"GroupDeleted", 0, [] { DteOnGroupDeleted(0, nullptr, 9, 4); },
         {kStars, "Group deleted indication received...", " ", "Handle: VOLATILE", " ", "sender pointer is NULL", " ",
          "Component Information:", "  Group Deleted From Component Id: 0x9 (9)", "  Group Deleted Id: 0x4 (4)",
          " "}},
        {"SubscriptionExpired", 1, [] { subscriptionNoticeOfBareRow(1); },
         noticeLines("The following indication subscription has expired")},
        {"SubscriptionAboutToExpire", 1, [] { subscriptionNoticeOfBareRow(0); },
         noticeLines("The following indication subscription is about to expire")},
    };
}

class IndicationLines : public ::testing::TestWithParam<LinesCase> {
protected:
    // The log options outlive a test, so the setting is put back here, which also runs after a
    // failed expectation.
    void TearDown() override { showVolatile(0); }
};

TEST_P(IndicationLines, EachLineGoesOutByItselfWithItsExactText)
{
    const LinesCase& c = GetParam();
    // The sink has to exist before the call, or the lines would have no subscriber. They are read
    // right after the call with no wait, so the callback must have posted them by the time it
    // returns.
    enginetest::EventMonitorSink sink;
    showVolatile(c.volatileShown);
    c.call();
    // Compares number, order and text, so an extra, missing or split line fails as well.
    EXPECT_EQ(sink.lines(), c.expected);
    EXPECT_TRUE(sink.updates().empty()) << "no connection is open, so no browser is told";
}

INSTANTIATE_TEST_SUITE_P(Callbacks, IndicationLines, ::testing::ValuesIn(linesCases()),
                         [](const ::testing::TestParamInfo<LinesCase>& info) { return info.param.name; });

// Calls of one callback at once wait for each other on its busy flag (pauses growing per try),
// so each account comes out whole.
TEST(IndicationBusyFlags, CallsOfOneCallbackAtOnceKeepTheirAccountsWhole)
{
    platform::TimingProfile quick;
    quick.indicationBaseMs = 1;
    quick.indicationStepMs = 1;
    // Stays in force until the test ends, and thus for as long as the threads may be pausing on
    // the busy flag.
    const platform::TimingOverride timing(quick);
    enginetest::EventMonitorSink sink;
    showVolatile(1);
    constexpr int kCalls = 8;
    // A starting gate: each thread counts itself in and spins until the count reaches 8, so that
    // the calls overlap instead of running one after another. If a thread did not start, the
    // others would spin for ever.
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kCalls; ++i) {
        threads.emplace_back([&ready] {
            ready.fetch_add(1);
            while (ready.load() < kCalls) {
                std::this_thread::yield();
            }
            eventWithEveryType();
        });
    }
    // The joins come before the lines are read and before ready, which the threads hold by
    // reference, goes away.
    for (std::thread& t : threads) {
        t.join();
    }
    // This test has no fixture to reset the option. It must wait for the joins, as a call still
    // running could print VOLATILE for its handle.
    showVolatile(0);
    // The eight accounts are identical, so it does not matter which thread went first: the result
    // is eight copies end to end. A single line of one account inside another breaks the match.
    Lines expected;
    for (int i = 0; i < kCalls; ++i) {
        expected.insert(expected.end(), kEventLines.begin(), kEventLines.end());
    }
    EXPECT_EQ(sink.lines(), expected);
}

}  // namespace
