// Installing a component into the internal database: the records made from its MIF, BIF and BEQ
// files, sizes and access words, failures, ids and browser updates, and installs on a real SP.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "connections/connection.h"
#include "database/database.h"
#include "database/install_guard.h"
#include "db_fixture_engine.h"
#include "dmi/dmilink.h"
#include "dmi/dmistruct.h"
#include "engine/dte_handle.h"
#include "browse_fixture_engine.h"
#include "engine/dte.h"
#include "engine/dte_channels.h"
#include "engine/dte_install.h"
#include "engine/dte_run.h"
#include "install/install.h"
#include "install_fixture_engine.h"
#include "indication_fixture_engine.h"
#include "mif/bif.h"
#include "mif/mif.h"
#include "platform/timing.h"
#include "pool/handle_table.h"
#include "sp_fixture_engine.h"
#include "tel/tel_command.h"
#include "engine/dte_key_values.h"

namespace {

using namespace dte_status;
using enginetest::ComponentSpec;

// The 26 fact words as digits.
std::string words(const DteCommandFlags& flags)
{
    // Each word becomes one character by adding it to '0', which is readable for values 0 to 9.
    // Comparing one string instead of 26 numbers lets a failure show the position of the word that
    // differs.
    std::string out;
    for (std::uint32_t w : flags.words) {
        out += static_cast<char>('0' + w);
    }
    return out;
}

// Takes the counted size, not the first NUL, so a NUL that is part of the count stays in the
// result and expectations must include it. A null string becomes a visible marker, which makes a
// missing string fail the comparison instead of crashing the test.
std::string text(const DmiString* s) { return s == nullptr ? "<none>" : std::string(s->body, s->size); }

// Folds the file name's ending to upper case but not the wanted extension, so callers must pass it
// in upper case with its dot. "Typed.bif" then matches ".BIF".
bool hasExtension(const std::vector<std::string>& files, const std::string& extension)
{
    return std::any_of(files.begin(), files.end(), [&](const std::string& name) {
        // The subtraction below is unsigned: for a name shorter than the extension it would wrap
        // to a huge position and substr would throw.
        if (name.size() < extension.size()) {
            return false;
        }
        std::string tail = name.substr(name.size() - extension.size());
        // The parameter is an unsigned char because toupper is undefined for negative values,
        // which a plain char may hold for bytes above 127.
        std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return std::toupper(c); });
        return tail == extension;
    });
}

// Gives each test a folder with the fixture MIF, an offline connection and short pauses. The
// members are built in the order of their declaration, so the timing is in place first and the
// folder exists before the MIF is written into it.
class Install : public ::testing::Test {
protected:
    platform::TimingOverride quick{[] {
        platform::TimingProfile t;
        t.bifAttributePauseMs = 0;
        t.installPollMs = 1;
        return t;
    }()};
    enginetest::TempFolder folder;
    enginetest::OfflineConnection connection;
    std::string mif = folder.write("Fixture-Card.Mif", enginetest::kFixtureMif);

    void SetUp() override
    {
        // Auto alignment is a process-wide setting, so it is switched off before each test and
        // again in TearDown. Otherwise a test that turns it on would change the ids that later
        // tests get.
        DteSetAutoAlignment(0);
        // No scan runs on the offline connection, so its state is set by hand to the value the
        // live test below waits for as the end of its scan. An aligned install can then go ahead
        // without waiting for groups.
        connection.get()->scanState.store(3841);
    }
    void TearDown() override { DteSetAutoAlignment(0); }
};

// A three-letter ending is replaced, while the longer ".MIFX" is kept and the new extension is
// added after it. A dot in a folder name does not count as the start of an extension, a null
// extension strips the old one, and an empty path stays empty.
TEST(InstallPaths, ExtensionChangesAsTheWorkbenchDoes)
{
    struct Case {
        const char* path;
        const char* extension;
        const char* result;
    };
    for (const Case& c : std::vector<Case>{{"A.MIF", "BIF", "A.BIF"},
                                           {"A", "BIF", "A.BIF"},
                                           {"A.MIFX", "BIF", "A.MIFX.BIF"},
                                           {"dir.x/card", "EXP", "dir.x/card.EXP"},
                                           {"dir\\Card.Mif", "BXP", "dir\\Card.BXP"},
                                           {"dir/", "BIF", "dir/.BIF"},
                                           {"c.mif", nullptr, "c"},
                                           {"", "BIF", ""}}) {
        std::string path = c.path;
        DteChangeExtension(path, c.extension);
        EXPECT_EQ(path, c.result) << c.path;
    }
    std::string longPath(300, 'a');
    longPath += ".mif";
    DteChangeExtension(longPath, "BIF");
    EXPECT_EQ(longPath, std::string(300, 'a') + ".BIF") << "no fixed buffer";
}

TEST_F(Install, EveryRecordOfTheFixture)
{
    std::uint32_t id = 0;
    ASSERT_EQ(DteDbInstallComponent(mif.c_str(), connection.get(), &id), kDteSuccess);
    EXPECT_EQ(id, 1u);
    EXPECT_FALSE(hasExtension(folder.files(), ".BIF")) << "the BIF compiled for the install is removed";

    // The record pointers below lead into the database, so the guard is taken after the install
    // and held until the test ends.
    DteDbReadGuard guard(connection.internal());
    const DteComponentRecord* c = DteDbComponent(connection.internal(), 1);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->installed, 1);
    EXPECT_STREQ(c->sourcePath, mif.c_str()) << "the path keeps its case";
    // The text has 17 characters, and the literal's own terminating NUL supplies the 18th byte.
    // The other counted strings in this test are built the same way, such as "Probe" with 6.
    EXPECT_EQ(text(c->name), std::string("Velt Fixture Card", 18)) << "counted with its NUL";
    EXPECT_EQ(c->groupCount, 2u);
    ASSERT_EQ(c->pathCount, 1u);
    EXPECT_EQ(text(c->paths[0].name), std::string("Probe", 6));
    // The environments are found by a fixed index: the Unix entry of the MIF is at 3 and the Win32
    // entry at 5. "Direct-interface" is expected in lower case, and an environment that the MIF
    // does not name stays null.
    EXPECT_EQ(text(c->paths[0].environments[3]), std::string("probe.so", 9));
    EXPECT_EQ(text(c->paths[0].environments[5]), std::string("direct-interface", 17));
    EXPECT_EQ(c->paths[0].environments[0], nullptr);
    EXPECT_EQ(words(c->flags), "12111122111211221221122111");

    const DteGroupRecord* id1 = DteDbGroup(c, 1);
    const DteGroupRecord* ports = DteDbGroup(c, 3);
    ASSERT_NE(id1, nullptr);
    ASSERT_NE(ports, nullptr);
    EXPECT_EQ(words(id1->flags), "22111122121221222222122112");
    EXPECT_EQ(words(ports->flags), "12112122211211222221222211");
    EXPECT_EQ(id1->rowCount, 1u);
    EXPECT_EQ(ports->rowCount, 3u) << "three rows of cells";
    ASSERT_EQ(ports->keyCount, 1u);
    EXPECT_EQ(ports->keyIds[0], 1u);
    EXPECT_EQ(text(ports->className), std::string("Velt|Fixture Ports|001", 23));

    struct AttributeCase {
        DmiId id;
        std::uint32_t type;
        std::uint32_t access;
        std::uint32_t maxSize;
        std::uint32_t storage;
        std::uint32_t persistence;
        const char* words;
    };
    // String(64) gives 65 and String(32) gives 33, one byte more for the NUL, while the counter
    // and the integers take 4. Storage is 0 for Common and 1 for Specific or when left out. The
    // value Unsupported turns the declared read-only access 1 into 5, and the instrumented
    // attribute 6 differs from the others in its persistence of 3.
    for (const AttributeCase& a : std::vector<AttributeCase>{
             {1, 8, 1, 65, 0, 2, "22122222221221222222222212"},
             {2, 1, 2, 4, 1, 2, "22212222122221222222122212"},
             {3, 5, 3, 4, 1, 2, "22221122222221222222222212"},
             {4, 5, 5, 4, 1, 2, "22122122222221222222222212"},
             {5, 5, 2, 4, 1, 2, "22212122222221222222222212"},
             {6, 8, 1, 33, 1, 3, "22122222221222222222222222"}}) {
        SCOPED_TRACE(a.id);
        const DteAttributeRecord* r = DteDbAttribute(id1, a.id);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->type, a.type);
        EXPECT_EQ(r->access, a.access);
        EXPECT_EQ(r->maxSize, a.maxSize);
        EXPECT_EQ(r->storage, a.storage);
        EXPECT_EQ(r->persistence, a.persistence);
        EXPECT_EQ(words(r->flags), a.words);
        // The group is no table but still has one row, so each attribute holds one value, even the
        // write-only one that the MIF gives no value.
        EXPECT_EQ(DteHandleCount(r->rowValues), 1u);
    }
    EXPECT_EQ(text(DteDbRowValue(DteDbAttribute(id1, 1), 1)->value.str), std::string("Fixture Works", 14));
    EXPECT_EQ(DteDbRowValue(DteDbAttribute(id1, 2), 1)->value.counter, 7u);
    EXPECT_EQ(DteDbRowValue(DteDbAttribute(id1, 4), 1)->type, 0u) << "Unsupported: a cleared value";
    const DteAttributeRecord* mode = DteDbAttribute(id1, 5);
    ASSERT_EQ(mode->enumCount, 2u);
    // The enumeration is indexed from 0 in the order of the MIF, so index 1 holds the second
    // entry, whose value is 2.
    EXPECT_EQ(mode->enumeration[1].value, 2u);
    EXPECT_EQ(text(mode->enumeration[1].name), std::string("On", 3));
    const DteAttributeRecord* instrumented = DteDbAttribute(id1, 6);
    EXPECT_EQ(instrumented->instrumented, 1u);
    EXPECT_EQ(text(instrumented->valuePath), std::string("Probe", 6));
    EXPECT_EQ(DteDbRowValue(instrumented, 1)->type, 0u);

    // Rows are numbered from 1 while the labels count from 0. For row 2 the expected cells are the
    // key 2, the label "eth1" with its NUL, and 100 * 2 = 200 octets.
    for (std::uint32_t row = 1; row <= 3; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(DteDbRowValue(DteDbAttribute(ports, 1), row)->value.integer, static_cast<int>(row));
        EXPECT_EQ(text(DteDbRowValue(DteDbAttribute(ports, 2), row)->value.str),
                  std::string("eth") + static_cast<char>('0' + row - 1) + '\0');
        EXPECT_EQ(DteDbRowValue(DteDbAttribute(ports, 3), row)->value.counter64, 100u * row);
        // A date is compared as exactly 25 characters, with the length given, so the comparison
        // does not depend on a NUL after them.
        EXPECT_EQ(std::string(DteDbRowValue(DteDbAttribute(ports, 4), row)->value.date->bytes, 25),
                  "19990102030405.000000+060");
    }
    EXPECT_EQ(words(DteDbAttribute(ports, 1)->flags), "12122122222221222222222212");
    EXPECT_EQ(words(DteDbAttribute(ports, 4)->flags), "12122222222211222222222222");
}

// Compiles the MIF beforehand and then overwrites it with text that cannot be compiled. The
// install can then succeed only by reading the compiled file that was already there, which must
// also survive it.
TEST_F(Install, ABifThereBeforeIsUsedAndKept)
{
    struct Case {
        const char* name;
        const char* file;
        const char* compileAs;  // the extension the BIF is compiled with beforehand
        const char* kept;       // the extension that must still be there
        const char* never;      // the extension that must not appear
    };
    for (const Case& c : std::vector<Case>{{"Bif", "Fixture-Card.Mif", nullptr, ".BIF", ".BEQ"},
                                           {"BeqUnderReq", "req/Fixture-Card.Mif", "BEQ", ".BEQ", ".BIF"}}) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.write(c.file, enginetest::kFixtureMif);
        ASSERT_EQ(MifCompileFile(path.c_str(), c.compileAs), kMifCompileWritten);
        folder.write(c.file, "Start Component\n  this is no MIF\n");  // a recompile would fail
        // Each case gets its own connection, so both install into an empty database. SetUp
        // prepares the fixture's connection alone, which is why the scan state is set again here.
        enginetest::OfflineConnection fresh;
        fresh.get()->scanState.store(3841);
        ASSERT_EQ(DteDbInstallComponent(path.c_str(), fresh.get(), nullptr), kDteSuccess);
        // The second case lies in a subfolder, so the listing must look there. The empty name asks
        // for the folder itself.
        const std::string sub = std::string(c.file).find('/') != std::string::npos ? "req" : "";
        EXPECT_TRUE(hasExtension(folder.files(sub), c.kept));
        EXPECT_FALSE(hasExtension(folder.files(sub), c.never));
    }
}

// The counterpart of the kept BEQ above: here nothing was compiled beforehand, so the install
// makes the compiled file itself and must leave neither that file nor a token file behind.
TEST_F(Install, UnderAReqFolderTheBeqIsCompiledAndRemoved)
{
    const std::string path = folder.write("req/Fixture-Card.Mif", enginetest::kFixtureMif);
    ASSERT_EQ(DteDbInstallComponent(path.c_str(), connection.get(), nullptr), kDteSuccess);
    const auto files = folder.files("req");
    EXPECT_FALSE(hasExtension(files, ".BEQ"));
    EXPECT_FALSE(hasExtension(files, ".BIF"));
    EXPECT_FALSE(hasExtension(files, ".TOK"));
}

TEST_F(Install, SizesAndAccessWordsOfMarkedAttributes)
{
    const std::string marked = folder.write("Marked.mif", R"(Start Component
  Name = "Marked"
  Start Path
    Name = "Probe"
    Unix = "probe.so"
  End Path
  Start Group
    Name = "ComponentID"
    Class = "DMTF|ComponentID|001"
    ID = 1
    Start Attribute
      Name = "Sized by nobody"
      ID = 1
      Access = Read-Only
      Type = DisplayString
      Value = *"Probe"
    End Attribute
    Start Attribute
      Name = "Not known"
      ID = 2
      Access = Read-Only
      Type = Integer
      Value = Unknown
    End Attribute
  End Group
End Component
)");
    ASSERT_EQ(DteDbInstallComponent(marked.c_str(), connection.get(), nullptr), kDteSuccess);
    DteDbReadGuard guard(connection.internal());
    const DteGroupRecord* group = DteDbGroup(connection.internal(), 1, 1);
    ASSERT_NE(group, nullptr);
    // In 32 bits, 0xFFFFFFFF plus one byte for the NUL would be 0, a maximum size that fits
    // nothing. The size of an unsized string must therefore stay at the largest value.
    EXPECT_EQ(DteDbAttribute(group, 1)->maxSize, 0xFFFFFFFFu) << "an instrumented string without a size never wraps";
    const DteAttributeRecord* unknown = DteDbAttribute(group, 2);
    // Unknown adds a mark to the declared access instead of replacing it, as Unsupported does:
    // read-only 1 becomes 0x11. Code that needs the plain kind has to go through DteAccessKind,
    // because comparing the whole word with 1 would fail.
    EXPECT_EQ(unknown->access, kDteAccessReadOnly | kDteAccessUnknown);
    EXPECT_EQ(DteAccessKind(unknown->access), kDteAccessReadOnly);
    // These are the words at positions 2 to 4. The fixture's plain read-only attribute also has
    // 122 there, its read-write one 212 and its write-only one 221, so the mark must not disturb
    // them.
    EXPECT_EQ(words(unknown->flags).substr(2, 3), "122") << "0x11 is read-only, not writable";
}

// A string's maximum size is the text's own size (a DisplayString's with room for its NUL), not
// the compiled form's, which counts the length word.
TEST_F(Install, StringSizesAreTheTextsOwn)
{
    const std::string strings = folder.write("Strings.mif", R"(Start Component
  Name = "Strings"
  Start Path
    Name = "Probe"
    Unix = "probe.so"
  End Path
  Start Group
    Name = "ComponentID"
    Class = "DMTF|ComponentID|001"
    ID = 1
    Start Attribute
      Name = "Display"
      ID = 1
      Type = String(64)
      Value = "d"
    End Attribute
    Start Attribute
      Name = "Octets"
      ID = 2
      Type = OctetString(16)
      Value = "o"
    End Attribute
    Start Attribute
      Name = "One"
      ID = 3
      Type = String(1)
      Value = ""
    End Attribute
    Start Attribute
      Name = "Instrumented octets"
      ID = 4
      Type = OctetString(8)
      Value = *"Probe"
    End Attribute
    Start Attribute
      Name = "Unsized octets"
      ID = 5
      Type = OctetString
      Value = *"Probe"
    End Attribute
  End Group
End Component
)");
    ASSERT_EQ(DteDbInstallComponent(strings.c_str(), connection.get(), nullptr), kDteSuccess);
    DteDbReadGuard guard(connection.internal());
    const DteGroupRecord* group = DteDbGroup(connection.internal(), 1, 1);
    ASSERT_NE(group, nullptr);
    // Only display strings gain a byte for the NUL: String(64) gives 65 and String(1) gives 2,
    // while OctetString(16) stays 16. Octet strings behind a path follow the same rule, with 8 for
    // a declared size and the largest value for none.
    const std::pair<DmiId, std::uint32_t> sizes[] = {{1, 65}, {2, 16}, {3, 2}, {4, 8}, {5, 0xFFFFFFFFu}};
    for (const auto& [id, size] : sizes) {
        ASSERT_NE(DteDbAttribute(group, id), nullptr) << id;
        EXPECT_EQ(DteDbAttribute(group, id)->maxSize, size) << id;
    }
}

TEST_F(Install, TelStepsAndKeyListsLookUpTheInternalDatabase)
{
    std::uint32_t id = 0;
    ASSERT_EQ(DteDbInstallComponent(mif.c_str(), connection.get(), &id), kDteSuccess);
    DteComponentFacts facts;
    ASSERT_TRUE(DteLookUpComponentFacts(connection.internal(), id, facts));
    EXPECT_EQ(facts.path, mif);
    EXPECT_EQ(facts.name, "Velt Fixture Card");
    EXPECT_EQ(facts.groupCount, 2u);
    EXPECT_FALSE(DteLookUpComponentFacts(connection.internal(), id + 1, facts));

    DteKeyValueList keys(id, 3, connection.internal());
    // The row lists attribute 2 before the key attribute 1. The key list must therefore pick its
    // value by attribute id, and taking the first entry would give the wrong one.
    DmiAttributeValues* row = DteAllocAttributeValues(2);
    row->list[0].id = 2;
    row->list[1].id = 1;
    row->list[1].data.type = DMI_DATATYPE_INTEGER;
    row->list[1].data.value.integer = 5;
    keys.FillFromDatabase(row);
    ASSERT_NE(keys.values, nullptr);
    ASSERT_EQ(keys.values->count, 1u) << "the group's one key";
    EXPECT_EQ(keys.values->list[0].id, 1u);
    EXPECT_EQ(keys.values->list[0].data.value.integer, 5);
    // The test allocated the row, so it frees it, and does so after the last look at the key
    // values. The checks then hold whether or not the list shares data with the row.
    DteFreeAttributeValues(row, 1);
}

// The fixture's BIF with the data type of group 1's first attribute changed.
std::string bifWithAttributeType(const enginetest::TempFolder& folder, std::uint32_t type)
{
    // Returns the path of the MIF, not of the changed BIF. The install prefers a compiled file
    // that lies beside the MIF, so the changed type reaches it without a recompile.
    const std::string path = folder.write("typed/Typed.mif", enginetest::kFixtureMif);
    EXPECT_EQ(MifCompileFile(path.c_str(), nullptr), kMifCompileWritten);
    const std::string bif = folder.path() + "/typed/Typed.bif";
    BifGroup group;
    {
        // The image is read in its own block so that its handle is gone before the file is opened
        // for writing. The group is declared outside because its table offset is needed
        // afterwards.
        BifImageHandle image = BifOpenImage(bif);
        BifRoot root;
        EXPECT_EQ(BifReadRoot(*image, root), BifStatus::Ok);
        EXPECT_EQ(BifReadGroup(*image, root.groupTable, group), BifStatus::Ok);
    }
    std::fstream file(bif, std::ios::in | std::ios::out | std::ios::binary);
    // Five fields of four bytes come before the type, hence 5 * 4 = 20 from the start of the first
    // attribute.
    file.seekp(group.attributeTable + 20);  // dataType is the sixth field
    // The number is stored low byte first, so 4 is written as 4, 0, 0, 0. Just the lowest byte is
    // filled in, which limits the type to values below 256.
    const char bytes[4] = {static_cast<char>(type), 0, 0, 0};
    file.write(bytes, 4);
    return path;
}

// The cases share one connection, so the check for an empty database after each of them would also
// show anything left by an earlier one. Later blocks cover an install that is already active and a
// handle of the wrong kind.
TEST_F(Install, FailuresInstallNothing)
{
    const std::string broken = folder.write("Broken.mif", "Start Component\n  Name = \"B\"\n  Start Group\nEnd Component\n");
    const std::string typed = bifWithAttributeType(folder, 4);
    struct Case {
        const char* name;
        const char* path;
        bool connection;
        DteStatus status;
    };
    // The first two cases fail on their arguments and the next two because no BIF can be made. The
    // last one brings its own BIF and so gets as far as the attributes before the type 4 stops it.
    for (const Case& c : std::vector<Case>{{"NoConnection", mif.c_str(), false, kBadParameter},
                                           {"NoPath", nullptr, true, kBadParameter},
                                           {"MifWithErrors", broken.c_str(), true, kNoBifAndNoCompile},
                                           {"MissingFile", "/nonexistent/x.mif", true, kNoBifAndNoCompile},
                                           {"AttributeOfType4", typed.c_str(), true, kUnknownAttributeType}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DteDbInstallComponent(c.path, c.connection ? connection.get() : nullptr, nullptr), c.status);
        EXPECT_TRUE(enginetest::componentIds(connection.internal()).empty());
    }
    EXPECT_FALSE(hasExtension(folder.files(), ".BIF"));
    EXPECT_TRUE(hasExtension(folder.files("typed"), ".BIF")) << "a BIF that was there stays";
    {
        // Holding the guard stands for another install in progress. The block ends it before the
        // next install, which would otherwise be refused for this reason and not for its database
        // handle.
        DteInstallGuard other(DteInstallGuard::Mode::Refuse);
        EXPECT_EQ(DteDbInstallComponent(mif.c_str(), connection.get(), nullptr), kInstallActive);
    }
    const DteHandle tel = DteCreateHandle(dte_handle_type::kTel);
    enginetest::OfflineConnection wrong;
    // The connection's own database is destroyed first because the store below overwrites the
    // handle to it. The replacement is a live handle of another kind, so the install has to check
    // the kind and not just that the handle exists.
    DteDestroyDatabaseLocked(wrong.internal());
    wrong.get()->internalDatabase.store(tel);
    EXPECT_EQ(DteDbInstallComponent(mif.c_str(), wrong.get(), nullptr), kNotADatabase);
    // The foreign handle is taken out of the connection before it is destroyed, so the connection
    // does not hold it when its own teardown runs.
    wrong.get()->internalDatabase.store(0);
    DteDestroyHandle(tel, 0);
}

TEST_F(Install, IdsAndBrowserUpdates)
{
    struct Case {
        const char* name;
        std::uint16_t align;
        std::vector<ComponentSpec> internal;
        std::vector<ComponentSpec> cache;
        DmiId id;
        std::uint16_t installed;
        std::vector<std::uint16_t> updates;  // the databases of the component-added updates
    };
    // The aligned install matches by name and group count. The spec lists no groups, so the count
    // is set by hand to the fixture's two, without which this component would not match.
    ComponentSpec same{9, std::string("Velt Fixture Card", 17), 0, {}};
    same.groupCount = 2;
    // With alignment off, the ids 1 and 4 lead to 5. With it on and no match, 7 and 4 lead to 8,
    // which shows that the largest id counts and not the last, and the component is not marked
    // installed. A match takes the id 9 from the cache although the internal database ends at 1.
    const std::vector<Case> cases = {
        {"OffTakesLastPlusOne", 0, {{1, "A", 1, {}}, {4, "B", 1, {}}}, {}, 5, 1, {1, 0}},
        {"OffIntoAnEmptyDatabase", 0, {}, {}, 1, 1, {1, 0}},
        {"OnWithoutMatchTakesLargestPlusOne", 1, {{7, "A", 1, {}}, {4, "B", 1, {}}}, {{3, "Other", 0, {}}}, 8, 0, {1}},
        {"OnWithAMatchTakesTheSpId", 1, {{1, "A", 1, {}}}, {same}, 9, 1, {1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        enginetest::OfflineConnection conn;
        conn.get()->scanState.store(3841);
        enginetest::appendComponents(conn.internal(), c.internal);
        enginetest::appendComponents(conn.cache(), c.cache);
        DteSetAutoAlignment(c.align);
        // Collecting starts after both databases are filled and just before the install, so the
        // updates taken below are those of the install.
        enginetest::BrowserUpdates updates;
        std::uint32_t id = 0;
        ASSERT_EQ(DteDbInstallComponent(mif.c_str(), conn.get(), &id), kDteSuccess);
        EXPECT_EQ(id, c.id);
        DteDbReadGuard guard(conn.internal());
        ASSERT_NE(DteDbComponent(conn.internal(), id), nullptr);
        EXPECT_EQ(DteDbComponent(conn.internal(), id)->installed, c.installed);
        std::vector<std::uint16_t> databases;
        for (const DteBrowserUpdate& u : updates.take()) {
            EXPECT_EQ(u.kind, kDteBrowserComponentAdded);
            EXPECT_EQ(u.componentId, id);
            EXPECT_EQ(u.connectionId, DteConnectionId(conn.get()));
            databases.push_back(u.database);
        }
        // Comparing whole vectors checks the number and the order of the updates too: an update
        // for database 1 comes first, and one for database 0 follows except when alignment finds
        // no match.
        EXPECT_EQ(databases, c.updates);
    }
}

TEST_F(Install, AutoAlignmentWaitsForTheScanToListGroups)
{
    DteSetAutoAlignment(1);
    // The state starts below 1024, the value at which the groups count as listed, so the install
    // has to wait for the thread.
    connection.get()->scanState.store(768);
    std::thread scan([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ComponentSpec listed{6, std::string("Velt Fixture Card", 17), 0, {}};
        listed.groupCount = 2;
        // The component must be in the cache before the state is raised. In the other order the
        // install could wake up, look into an empty cache and miss the id 6.
        enginetest::appendComponents(connection.cache(), {listed});
        connection.get()->scanState.store(1024);
    });
    std::uint32_t id = 0;
    // This check must not end the test on failure: returning before the join would destroy a
    // running thread object, and that terminates the whole program.
    EXPECT_EQ(DteDbInstallComponent(mif.c_str(), connection.get(), &id), kDteSuccess);
    scan.join();
    EXPECT_EQ(id, 6u) << "the component listed while the install waited";
}

// The pauses of a started engine whose connections scan a real Service Provider, short.
platform::TimingProfile liveScanTiming()
{
    // Starts from a default profile, so the two settings that the test fixture also makes are
    // repeated here. The pauses not named keep their defaults.
    platform::TimingProfile t;
    t.bifAttributePauseMs = 0;
    t.pollMs = 1;
    t.scanStartPauseMs = 1;
    t.disconnectSettleMs = 1;
    t.installPollMs = 1;
    t.poolStopPollMs = 1;
    return t;
}

// A real connection whose browse scan lists the SP's components: an aligned install waits for the
// scan to list groups and takes the SP's id for the same name and group count; one with
// alignment off takes the next id.
TEST_F(Install, AgainstARealServiceProvider)
{
    enginetest::LocalSp sp;
    ASSERT_TRUE(sp.running()) << sp.error();
    // The short pauses are set before the engine starts, so its connection and scan run with them
    // from the beginning.
    platform::TimingOverride scanTiming{liveScanTiming()};
    DmiHandle direct = 0;
    ASSERT_EQ(DmiRegister(&direct), 0u);
    std::string messages;
    // A decoy with the fixture's name but one group instead of two. It is installed first and so
    // has the id just below the fixture's, and an alignment that compared names alone could take
    // it.
    enginetest::installMif(direct, "Start Component\n  Name = \"Velt Fixture Card\"\n  Start Group\n"
                                   "    Name = \"Other\"\n    Class = \"A|B|1\"\n    ID = 1\n    Start Attribute\n"
                                   "      Name = \"A\"\n      ID = 1\n      Type = Integer\n      Value = 1\n"
                                   "    End Attribute\n  End Group\nEnd Component\n");
    const DmiId spId = enginetest::installMif(direct, enginetest::kFixtureMif, nullptr, &messages);
    ASSERT_NE(spId, 0u) << messages;
    DmiUnregister(direct);
    ASSERT_EQ(DteStartup(nullptr), 1);
    DteConnection* c = DteOpenConnection("", "local", "");
    ASSERT_NE(c, nullptr);

    DteSetAutoAlignment(1);
    std::uint32_t aligned = 0;
    ASSERT_EQ(DteDbInstallComponent(mif.c_str(), c, &aligned), kDteSuccess);
    EXPECT_EQ(aligned, spId) << "the same name with one group is passed over";
    EXPECT_GE(c->scanState.load(), 1024u) << "the install waited for the groups";
    DteSetAutoAlignment(0);
    std::uint32_t appended = 0;
    ASSERT_EQ(DteDbInstallComponent(mif.c_str(), c, &appended), kDteSuccess);
    EXPECT_EQ(appended, spId + 1);
    {
        DteDbReadGuard guard(c->internalDatabase.load());
        for (std::uint32_t id : {aligned, appended}) {
            const DteComponentRecord* r = DteDbComponent(c->internalDatabase.load(), id);
            ASSERT_NE(r, nullptr);
            EXPECT_EQ(r->installed, 1);
            EXPECT_EQ(DteDbGroup(r, 3)->rowCount, 3u);
            // These are the first 22 words that the offline test expects for the same MIF. The
            // last four are left out of the comparison here.
            EXPECT_EQ(words(r->flags).substr(0, 22), "1211112211121122122112");
        }
    }
    {
        // The aligned install also marks the matching component in the browse cache as installed.
        // The decoy, one id lower, must stay unmarked.
        DteDbReadGuard cacheGuard(c->browseCache.load());
        EXPECT_EQ(DteDbComponent(c->browseCache.load(), spId)->installed, 1);
        EXPECT_EQ(DteDbComponent(c->browseCache.load(), spId - 1)->installed, 0);
    }
    // The install needed the groups alone, but the sizes compared below need the attributes, so
    // the test waits for the scan to finish. It gives up after 1000 pauses of 10 ms, about ten
    // seconds, and the check that follows reports the failure.
    for (int tries = 0; c->scanState.load() != 3841u && tries < 1000; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(c->scanState.load(), 3841u) << "the scan lists the attributes";
    // The attributes' sizes in both databases, each read under its own guard.
    const auto sizesOf = [](DteHandle database, DmiId component) {
        DteDbReadGuard guard(database);
        std::vector<std::uint32_t> sizes;
        for (DmiId group : {1u, 3u}) {
            const DteGroupRecord* g = DteDbGroup(database, component, group);
            // Group 3 has four attributes, so 5 and 6 add a 0 for both databases. A group that is
            // missing adds nothing, so if one database lacked it the vectors would differ in
            // length instead of matching by chance.
            for (DmiId attribute = 1; g != nullptr && attribute <= 6; ++attribute) {
                const DteAttributeRecord* a = DteDbAttribute(g, attribute);
                sizes.push_back(a == nullptr ? 0 : a->maxSize);
            }
        }
        return sizes;
    };
    EXPECT_EQ(sizesOf(c->internalDatabase.load(), aligned), sizesOf(c->browseCache.load(), spId))
        << "the internal database's sizes are those the Service Provider lists";
    EXPECT_FALSE(hasExtension(folder.files(), ".BIF"));
    DteShutdown();
}

// Holds the client library's delivery thread: the first Event Monitor line a callback posts waits
// in the sink until release(), so every indication after it waits in the library's queue.
class DeliveryHold : public DteChannelSink {
public:
    DeliveryHold() { DteSubscribeChannel(kDteChannelEvents, this, 1); }
    ~DeliveryHold() override
    {
        // The release must come first: a callback may still be waiting in post, and without it
        // that thread would stay blocked on an object that is being destroyed.
        release();
        DteUnsubscribeChannel(kDteChannelEvents);
    }
    bool post(std::uint32_t, DteChannelPayload) override
    {
        // Waiting gives up the mutex, so the test thread can see held_ and later call release.
        // Since released_ stays true, posts after the release pass straight through.
        std::unique_lock lock(mutex_);
        held_ = true;
        changed_.notify_all();
        changed_.wait(lock, [this] { return released_; });
        return true;
    }
    void send(std::uint32_t, const std::string&) override {}
    bool waitUntilHeld()
    {
        std::unique_lock lock(mutex_);
        // The condition is checked before waiting, so a post that arrived earlier is not missed.
        // The limit of 30 seconds turns an event that never comes into a failed test instead of a
        // hang.
        return changed_.wait_for(lock, std::chrono::seconds(30), [this] { return held_; });
    }
    void release()
    {
        std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    // One condition variable serves both directions, held and released. Each waiter therefore
    // checks its own flag, and changes are announced to all waiters.
    std::condition_variable changed_;
    bool held_ = false;
    bool released_ = false;
};

// The install dialog's "both databases": the Service Provider install, then the aligned internal
// one, which must find the new component in the browse cache however late the Service
// Provider's indication of it is handled.
TEST_F(Install, AnAlignedInstallAfterAnSpInstallTakesTheSpIdWhileItsIndicationWaits)
{
    enginetest::LocalSp sp;
    ASSERT_TRUE(sp.running()) << sp.error();
    platform::TimingOverride scanTiming{liveScanTiming()};
    ASSERT_EQ(DteStartup(nullptr), 1);
    DteConnection* c = DteOpenConnection("", "local", "");
    ASSERT_NE(c, nullptr);
    // The scan made on connecting must be finished before the new component is installed. A scan
    // still running could list the component itself and hide a missing cache update.
    ASSERT_TRUE(enginetest::scanSettled(c)) << "the connect's scan is over";
    {
        // The hold lives in this block, so the delivery thread is released before DteShutdown runs
        // after it.
        DeliveryHold hold;
        enginetest::SpControl control(sp.folder() + "/sp.sock");
        // The injected event gives the delivery thread something to post. Waiting until it is held
        // makes sure that the indication of the install below queues up behind it instead of being
        // handled first.
        ASSERT_EQ(control.injectEvent(1, 0, nullptr, nullptr), 0u);
        ASSERT_TRUE(hold.waitUntilHeld());

        // Starts as a value other than success, so a call that leaves the status untouched cannot
        // pass the check for 0.
        DmiErrorStatus status = 0xFFFF;
        const std::uint32_t spId = DteSpInstallComponent(mif.c_str(), c, &status, 0);
        ASSERT_EQ(status, 0u);
        ASSERT_NE(spId, 0u);
        DteSetAutoAlignment(1);
        std::uint32_t aligned = 0;
        ASSERT_EQ(DteDbInstallComponent(mif.c_str(), c, &aligned), kDteSuccess);
        EXPECT_EQ(aligned, spId) << "the cache listed the new component before the alignment";
        DteDbReadGuard guard(c->internalDatabase.load());
        const DteComponentRecord* r = DteDbComponent(c->internalDatabase.load(), aligned);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->installed, 1);
    }
    DteShutdown();
}

}  // namespace
