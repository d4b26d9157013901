// The browse detail form without its window: the texts it shows (as tables), the row index with
// the row-not-found answer, the enabled states of its controls, the whole-text check of Set and
// the drawing of the drop-down button.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "workbench/browse_rows.h"
#include "workbench/browse_texts.h"
#include "workbench/browse_value_check.h"
#include "workbench/dropdown_arrow.h"
#include "workbench/value_texts.h"

namespace workbench {
namespace {

// Pins the numbers that have a type name; 0, 4 and 12 all read as Unknown.
TEST(BrowseTexts, TypeAccessAndStorageTexts) {
    const std::vector<std::pair<std::uint32_t, const char*>> types = {
        {1, "Counter32"}, {2, "Counter64"},    {3, "Gauge"},          {4, "Unknown"}, {5, "Integer32"},
        {6, "Integer64"}, {7, "Octet String"}, {8, "Display String"}, {11, "Date"},   {12, "Unknown"},
        {0, "Unknown"}};
    // The number is streamed into the message so that a failure names its entry.
    for (const auto& [type, text] : types) EXPECT_EQ(BrowseTypeText(type), text) << type;

    struct Case {
        std::uint32_t access, storage;
        const char* text;
    };
    // The two halves are independent. Access 5 has an empty text but the comma stays, and storage
    // 2 reads as Common just like 0.
    const Case cases[] = {
        {0, 0, "Unknown, Common"},     {1, 0, "Read-Only, Common"},  {2, 1, "Read-Write, Specific"},
        {3, 1, "Write-Only, Specific"}, {4, 0, "Unsupported, Common"}, {5, 0, ", Common"},
        {1, 2, "Read-Only, Common"},
    };
    for (const Case& c : cases) EXPECT_EQ(AccessStorageText(c.access, c.storage), c.text) << c.access;
}

// A null name counts as empty, yet the space before the bracket remains. The largest 32-bit id
// checks that ids are printed unsigned.
TEST(BrowseTexts, NamesWithIdsAndKeyLists) {
    EXPECT_EQ(NameWithId("Adapter", 3), "Adapter [ID = 3]");
    EXPECT_EQ(NameWithId(nullptr, 4294967295u), " [ID = 4294967295]");

    // Only the first number of each key entry appears in the text; the second, 5 or 8, does not.
    DteKeyEntry keys[] = {{1, 5, nullptr, nullptr}, {3, 8, nullptr, nullptr}};
    DteGroupInfo keyed;
    keyed.keyCount = 2;
    keyed.keys = keys;
    EXPECT_EQ(GroupKeysText(keyed), "1, 3");
    DteGroupInfo plain;
    EXPECT_EQ(GroupKeysText(plain), "");
}

// Builds a numeric value in the union member that fits its type: 64 bits for types 2 and 6,
// otherwise the low 32 bits of v. Storing through the wrong member would leave the reader with a
// different number.
DmiDataUnion number(std::uint32_t type, std::uint64_t v) {
    DmiDataUnion u{};
    u.type = type;
    if (type == 2 || type == 6) {
        u.value.counter64 = v;
    } else {
        u.value.counter = static_cast<std::uint32_t>(v);
    }
    return u;
}

// The unions hold only pointers to the strings and dates declared here, so these locals must stay
// alive until the loop at the end has run.
TEST(BrowseTexts, ValueTextsByType) {
    // The length 3 is given explicitly because the middle byte is zero. The text must show that
    // byte as \x00 and go on to B.
    char octets[] = {'A', 0, 'B'};
    DmiString octetString{3, octets};
    char display[] = {'A', 'B', 0};
    DmiString displayString{3, display};
    char quote[] = {'a', '"', '\\', '\t'};
    DmiString escaped{4, quote};
    DmiDate date{};
    // The date text is 25 characters long, followed by XYZ to make 28 bytes. The expected text
    // stops before XYZ.
    std::memcpy(date.bytes, "19980302140509.123000-300XYZ", 28);
    DmiDate shortDate{};
    // Only four bytes are filled; the zeros left by the initialisation end the text after 1998.
    std::memcpy(shortDate.bytes, "1998", 4);

    struct Case {
        const char* name;
        DmiDataUnion value;
        const char* text;
    };
    DmiDataUnion octet{7, {}};
    octet.value.octetstring = &octetString;
    DmiDataUnion str{8, {}};
    str.value.str = &displayString;
    DmiDataUnion esc{8, {}};
    esc.value.str = &escaped;
    DmiDataUnion when{11, {}};
    when.value.date = &date;
    DmiDataUnion whenShort{11, {}};
    whenShort.value.date = &shortDate;
    // No string is attached here, and the expected answer is an empty text.
    DmiDataUnion noString{8, {}};
    // The 64-bit cases are split into halves: (1 << 32) | 2 has 1 in the high half and 2 in the
    // low half, giving 0x1:0x2. The pattern 0xFFFFFFFB is -5 when read as a signed 32-bit number.
    // Type 9 has no text form and gives an empty string.
    const Case cases[] = {
        {"counter", number(1, 4294967295u), "4294967295"},
        {"gauge", number(3, 7), "7"},
        {"integer is signed", number(5, 0xFFFFFFFBu), "-5"},
        {"counter64 high then low", number(2, (std::uint64_t{1} << 32) | 2), "0x1:0x2"},
        {"integer64 in upper-case hexadecimal", number(6, 0xABCDEF0012345678ull), "0xABCDEF00:0x12345678"},
        {"octet string", octet, "A\\x00B"},
        {"display string's terminating zero", str, "AB"},
        {"quotes, backslashes and tabs", esc, "a\\\"\\\\\\t"},
        {"date: 25 characters", when, "19980302140509.123000-300"},
        {"date shorter than 25", whenShort, "1998"},
        {"no string", noString, ""},
        {"another type", number(9, 1), ""},
    };
    for (const Case& c : cases) EXPECT_EQ(BrowseValueText(c.value), c.text) << c.name;
}

// The lookup returns a position in the list, not a value: value 2 stands at index 1, and a value
// without an entry gives -1.
TEST(BrowseTexts, EnumerationEntryAndValueBoxLimit) {
    const EnumEntry entries[] = {{1, "Up"}, {2, "Down"}, {1, "On"}};
    EXPECT_EQ(EnumEntryIndexOf(entries, 1), 2);  // the last of two entries of one value
    EXPECT_EQ(EnumEntryIndexOf(entries, 2), 1);
    EXPECT_EQ(EnumEntryIndexOf(entries, 9), -1);
    EXPECT_EQ(EnumNumberOf(number(5, 2)), 2u);
    EXPECT_EQ(ValueBoxLimit(11), 28u);
    EXPECT_EQ(ValueBoxLimit(8), 0u);
}

// Each step: an action, then the row index, the last row and whether Prev and Next are enabled.
enum class Step { ShowGroup11, ShowGroup12, ShowGroup21, ReadOk, Read266, First, Prev, Next };

// One scenario: the steps are replayed in order on a new cursor, and the other fields are what
// must hold after the last step.
struct RowCase {
    const char* name;
    std::vector<Step> steps;
    std::uint32_t rowIndex, lastRow;
    bool prev, next;
};

// Turns a step into the cursor call it stands for. The two read steps pass the status of a read: 0
// for success, 266 for a row that was not found.
void apply(BrowseRowCursor& rows, Step s) {
    switch (s) {
        case Step::ShowGroup11: rows.showGroup(1, 1); break;
        case Step::ShowGroup12: rows.showGroup(1, 2); break;
        case Step::ShowGroup21: rows.showGroup(2, 1); break;
        case Step::ReadOk: rows.afterRead(0); break;
        case Step::Read266: rows.afterRead(266); break;
        case Step::First: rows.firstRow(); break;
        case Step::Prev: rows.prevRow(); break;
        case Step::Next: rows.nextRow(); break;
    }
}

TEST(BrowseRows, RowIndexAndTheRowAfterTheLast) {
    using S = Step;
    // In the third case three Next steps lead from row 0 to row 3. The 266 answer then moves the
    // cursor back to row 2 and records 2 as the last row, so Next goes off while Prev stays on.
    // Before such an answer the last row is kLastRowUnknown and Next stays enabled.
    const RowCase cases[] = {
        {"a new group starts on the first row", {S::ShowGroup11, S::ReadOk}, 0, kLastRowUnknown, false, true},
        {"next steps on", {S::ShowGroup11, S::Next, S::ReadOk, S::Next, S::ReadOk}, 2, kLastRowUnknown, true, true},
        {"past the last row: back to it, and it is the last",
         {S::ShowGroup11, S::Next, S::Next, S::Next, S::Read266}, 2, 2, true, false},
        {"next on the last row stays there", {S::ShowGroup11, S::Next, S::Read266, S::Next, S::Next}, 0, 0, false, false},
        {"prev and first", {S::ShowGroup11, S::Next, S::Next, S::Prev, S::ReadOk}, 1, kLastRowUnknown, true, true},
        {"first row", {S::ShowGroup11, S::Next, S::Next, S::First}, 0, kLastRowUnknown, false, true},
        {"another attribute of the same group keeps the row and the last row",
         {S::ShowGroup11, S::Next, S::Next, S::Next, S::Read266, S::Prev, S::ShowGroup11}, 1, 2, true, true},
        {"another group starts again",
         {S::ShowGroup11, S::Next, S::Read266, S::ShowGroup12}, 0, kLastRowUnknown, false, true},
        {"the same group id in another component starts again",
         {S::ShowGroup11, S::Next, S::Next, S::ShowGroup21}, 0, kLastRowUnknown, false, true},
        // A keyed group with no rows: the first row's read answers 266. The row index stays on the
        // first row (it never wraps to 0xFFFFFFFF) and there is nothing to step to either way.
        {"a table without rows", {S::ShowGroup11, S::Read266}, 0, 0, false, false},
        {"stepping back from the first row of a table without rows",
         {S::ShowGroup11, S::Read266, S::Prev, S::Read266, S::Prev}, 0, 0, false, false},
    };
    for (const RowCase& c : cases) {
        // A new cursor for each case, since the group, row and last row are remembered between
        // calls.
        BrowseRowCursor rows;
        for (Step s : c.steps) apply(rows, s);
        EXPECT_EQ(rows.rowIndex(), c.rowIndex) << c.name;
        EXPECT_EQ(rows.lastRow(), c.lastRow) << c.name;
        // Access 2 and one key are held fixed, so the button states differ between cases only
        // through the cursor.
        const DetailControlStates st = AttributeControlStates(2, 1, rows);
        EXPECT_EQ(st.prevRowEnabled, c.prev) << c.name;
        EXPECT_EQ(st.nextRowEnabled, c.next) << c.name;
        // The first-row button stays enabled even on row 0 and in a table without rows, unlike
        // Prev.
        EXPECT_TRUE(st.firstRowEnabled) << c.name;
    }
}

TEST(BrowseRows, ControlStatesByAccessAndKeys) {
    // The cursor stands on row 1 with the last row unknown, where both Prev and Next are possible.
    // Any row button that is off below is therefore due to the key count.
    BrowseRowCursor onSecondRow;
    onSecondRow.showGroup(1, 2);
    onSecondRow.nextRow();
    struct Case {
        const char* name;
        std::uint32_t access, keys;
        DetailControlStates states;
    };
    // The first two flags are the read-only box and Set, the last three the row buttons. Access
    // decides the first pair and the number of keys the other three.
    const Case cases[] = {
        {"read-only: read-only box, no Set", 1, 2, {true, false, true, true, true}},
        {"read-write", 2, 2, {false, true, true, true, true}},
        {"write-only", 3, 2, {false, true, true, true, true}},
        {"unsupported can still be set", 4, 2, {false, true, true, true, true}},
        {"a group without keys has no row buttons", 2, 0, {false, true, false, false, false}},
    };
    for (const Case& c : cases) EXPECT_EQ(AttributeControlStates(c.access, c.keys, onSecondRow), c.states) << c.name;
    // With a node instead of an attribute, the box is read-only and everything else is off.
    EXPECT_EQ(NodeControlStates(), (DetailControlStates{true, false, false, false, false}));

    // Access 4 gives Nothing here although Set is enabled for it above, so reading and setting are
    // decided separately.
    EXPECT_EQ(ValueReadingFor(1), ValueReading::Read);
    EXPECT_EQ(ValueReadingFor(2), ValueReading::Read);
    EXPECT_EQ(ValueReadingFor(3), ValueReading::WriteOnly);
    EXPECT_EQ(ValueReadingFor(0), ValueReading::Nothing);
    EXPECT_EQ(ValueReadingFor(4), ValueReading::Nothing);
}

// The whole text has to be a value of the type, apart from spaces around it; a number followed by
// other characters is refused.
TEST(BrowseValueCheck, WholeTextsOfEachType) {
    struct Case {
        const char* text;
        std::uint32_t type;
        bool fits;
    };
    // Limits follow the type: 4294967295 fits type 1, while type 5 ends at 2147483647 and does not
    // take 0xFFFFFFFF as -1. A 64-bit value may be one number or two halves of at most 32 bits, so
    // 0x123456789:0x1 fails on its nine-digit half. The date 1998030214050.1234567-300 has the
    // right 25 characters, but its dot comes one place early.
    const Case cases[] = {
        {"42", 1, true},
        {"  42  ", 3, true},
        {"017", 1, true},
        {"0x1F", 5, true},
        {"4294967295", 1, true},
        {"4294967296", 1, false},
        {"2147483647", 5, true},
        {"2147483648", 5, false},  // would be sent as 2147483647
        {"0xFFFFFFFF", 5, false},
        {"12abc", 1, false},        // would be sent as 12
        {"12 3", 5, false},
        {"08", 3, false},          // a leading 0 is octal
        {"0x", 1, false},
        {"", 5, false},
        {"18446744073709551615", 2, true},
        {"18446744073709551616", 6, false},
        {"0x1:0x2", 2, true},
        {"0x1:2", 6, true},
        {"0xFFFFFFFFFFFFFFFF", 2, true},
        {"0x1FFFFFFFFFFFFFFFF", 2, false},
        {"0x123456789:0x1", 2, false},
        {"99z", 6, false},
        {"19980302140509.123000-300", 11, true},
        {"19980302140509.123000-300  ", 11, true},
        {"**************.******+***", 11, true},
        {"1998030214050.1234567-300", 11, false},
        {"19980302140509.123000*300", 11, false},
        {"today", 11, false},
        {"anything at all\t", 8, true},
        {"", 7, true},
    };
    for (const Case& c : cases) {
        // An empty message means that the text fits.
        EXPECT_EQ(SetValueTextFault(c.text, c.type).empty(), c.fits) << c.text << " as type " << c.type;
    }
    // The full wording is checked once: it quotes the text and names the type and its range.
    EXPECT_EQ(SetValueTextFault("12abc", 1),
              "\"12abc\" is not a value for a Counter32 attribute: give a whole number from 0 to 4294967295 "
              "(decimal, 0x hexadecimal or 0 octal).");
}

// Names must match exactly, including case. A number need not belong to an entry, as 7 shows, but
// has to lie in the signed 32-bit range: -2147483648 passes and 2147483648 does not.
TEST(BrowseValueCheck, EnumerationNamesOrWholeNumbers) {
    const EnumEntry table[] = {{1, "Up"}, {2, "Down"}};
    struct Case {
        const char* text;
        bool fits;
    };
    const Case cases[] = {
        {"Up", true},       {"Down", true}, {"down", false}, {"Upp", false}, {"7", true},
        {" -3 ", true},     {"+2", true},   {"2x", false},   {"", false},    {"2147483648", false},
        {"-2147483648", true},
    };
    for (const Case& c : cases) EXPECT_EQ(EnumValueTextFault(c.text, table).empty(), c.fits) << c.text;
}

TEST(DropDownArrow, LinesAndArrowFromTheButtonRectangle) {
    // The triangle is built around (9, 11): its flat top runs from 9 - 3 = 6 to 9 + 3 = 12 at
    // height 11 - 2 = 9, and its tip is at 11 + 2 = 13, so it points down. The white line runs one
    // pixel inside the left and top edges, the black one along the last pixels at the bottom and
    // right, 19 and 15.
    const DropDownArrowDrawing d = dropDownArrowDrawing(0, 0, 16, 20);
    EXPECT_EQ(d.whiteLine, (std::array<DrawPoint, 3>{DrawPoint{1, 18}, DrawPoint{1, 1}, DrawPoint{14, 1}}));
    EXPECT_EQ(d.blackLine, (std::array<DrawPoint, 3>{DrawPoint{0, 19}, DrawPoint{15, 19}, DrawPoint{15, 0}}));
    // cx = 16/2+1 = 9, cy = 20/2+1 = 11, dx = 16/5 = 3, dy = 16/6 = 2
    EXPECT_EQ(d.triangle, (std::array<DrawPoint, 3>{DrawPoint{6, 9}, DrawPoint{9, 13}, DrawPoint{12, 9}}));
}

}  // namespace
}  // namespace workbench
