// Whole compiles (MIF to BIF) through MifCompileFile: a full component read back, error snippets
// with their place in the listing, and the table block's messages and defaults.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "bif_test_support.h"
#include "compile_back_fixture.h"
#include "compile_test_fixture.h"
#include "mif/mif.h"
#include "model.h"

namespace {

// Compiles MIF texts and checks three results of each compile: the return value, the messages in
// the listing and the BIF. A text that should draw a message carries an '@' where the message
// should point; unmark takes it out and notes its line and column, compile pads and compiles the
// rest, and readListing turns the listing into Message values in which the expected one must be
// found. A text that should compile is read back with walkBifFile and looked at through groupById,
// attributeById and rowIds. The snippets are put together from shared pieces, so a case spells out
// little more than the statements it is about.
struct Message {
    unsigned code, line, column;
    bool operator==(const Message&) const = default;
};

// GoogleTest prints a failed comparison with this operator and finds it through the argument's
// namespace, so it has to stay in the same namespace as Message.
std::ostream& operator<<(std::ostream& out, const Message& m) {
    return out << m.code << " (" << m.line << ", " << m.column << ")";
}

// Keeps the lines that have a code and a place and drops all others. A listing that does not exist
// gives an empty vector, just as one without messages does, so a test that cares about the
// difference has to ask the file system.
std::vector<Message> readListing(const std::string& path) {
    std::vector<Message> messages;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return messages;
    char line[512];
    // A line of more than 511 characters comes in pieces; the code and the place are at its start,
    // so the first piece is enough.
    while (std::fgets(line, sizeof line, file) != nullptr) {
        Message m{};
        // The leading capitals are matched but not stored, so they do not count towards the 3: "E:
        // 3616 (14, 7)" gives {3616, 14, 7}. The letters are therefore not checked by any test,
        // only the code and the place.
        if (std::sscanf(line, "%*[A-Z]: %u (%u, %u)", &m.code, &m.line, &m.column) == 3)
            messages.push_back(m);
    }
    std::fclose(file);
    return messages;
}

// The text with its one '@' removed, and the line and column where the '@' stood.
struct Marked {
    std::string text;
    // Both count from 1 when set; 0 is left when the text has no '@', a place that unmark gives to
    // no character.
    unsigned line = 0, column = 0;
};
Marked unmark(const std::string& withMarker) {
    Marked m;
    unsigned line = 1, column = 1;
    for (char c : withMarker) {
        if (c == '@') {
            m.line = line;
            m.column = column;
            continue;
        }
        m.text += c;
        if (c == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return m;
}

// The snippets below were written padded to 90 bytes (the compiler reads a source of any
// length); the padding stays so that the places in their listings stay.
std::string padded(std::string text) {
    while (text.size() < 90) text += "// padding to the smallest source size\n";
    // Whole 39-byte comment lines go after the text, so no place before them moves, and the result
    // may pass 90: 60 bytes become 99.
    return text;
}

// Adds the padding to the base fixture's compileText. The text must already be without its marker,
// since compile does not remove one. The tests expect 0 when a BIF is written, with or without
// warnings, and 2 when the source is refused.
class CompileBack : public CompileTest {
protected:
    int compile(const std::string& name, const std::string& text) { return compileText(name, padded(text)); }
};

// The pointer leads into the walked BIF and holds only while its groups stay unchanged; it is null
// when no group has the id.
const WalkedGroup* groupById(const WalkedBif& bif, std::uint32_t id) {
    for (const auto& g : bif.groups)
        if (g.record.id == id) return &g;
    return nullptr;
}

const WalkedAttribute* attributeById(const WalkedGroup& group, std::uint32_t id) {
    for (const auto& a : group.attributes)
        if (a.record.id == id) return &a;
    return nullptr;
}

// Keeps just the attribute ids of the cells, one list per row. A column for which no cell was
// stored shows as a gap, as in {1, 2, 4}.
std::vector<std::vector<std::uint32_t>> rowIds(const WalkedGroup& group) {
    std::vector<std::vector<std::uint32_t>> ids;
    for (const auto& row : group.rows) {
        auto& r = ids.emplace_back();
        for (const auto& cell : row) r.push_back(cell.attributeId);
    }
    return ids;
}

// The first 25 bytes are the readable part: 14 digits, a point, 6 digits, a sign and 3 digits. The
// tests check bytes after these one by one.
std::string dateText(const BifValue& v) {
    return std::string(v.date.bytes.begin(), v.date.bytes.begin() + 25);
}

// Goes through the whole BIF made from kFullMif, so a change to that text has to be followed here:
// the ids, counts and values below are those it gives.
TEST_F(CompileBack, FullComponentReadsBackEqualToTheText) {
    ASSERT_EQ(compile("full", kFullMif), 0);
    // A compile without messages leaves no listing at all; if there is one, the failure shows how
    // many messages it holds.
    EXPECT_FALSE(std::filesystem::exists(listing("full"))) << readListing(listing("full")).size();
    EXPECT_FALSE(std::filesystem::exists(dir.file("full.tok")));
    WalkedBif read;
    ASSERT_EQ(walkBifFile(bif("full"), read), BifStatus::Ok);
    const WalkedBif& bif = read;

    EXPECT_EQ(bif.name, "Full Test Component");
    EXPECT_EQ(bif.description, "A component that uses every statement");
    EXPECT_EQ(bif.pragma, "SNMP:1.3.6.1.4.1.99");

    // Two path blocks of one name make one path; environments in slot order.
    ASSERT_EQ(bif.paths.size(), 1u);
    EXPECT_EQ(bif.paths[0].name, "Drv");
    using Env = std::pair<std::uint32_t, std::string>;
    EXPECT_EQ(bif.paths[0].environments, (std::vector<Env>{{1, "drv.exe"}, {4, ""}, {6, "drv32.dll"}}));
    // The flag in the middle shows that the empty name of environment 4 comes from a value offset
    // of 0 and not from a stored empty name.
    EXPECT_EQ(bif.paths[0].direct, (std::vector<bool>{false, true, false}));

    // Groups ascending by id; the templates are the tables' groups now.
    std::vector<std::uint32_t> ids;
    for (const auto& g : bif.groups) ids.push_back(g.record.id);
    EXPECT_EQ(ids, (std::vector<std::uint32_t>{1, 4, 5, 6, 7}));

    const WalkedGroup& seven = *groupById(bif, 7);
    EXPECT_EQ(seven.name, "Second");
    EXPECT_EQ(seven.className, "Vendor|Second|1.0");
    EXPECT_EQ(seven.description, "group seven");
    EXPECT_EQ(seven.record.pragma, 0u);
    ASSERT_EQ(seven.attributes.size(), 17u);
    for (std::size_t i = 0; i < seven.attributes.size(); ++i)
        EXPECT_EQ(seven.attributes[i].record.id, i + 1);  // ascending, whatever the text order
    const auto& big = *attributeById(seven, 3);
    EXPECT_EQ(big.name, "Big Counter");
    EXPECT_EQ(big.record.access, kMifAccessReadWrite);
    EXPECT_EQ(big.record.storage, kBifStorageCommon);
    EXPECT_EQ(big.record.dataType, kMifTypeCounter64);
    EXPECT_EQ(big.record.maxSize, 8u);
    // This number needs more than 32 bits, so a reader or writer that lost the high half would
    // fail here.
    EXPECT_EQ(big.value.integer64, 0x123456789Aull);
    // This is -5 as an unsigned 32-bit number, 2^32 - 5; negative values are compared in this form
    // throughout.
    EXPECT_EQ(attributeById(seven, 1)->value.integer, 0xFFFFFFFBu);
    EXPECT_EQ(attributeById(seven, 1)->record.access, kMifAccessReadOnly);
    EXPECT_EQ(attributeById(seven, 1)->record.storage, kBifStorageSpecific);
    EXPECT_EQ(attributeById(seven, 2)->value.integer64, 0xFFFFFFFFFFFFFFFFull);
    EXPECT_EQ(attributeById(seven, 4)->value.integer, 15u);
    EXPECT_EQ(attributeById(seven, 5)->value.integer, 0xFFFFFFFFu);

    const auto& colour = *attributeById(seven, 6);
    const auto& shade = *attributeById(seven, 7);
    using Entry = std::pair<std::uint32_t, std::string>;
    // The last entry's value is -3, held in the same unsigned form.
    EXPECT_EQ(colour.enumeration, (std::vector<Entry>{{1, "Red"}, {2, "Green"}, {0xFFFFFFFDu, "Minus"}}));
    EXPECT_EQ(colour.record.enumTable, shade.record.enumTable);  // one shared table
    EXPECT_EQ(colour.value.integer, 0xFFFFFFFDu);
    EXPECT_EQ(shade.value.integer, 2u);
    const auto& inlined = *attributeById(seven, 8);
    EXPECT_EQ(inlined.enumeration, (std::vector<Entry>{{0, "Off"}, {1, "On"}}));
    // An enumeration written inside the attribute gets a table of its own, while the two
    // attributes above share one.
    EXPECT_NE(inlined.record.enumTable, colour.record.enumTable);
    EXPECT_EQ(inlined.value.integer, 1u);

    const auto& octets = *attributeById(seven, 9);
    EXPECT_EQ(octets.record.maxSize, 10u);
    // The 'z' is no hexadecimal digit, so the escape before it ends there and the literal has
    // three bytes: 1, 2 and 'z'.
    EXPECT_EQ(octets.value.text, std::string("\x01\x02z"));

    const auto& given = *attributeById(seven, 10);
    // The stored date is three bytes longer than its 25 readable ones, which is why bytes 25 to 27
    // can be looked at below.
    EXPECT_EQ(given.record.maxSize, 28u);
    EXPECT_EQ(dateText(given.value), "19991231235959.000000-300");
    EXPECT_EQ(given.value.date.bytes[25], 0);
    EXPECT_EQ(given.value.date.bytes[27], 0);
    const auto& empty = *attributeById(seven, 11);
    EXPECT_EQ(dateText(empty.value), "00000000000000.000000+000");
    EXPECT_EQ(empty.value.date.bytes[27], 1);

    // Unsupported and Unknown are bits added to the access, and the value's offset is 0. The
    // write-only attribute 15 has offset 0 as well, so only the access tells these cases apart.
    EXPECT_EQ(attributeById(seven, 12)->record.access, kMifAccessReadOnly | kMifAccessUnsupported);
    EXPECT_EQ(attributeById(seven, 12)->record.value, 0u);
    EXPECT_EQ(attributeById(seven, 13)->record.access, kMifAccessReadOnly | kMifAccessUnknown);
    EXPECT_EQ(attributeById(seven, 13)->record.value, 0u);
    const auto& driven = *attributeById(seven, 14);
    // The flag makes the value the name of a path, read as text.
    EXPECT_EQ(driven.record.instrumented, 1u);
    EXPECT_EQ(driven.value.text, "Drv");
    EXPECT_EQ(attributeById(seven, 15)->record.access, kMifAccessWriteOnly);
    EXPECT_EQ(attributeById(seven, 15)->record.value, 0u);
    EXPECT_EQ(attributeById(seven, 16)->record.access, kMifAccessReadWrite);  // replaces Read-only
    EXPECT_EQ(attributeById(seven, 16)->value.integer, 3u);
    EXPECT_EQ(attributeById(seven, 17)->record.maxSize, 4u);
    // The form is checked as well, because an empty text alone would not show that a text value
    // was read.
    EXPECT_EQ(attributeById(seven, 17)->value.form, BifValue::Form::Text);
    EXPECT_EQ(attributeById(seven, 17)->value.text, "");

    const WalkedGroup& one = *groupById(bif, 1);
    EXPECT_EQ(one.pragma, "group pragma");
    EXPECT_EQ(attributeById(one, 1)->record.maxSize, 8u);  // "Acme" + 4
    EXPECT_EQ(attributeById(one, 1)->value.text, "Acme");
    const auto& installed = *attributeById(one, 5);
    EXPECT_EQ(dateText(installed.value), "20240229134530.250000+060");
    EXPECT_EQ(installed.value.date.bytes[27], 1);

    // The first table took the template over, the second copied it: both show its attributes.
    const WalkedGroup& portsA = *groupById(bif, 5);
    const WalkedGroup& portsB = *groupById(bif, 4);
    EXPECT_EQ(portsA.name, "Ports A");
    EXPECT_EQ(portsB.name, "Ports B");
    EXPECT_EQ(portsA.className, "Vendor|Port|1.0");
    EXPECT_EQ(portsA.keys, std::vector<std::uint32_t>{1});
    EXPECT_EQ(portsB.keys, std::vector<std::uint32_t>{1});
    EXPECT_EQ(portsA.attributes.size(), 5u);
    EXPECT_EQ(portsB.attributes.size(), 5u);
    // The group has five attributes, but a row has cells only for the columns that were stored.
    // The second row has none for attribute 2, so an index into rowValues counts cells and not
    // attributes.
    EXPECT_EQ(rowIds(portsA), (std::vector<std::vector<std::uint32_t>>{{1, 2, 3, 4}, {1, 3, 4}}));
    EXPECT_EQ(portsA.rowValues[0][1].text, "eth0");
    EXPECT_EQ(portsA.rowValues[0][2].integer64, 1000u);
    // Cell 1 of this row is attribute 3, which is cell 2 in the row before. The value is -5
    // carried through all 64 bits; an extension with zeros would give 0xFFFFFFFB.
    EXPECT_EQ(portsA.rowValues[1][1].integer64, 0xFFFFFFFFFFFFFFFBull);
    EXPECT_EQ(portsA.rowValues[1][2].integer, 0u);
    EXPECT_EQ(rowIds(portsB), (std::vector<std::vector<std::uint32_t>>{{1, 2, 3, 4}}));
    EXPECT_EQ(portsB.rowValues[0][0].integer, 0u);  // the key's default
    EXPECT_EQ(portsB.rowValues[0][2].integer64, 0x7FFFFFFFFFFFFFFFull);

    // An instrumented key left to its default copies the path name.
    const WalkedGroup& drivenTable = *groupById(bif, 6);
    // This has to be an ASSERT, since the lines below index into the row.
    ASSERT_EQ(rowIds(drivenTable), (std::vector<std::vector<std::uint32_t>>{{1, 2}}));
    EXPECT_EQ(drivenTable.rows[0][0].instrumented, 1u);
    EXPECT_EQ(drivenTable.rowValues[0][0].text, "Drv");
    EXPECT_EQ(drivenTable.rowValues[0][1].text, "Drv");
}

// Leaves the component open; kEnd closes it. Every snippet starts with these two lines, which
// count in the places of its messages.
const std::string kHead = "Start Component\nName = \"T\"\n";
const std::string kIdGroup =
    "Start Group\nName = \"Id\"\nClass = \"DMTF|ComponentID|001\"\nId = 1\n"
    "Start Attribute\nId = 1\nName = \"A\"\nType = Integer\nValue = 1\nEnd Attribute\nEnd Group\n";
const std::string kEnd = "End Component\n";
// One complete attribute, the least that a group needs: a group without attributes is refused with
// 3727.
const std::string kAttr = "Start Attribute\nId = 1\nName = \"A\"\nType = Integer\nValue = 1\nEnd Attribute\n";

// The body in group 2 (or attribute 1 of group 2); markEnd puts the marker at its End keyword.
std::string inGroup(const std::string& body, bool markEnd = false) {
    return kHead + kIdGroup + "Start Group\nName = \"G\"\nClass = \"V|G|1\"\nId = 2\n" + body +
           (markEnd ? "End @Group\n" : "End Group\n") + kEnd;
}
std::string inAttribute(const std::string& body, bool markEnd = false) {
    return inGroup("Start Attribute\nId = 1\nName = \"A\"\n" + body +
                   (markEnd ? "End @Attribute\n" : "End Attribute\n"));
}
std::string atTop(const std::string& body) { return kHead + kIdGroup + body + kEnd; }

// A message about a wrong word or value points at that word or value, and one about something left
// out points at the keyword after End, where the block turns out to lack it. The order of
// statements matters too: with Access = Write-only and a value, 3537 falls on whichever comes
// second. The two String sizes refused with 3503 both fit in 32 bits; the second plus 4 is exactly
// 2^32.
TEST_F(CompileBack, ErrorSnippetsAreListedWhereTheyStandAndWriteNoBif) {
    struct Case {
        unsigned code;
        // Holds the marker from which the expected line and column are worked out, so a change in
        // the shared pieces needs no change in the cases.
        std::string text;
    } cases[] = {
        {3626, kHead + "Start Group\nName = \"T\"\nClass = \"V|T|1\"\nKey = 1\n" + kAttr +
                   "End Group\nEnd @Component\n"},
        {3616, atTop("Start @Foo\n")},
        {3615, atTop("@Foo = 1\n")},
        {3728, atTop("Start Group\nName = \"Again\"\nClass = \"V|A|1\"\nId = @1\n" + kAttr + "End Group\n")},
        {3727, atTop("Start Group\nName = \"E\"\nClass = \"V|E|1\"\nId = 3\nEnd @Group\n")},
        {3892, atTop("Start Group\nName = \"T\"\nClass = \"V|T|1\"\n" + kAttr + "End @Group\n")},
        {3753, inGroup("Key = 9\n" + kAttr, true)},
        {3778, inGroup("Key = 1, @1\n" + kAttr)},
        {3778, inGroup("Key = @0\n" + kAttr)},
        {3779, inGroup("Key = 1\nKey = @1\n" + kAttr)},
        {3762, inGroup("Key @1\n" + kAttr)},
        {3715, inGroup(kAttr + "@Foo\n")},
        {3878, atTop("Start Group\nName = \"T\"\nClass = \"V|T|1\"\nKey = 1\n" + kAttr + "End Group\n"
                     "Start Group\nName = \"U\"\nClass = @\"V|T|1\"\nKey = 1\n" + kAttr + "End Group\n")},
        {3828, atTop("Start Path\nName = \"P\"\nWin32 = \"a\"\nEnd Path\n"
                     "Start Path\nName = \"P\"\n@Win32 = \"b\"\nEnd Path\n")},
        {3840, atTop("Start Path\nName = \"P\"\nWin32 = \"a\"\n@Name = \"x\"\nEnd Path\n")},
        {3821, atTop("Start Path\nName = \"P\"\nEnd @Path\n")},
        {3803, atTop("Start Path\nName = \"P\"\nDos = @\"\"\nEnd Path\n")},
        {3819, atTop("Start Path\nName = \"P\"\nDos = @Somewhere\nEnd Path\n")},
        {3812, atTop("Start Path\nName = \"P\"\nDos = \"a\"\nFoo @\"b\"\nEnd Path\n")},
        {3523, inAttribute("Value = @1\n")},
        {3525, inAttribute("Type = Displaystring\n", true)},
        {3524, inAttribute("Type = Integer\n", true)},
        {3503, inAttribute("Type = Counter\nValue = -@5\n")},
        {3503, inAttribute("Type = String(@0xFFFFFFFD)\nValue = \"a\"\n")},
        {3503, inAttribute("Type = String(@4294967292)\nValue = \"a\"\n")},
        {3533, inAttribute("Type = String(4\n@Value = \"a\"\n")},
        {3514, inAttribute("Type = String(@x)\nValue = \"a\"\n")},
        {3537, inAttribute("Type = Integer\nValue = 1\nAccess = @Write-only\n")},
        {3537, inAttribute("Access = Write-only\nType = Integer\nValue = @1\n")},
        {3537, inAttribute("Access = Write-only\nType = Displaystring\nValue = @\"a\"\n")},
        {3529, inAttribute("Type = Integer\nAccess = Read-only\nAccess = @Read-write\nValue = 1\n")},
        {3528, inAttribute("Type = Integer\nValue = 1\nStorage = Common\nStorage = @Specific\n")},
        {3529, inAttribute("Type = Integer\nValue = 1\nStorage = Common\nStorage = @Common\n")},
        {3529, inAttribute("Type = Integer\nValue = 1\nValue = @2\n")},
        {3528, inAttribute("Type = Integer\nValue = 1\nType = @Gauge\n")},
        {3518, inAttribute("Type = Integer\nValue = *@\"Nowhere\"\n")},
        {3503, inAttribute("Type = Date\nValue = @\"1999\"\n")},
        {3503, inAttribute("Type = @\"No such enum\"\nValue = 1\n")},
        {3503, inAttribute("Type = Start Enum\n0 = \"a\"\nEnd Enum\nValue = @\"b\"\n")},
        {3515, inAttribute("Type = Integer\nValue = 1\n@Foo\n")},
        {3528, inGroup(kAttr + "Start Attribute\nId = 1\nName = @\"B\"\nType = Integer\nValue = 1\nEnd Attribute\n")},
        {3578, atTop("Start Enum\nName = \"E\"\n1 = \"a\"\nEnd Enum\nStart Enum\nName = @\"E\"\n1 = \"a\"\nEnd Enum\n")},
        {3580, atTop("Start Enum\nName = \"E\"\nType = @String\n1 = \"a\"\nEnd Enum\n")},
        {3553, atTop("Start Enum\nName = \"E\"\nType = @Float\n1 = \"a\"\nEnd Enum\n")},
        {3578, atTop("Start Enum\nName = \"E\"\n1 = \"a\"\n@1 = \"b\"\nEnd Enum\n")},
        {3571, atTop("Start Enum\nName = \"E\"\nEnd @Enum\n")},
        {3563, atTop("Start Enum\nName = \"E\"\n1 = \"a\"\nFoo @= \"b\"\nEnd Enum\n")},
    };
    for (const Case& c : cases) {
        Marked m = unmark(c.text);
        // Put back for each case, so that a compile that wrongly wrote the file fails its own case
        // and not the ones after it.
        writeFileText(bif("snippet"), "older BIF");
        int result = compile("snippet", m.text);
        EXPECT_EQ(result, 2) << c.code << "\n" << m.text;
        std::vector<Message> messages = readListing(listing("snippet"));
        Message expected{c.code, m.line, m.column};
        // The message is searched for and the listing is not compared whole, because one mistake
        // may draw further messages.
        EXPECT_NE(std::find(messages.begin(), messages.end(), expected), messages.end())
            << "expected " << expected << " in\n"
            << m.text << "listing has " << messages.size() << " lines, first "
            << (messages.empty() ? Message{} : messages[0]);
        // These are the bytes of "older BIF": a refused source must neither replace, shorten nor
        // remove the file that was there.
        EXPECT_EQ(readFileBytes(bif("snippet")),
                  std::vector<std::uint8_t>({'o', 'l', 'd', 'e', 'r', ' ', 'B', 'I', 'F'}));
    }
}

// A warning is listed at its marker like an error, but the compile still returns 0 and writes the
// BIF.
TEST_F(CompileBack, WarningsKeepTheBifAndTheListing) {
    struct Case {
        // The codes here begin with 1 or 2, while those of the refused sources in the other tests
        // begin with 3.
        unsigned code;
        std::string text;
    } cases[] = {
        {2641, kHead + "Start Group\nName = \"G\"\nClass = \"V|G|1\"\nId = 2\n" + kAttr +
                   "End Group\nEnd @Component\n"},
        {1643, kHead + kIdGroup + "Start Group\nName = \"T\"\nClass = \"V|T|1\"\nKey = 1\n" +
                   kAttr + "End Group\nEnd @Component\n"},
        {2741, kHead + "Start Group\nName = \"Id\"\nClass = @\"DMTF|Other|001\"\nId = 1\n" + kAttr +
                   "End Group\n" + kEnd},
        {1703, atTop("Start Group\nName = \"G\"\nClass = @\"V|G|\"\nId = 2\n" + kAttr + "End Group\n")},
        {1703, atTop("Start Group\nName = \"G\"\nClass = @\"|G|1\"\nId = 2\n" + kAttr + "End Group\n")},
        {2520, inAttribute("Type = String(4)\nValue = @\"abcdef\"\n")},
        {2520, kHead + "Start Path\nName = \"P\"\nDos = \"a\"\nEnd Path\n" + kIdGroup +
                   "Start Group\nName = \"G\"\nClass = \"V|G|1\"\nId = 2\nStart Attribute\nId = 1\n"
                   "Name = \"A\"\nType = String\nValue = *@\"P\"\nEnd Attribute\nEnd Group\n" + kEnd},
    };
    for (const Case& c : cases) {
        Marked m = unmark(c.text);
        // Without this the BIF of the case before would satisfy the check for its existence below.
        std::filesystem::remove(bif("warn"));
        EXPECT_EQ(compile("warn", m.text), 0) << c.code << "\n" << m.text;
        std::vector<Message> messages = readListing(listing("warn"));
        Message expected{c.code, m.line, m.column};
        EXPECT_NE(std::find(messages.begin(), messages.end(), expected), messages.end())
            << "expected " << expected << " in\n" << m.text;
        EXPECT_TRUE(std::filesystem::exists(bif("warn")));
    }
    // The cut literal keeps its first four characters.
    ASSERT_EQ(compile("cut", inAttribute("Type = String(4)\nValue = \"abcdef\"\n")), 0);
    WalkedBif walked;
    ASSERT_EQ(walkBifFile(bif("cut"), walked), BifStatus::Ok);
    // "abcdef" does not fit String(4), so the stored text is "abcd"; the same literal is expected
    // to draw 2520 in the cases above.
    EXPECT_EQ(groupById(walked, 2)->attributes[0].value.text, "abcd");
}

// ---- table block -------------------------------------------------------------------------------

// Template columns: 1 and 2 keys (Integer 5, String(4) "ab"), 3 Unsupported, 4 without a value.
const std::string kTemplate =
    "Start Path\nName = \"P\"\nDos = \"p\"\nEnd Path\n"
    "Start Group\nName = \"Tmpl\"\nClass = \"V|T|1\"\nKey = 2, 1\n"
    "Start Attribute\nId = 1\nName = \"K1\"\nType = Integer\nValue = 5\nEnd Attribute\n"
    "Start Attribute\nId = 2\nName = \"K2\"\nType = String(4)\nValue = \"ab\"\nEnd Attribute\n"
    "Start Attribute\nId = 3\nName = \"U\"\nType = Integer\nValue = Unsupported\nEnd Attribute\n"
    "Start Attribute\nId = 4\nName = \"W\"\nAccess = Write-only\nType = Integer\nEnd Attribute\n"
    "End Group\n";

std::string table(const std::string& header, const std::string& rows) {
    return kHead + kIdGroup + kTemplate + "Start Table\n" + header + rows + "End Table\n" + kEnd;
}
// The class is what ties the table to the template. Id 4 becomes the id of the table's group,
// under which the tests look it up.
const std::string kTableHeader = "Name = \"Tab\"\nClass = \"V|T|1\"\nId = 4\n";

// A row gives its values in ascending order of attribute id, and an empty place takes the
// template's value. A column without a value must be filled (3696), and an Unsupported one left
// empty gets no cell. Keys are compared after their defaults are filled in: {5, "ab", 3, 4} and
// then {, , , 6} clash with 3695 at the closing brace, while {, "x", 3, 4} and {1, "x", 3, 4} do
// not, the first key being 5. A text too long for its column is an error here (3670), not a cut
// with a warning.
TEST_F(CompileBack, TableMessagesAndDefaults) {
    using Rows = std::vector<std::vector<std::uint32_t>>;
    struct Case {
        unsigned code;  // 0: compiles, and the rows are these
        std::string text;
        // The attribute ids of the cells expected in each row; left empty and not looked at when a
        // message is expected.
        Rows rows;
    } cases[] = {
        {0, table(kTableHeader, "{1, \"x\", 3, 4}\n"), {{1, 2, 3, 4}}},
        {0, table(kTableHeader, "{1, , , 4}\n"), {{1, 2, 4}}},  // key default, Unsupported skipped
        {0, table(kTableHeader, "{, \"x\", 3, 4}{1, \"x\", 3, 4}\n"), {{1, 2, 3, 4}, {1, 2, 3, 4}}},
        {0, table(kTableHeader, "{1, \"x\", 3, 4}\n{1, \"y\", 3, 4}\n"), {{1, 2, 3, 4}, {1, 2, 3, 4}}},
        {0, table(kTableHeader, "{1, \"x\", , 4}\n"), {{1, 2, 4}}},
        {0, table("Id = 4\nName = \"Tab\"\nClass = \"V|T|1\"\n", "{7, \"\", 3, 4}\n"), {{1, 2, 3, 4}}},
        {3696, table(kTableHeader, "{1, \"x\", 3, @}\n"), {}},
        {3696, table(kTableHeader, "{1, \"x\", 3,@}\n"), {}},
        {3674, table(kTableHeader, "{1, \"x\", 3@}\n"), {}},
        {3685, table(kTableHeader, "{1, \"x\", 3, 4@, 5}\n"), {}},
        {3686, table(kTableHeader, "{1 @\"x\", 3, 4}\n"), {}},
        {3669, table(kTableHeader, "{@}\n"), {}},
        {3670, table(kTableHeader, "{1, @\"abcde\", 3, 4}\n"), {}},
        {3695, table(kTableHeader, "{1, \"x\", 3, 4}\n{1, \"x\", 5, 6@}\n"), {}},
        {3695, table(kTableHeader, "{5, \"ab\", 3, 4}\n{, , , 6@}\n"), {}},
        // Keys out of order, and a key equal to one two rows back (which took a key default and
        // skipped the Unsupported column).
        {0, table(kTableHeader, "{2, \"x\", 3, 4}\n{1, \"x\", 3, 4}\n{1, \"w\", 3, 4}\n"),
         {{1, 2, 3, 4}, {1, 2, 3, 4}, {1, 2, 3, 4}}},
        {3695, table(kTableHeader, "{1, \"x\", 3, 4}\n{2, , , 4}\n{3, \"x\", 3, 4}\n{2, \"ab\", 3, 6@}\n"), {}},
        {3695, table(kTableHeader, "{1, \"x\", 3, 4}\n{2, \"x\", 3, 4}\n{0, \"x\", 3, 4}\n{2, \"x\", 3, 4@}\n"), {}},
        {3694, table(kTableHeader, "{1, *@\"P\", 3, 4}\n"), {}},
        {3694, table(kTableHeader, "{*\"P\", @\"x\", 3, 4}\n"), {}},
        {3665, table(kTableHeader, "{1, \"x\", 3, 4}@,\n{2, \"x\", 3, 4}\n"), {}},
        {3653, table(kTableHeader, "{1, -@2, 3, 4}\n"), {}},
        {3653, table(kTableHeader, "{@\"1\", \"x\", 3, 4}\n"), {}},
        {3668, table(kTableHeader, "{*@\"Nowhere\", \"x\", 3, 4}\n"), {}},
        {3669, table(kTableHeader, "{1, \"x\", @Foo, 4}\n"), {}},
        {3684, table("Name = \"Tab\"\nClass = @\"V|None|1\"\nId = 4\n", "{1, \"x\", 3, 4}\n"), {}},
        {3684, table("Name = \"Tab\"\nClass = @\"DMTF|ComponentID|001\"\nId = 4\n", "{1}\n"), {}},
        {3678, table("Name = \"Tab\"\nClass = \"V|T|1\"\nId = @1\n", "{1, \"x\", 3, 4}\n"), {}},
        {3665, table(kTableHeader, "@Foo\n"), {}},
        {3671, kHead + kIdGroup + kTemplate + "Start Table\n" + kTableHeader +
                   "{Foo}\nEnd Table\n@End Component\n", {}},
    };
    for (const Case& c : cases) {
        Marked m = unmark(c.text);
        // Both outcomes depend on this: a refused table must leave no BIF, and one that compiles
        // must not be judged by the file of an earlier case.
        std::filesystem::remove(bif("table"));
        int result = compile("table", m.text);
        if (c.code == 0) {
            // A compile that fails here shows the first listed message, or zeros when there is
            // none.
            ASSERT_EQ(result, 0) << m.text << (readListing(listing("table")).empty() ? Message{} : readListing(listing("table"))[0]);
            WalkedBif walked;
            ASSERT_EQ(walkBifFile(bif("table"), walked), BifStatus::Ok);
            const WalkedGroup* tab = groupById(walked, 4);
            ASSERT_NE(tab, nullptr);
            EXPECT_EQ(tab->name, "Tab");
            // The template says "Key = 2, 1", so this also checks that the keys are stored in
            // ascending order.
            EXPECT_EQ(tab->keys, (std::vector<std::uint32_t>{1, 2}));
            EXPECT_EQ(rowIds(*tab), c.rows) << m.text;
            continue;
        }
        EXPECT_EQ(result, 2) << c.code << "\n" << m.text;
        // With no earlier file in place, a refused source must not create one either.
        EXPECT_FALSE(std::filesystem::exists(bif("table")));
        std::vector<Message> messages = readListing(listing("table"));
        Message expected{c.code, m.line, m.column};
        EXPECT_NE(std::find(messages.begin(), messages.end(), expected), messages.end())
            << "expected " << expected << " in\n"
            << m.text << "first " << (messages.empty() ? Message{} : messages[0]);
    }
}

// The case table above compares only attribute ids; this checks the values that the defaults
// bring.
TEST_F(CompileBack, TableDefaultsCarryTheTemplateValues) {
    ASSERT_EQ(compile("defaults", table(kTableHeader, "{, , , 4}\n")), 0);
    WalkedBif walked;
    ASSERT_EQ(walkBifFile(bif("defaults"), walked), BifStatus::Ok);
    const WalkedGroup& tab = *groupById(walked, 4);
    // Column 3 is Unsupported and gets no cell, so index 2 below is attribute 4, the one value the
    // row gives itself.
    ASSERT_EQ(rowIds(tab), (std::vector<std::vector<std::uint32_t>>{{1, 2, 4}}));
    EXPECT_EQ(tab.rowValues[0][0].integer, 5u);
    EXPECT_EQ(tab.rowValues[0][1].text, "ab");
    EXPECT_EQ(tab.rowValues[0][2].integer, 4u);
}

// The table itself takes id 1 here, with a class other than the one kIdGroup has, and kIdGroup is
// left out so that the id is free.
TEST_F(CompileBack, TableIdOneWithAnotherClassWarns) {
    std::string text = kHead + kTemplate +
                       "Start Table\nName = \"Tab\"\nClass = \"V|T|1\"\nId = @1\n{1, \"x\", 3, 4}\nEnd Table\n" + kEnd;
    Marked m = unmark(text);
    ASSERT_EQ(compile("one", m.text), 0);
    std::vector<Message> messages = readListing(listing("one"));
    EXPECT_EQ(messages, (std::vector<Message>{{2691, m.line, m.column}}));
}

}  // namespace
