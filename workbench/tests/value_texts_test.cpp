// Value texts and parsers of the windows: dates with an injected clock, 64-bit texts, escaped
// display, typed values from text and enumeration look-up.
#include <gtest/gtest.h>

#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "platform/local_time.h"
#include "scripted_boxes.h"
#include "workbench/message_port.h"
#include "workbench/value_texts.h"

namespace workbench {
namespace {

// Checks the conversions between text and typed values in both directions, mostly as tables of
// input and expected result run through one loop. The fixture routes message boxes into a
// recording port, so a refused text can be judged by the box it raises as well as by its null
// result. Date cases replace the time source, either with a fixed reading or with a zone and
// instant, which makes the expected strings exact.
class FixedClock final : public WallClock {
public:
    explicit FixedClock(LocalTimeReading r) : r_(r) {}
    LocalTimeReading now() const override { return r_; }

private:
    LocalTimeReading r_;
};

class ValueTexts : public ::testing::Test {
protected:
    void SetUp() override { setMessageBoxPort(&port); }
    // The port is a member of the fixture and the clocks are locals of a test, so both pointers
    // must be cleared here: a later test would otherwise reach a destroyed object.
    void TearDown() override {
        setMessageBoxPort(nullptr);
        setWallClock(nullptr);
    }
    test::ScriptedBoxes port;
};

TEST_F(ValueTexts, CurrentDmiDateFromTheInjectedClockAndZone) {
    struct Case {
        LocalTimeReading at;
        const char* expected;
    };
    // Milliseconds are padded to six fraction digits (123 gives .123000, 5 gives .005000) and the
    // offset is written as a sign and three digits of minutes. A zero offset takes the minus sign,
    // -000; only a positive one gets a plus.
    const Case cases[] = {
        {{1998, 3, 2, 14, 5, 9, 123, -300}, "19980302140509.123000-300"},
        {{2026, 12, 31, 23, 59, 59, 999, 0}, "20261231235959.999000-000"},
        {{2001, 1, 9, 0, 0, 0, 0, 330}, "20010109000000.000000+330"},
        {{1999, 7, 4, 8, 30, 1, 5, -1}, "19990704083001.005000-001"},
    };
    for (const Case& c : cases) {
        // Each clock lives for one pass, so it has to be installed again every time, before the
        // date is asked for.
        FixedClock clock(c.at);
        setWallClock(&clock);
        const char* date = CurrentDmiDate();
        EXPECT_STREQ(date, c.expected);
        EXPECT_EQ(std::string(date).size(), 25u);
    }
}

// Without a clock of its own the workbench reads the local time by the shared rule: the offset in
// force at the instant, daylight saving time included.
TEST_F(ValueTexts, TheSystemDateTakesTheOffsetInForceInSummerAndWinter) {
    const auto at = [](std::time_t utc) { return std::chrono::system_clock::from_time_t(utc); };
    {
        // In a POSIX zone string the sign counts westward, so CET-1 is one hour east of UTC; with
        // summer time the offset is 120 minutes and 12:00 becomes 14:00. The braces destroy this
        // override before the winter one is constructed.
        const platform::LocalTimeOverride summer("CET-1CEST,M3.5.0,M10.5.0/3", at(1721044800));  // 2024-07-15 12:00 UTC
        EXPECT_STREQ(CurrentDmiDate(), "20240715140000.000000+120");
    }
    const platform::LocalTimeOverride winter("CET-1CEST,M3.5.0,M10.5.0/3", at(1705320000));  // 2024-01-15 12:00 UTC
    EXPECT_STREQ(CurrentDmiDate(), "20240115130000.000000+060");
}

TEST_F(ValueTexts, Int64TextsAndHexDigits) {
    struct Case {
        const char* text;
        std::uint64_t value;
    };
    // A colon joins two 32-bit words, high one first: 0x1:0x2 is 1 * 2^32 + 2. The eight-digit
    // limit holds for the paired form, where 0x123456789 loses its 9, while 0xFFFFFFFFF alone
    // keeps all nine digits. Unreadable text gives 0, the same as a real zero.
    const Case cases[] = {
        {"4294967296", 0x100000000ull},
        {"18446744073709551615", 0xFFFFFFFFFFFFFFFFull},
        {"18446744073709551616", 0},  // modulo 2^64
        {"0xFFFFFFFFF", 0xFFFFFFFFFull},
        {"12abc", 12},
        {"", 0},
        {"x12", 0},
        {"0x1:0x2", 0x100000002ull},
        {"0X00000001:0X00000000", 0x100000000ull},
        {"0xABCDEF01:0x23456789", 0xABCDEF0123456789ull},
        {"0x1:2", 0x100000002ull},  // a low word without its 0x is read the same
        {"0x123456789:0x1", 0x1234567800000001ull},  // at most eight digits per word
        {"0xfg", 0xF},
        {"0x", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseInt64Text(c.text), c.value) << c.text;
    EXPECT_EQ(HexDigitValue('0'), 0u);
    EXPECT_EQ(HexDigitValue('9'), 9u);
    EXPECT_EQ(HexDigitValue('a'), 10u);
    EXPECT_EQ(HexDigitValue('F'), 15u);
    // A character that is no hex digit yields 0 just as '0' does, so the result alone cannot tell
    // them apart.
    EXPECT_EQ(HexDigitValue('g'), 0u);
}

TEST_F(ValueTexts, EscapedDisplayOfStringValues) {
    struct Case {
        std::string bytes;
        std::uint32_t type;
        std::string shown;
    };
    // Embedded NULs need the explicit length, or the string would end at the first one. For
    // kDisplayString an unprintable last byte disappears, be it 0x00 or 0x02, while a printable
    // one stays; kOctetString shows its last byte escaped.
    const Case cases[] = {
        {std::string("AB\0", 3), dmi_type::kDisplayString, "AB"},
        {std::string("A\0B", 3), dmi_type::kOctetString, "A\\x00B"},
        {std::string("A\0B", 3), dmi_type::kDisplayString, "A\\x00B"},
        {"say \"hi\"\\", dmi_type::kDisplayString, "say \\\"hi\\\"\\\\"},
        {"\a\b\t\n\v\f\r", dmi_type::kOctetString, "\\a\\b\\t\\n\\v\\f\\r"},
        {"\x7F\x80\xFF", dmi_type::kOctetString, "\x7F\\x80\\xFF"},
        {"\x01Z\x02", dmi_type::kDisplayString, "\\x01Z"},
        {"\x01Z\x02", dmi_type::kInteger, "Z"},
    };
    for (const Case& c : cases) {
        std::string s = c.bytes;
        EscapeForDisplay(s, c.type);
        EXPECT_EQ(s, c.shown);
    }
}

TEST_F(ValueTexts, TypedValuesFromText) {
    struct Case {
        const char* text;
        std::uint32_t type;
        bool parsed;
        std::uint64_t number;        // u32 or u64 field, by type
        const char* boxText;         // nullptr: no box
    };
    // A leading 0 means octal, so 017 is 1 * 8 + 7 = 15. Too large a number is clamped to the
    // type's limit: 0xFFFFFFFF for kCounter, 0x7FFFFFFF for kInteger. A bare 0x counts as 0, but
    // 0x followed by a wrong character is refused.
    const Case cases[] = {
        {"017", dmi_type::kCounter, true, 15, nullptr},
        {"0x", dmi_type::kCounter, true, 0, nullptr},
        {"  0x1F", dmi_type::kGauge, true, 31, nullptr},
        {"42xyz", dmi_type::kInteger, true, 42, nullptr},
        {"99999999999", dmi_type::kCounter, true, 0xFFFFFFFFu, nullptr},
        {"4294967295", dmi_type::kInteger, true, 0x7FFFFFFFu, nullptr},
        {"-5", dmi_type::kInteger, false, 0, "This is not a numeric value!"},
        {"", dmi_type::kCounter, false, 0, "This is not a numeric value!"},
        {"0xZ1", dmi_type::kCounter, false, 0, "This is not a valid Hexidecimal number!"},
        {"\t4294967296", dmi_type::kCounter64, true, 0x100000000ull, nullptr},
        {"0x1:0x2", dmi_type::kInteger64, true, 0x100000002ull, nullptr},
        {"abc", dmi_type::kInteger64, false, 0, "This is not a numeric value!"},
    };
    for (const Case& c : cases) {
        // Boxes from an earlier case would otherwise spoil this case's count.
        port.shown.clear();
        auto v = ParseAttributeValue(nullptr, c.text, c.type);
        ASSERT_EQ(v != nullptr, c.parsed) << c.text;
        if (v) {
            EXPECT_EQ(v->dataType, c.type);
            const std::uint64_t got = (c.type == dmi_type::kCounter64 || c.type == dmi_type::kInteger64) ? v->u64 : v->u32;
            EXPECT_EQ(got, c.number) << c.text;
        }
        if (c.boxText) {
            ASSERT_EQ(port.shown.size(), 1u) << c.text;
            EXPECT_EQ(port.shown[0].caption, "Invalid Request");
            EXPECT_EQ(port.shown[0].text, c.boxText);
            EXPECT_EQ(port.shown[0].icon, BoxIcon::Exclamation);
        } else {
            EXPECT_TRUE(port.shown.empty()) << c.text;
        }
    }
}

TEST_F(ValueTexts, StringAndDateValuesAndOtherTypes) {
    auto s = ParseAttributeValue(nullptr, "AB", dmi_type::kDisplayString);
    ASSERT_TRUE(s);
    // The stored bytes include the terminating NUL, so AB takes three and an empty text still
    // takes one.
    EXPECT_EQ(s->dmiString, std::string("AB\0", 3));
    auto empty = ParseAttributeValue(nullptr, "", dmi_type::kOctetString);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->dmiString.size(), 1u);

    auto d = ParseAttributeValue(nullptr, "19980302140509.123000-300", dmi_type::kDate);
    ASSERT_TRUE(d);
    EXPECT_EQ(std::string(d->date.data(), 25), "19980302140509.123000-300");
    EXPECT_EQ(d->date[25], '\0');
    // Forty characters are cut without a box. The first 28 bytes are then all text with no
    // terminator among them, so the field must be read by length.
    const std::string longText(40, '7');
    auto cut = ParseAttributeValue(nullptr, longText, dmi_type::kDate);
    ASSERT_TRUE(cut);
    EXPECT_EQ(std::string(cut->date.data(), 28), std::string(28, '7'));

    // An unlisted type number is not refused: a value comes back carrying that type.
    auto other = ParseAttributeValue(nullptr, "anything", 99);
    ASSERT_TRUE(other);
    EXPECT_EQ(other->dataType, 99u);
    EXPECT_TRUE(port.shown.empty());
}

TEST_F(ValueTexts, EnumerationLookUp) {
    const EnumEntry table[] = {{1, "Other"}, {3, "Up"}, {4, "Down"}, {7, "Up"}};
    struct Case {
        const char* text;
        std::uint32_t value;
    };
    // A text that matches no name is read as a signed number, after blanks and up to the first
    // non-digit: -12x is stored as 2^32 - 12. The look-up still returns a value when nothing fits,
    // with 0 in it.
    const Case cases[] = {
        {"Up", 3},           // the first entry with the name
        {"up", 0},           // case counts; no number in it
        {"Down", 4},
        {"  -12x", static_cast<std::uint32_t>(-12)},
        {"+9", 9},
        {"5000000000", 0x7FFFFFFFu},
        {"", 0},
    };
    for (const Case& c : cases) {
        auto v = LookupEnumValue(c.text, table);
        ASSERT_TRUE(v);
        EXPECT_EQ(v->dataType, dmi_type::kInteger);
        EXPECT_EQ(v->u32, c.value) << c.text;
    }
    EXPECT_EQ(SkipBlanks(" \t x"), 3u);
    // The result is an index, and for text of blanks alone it equals the length, one past the last
    // character.
    EXPECT_EQ(SkipBlanks("   "), 3u);
}

}  // namespace
}  // namespace workbench
