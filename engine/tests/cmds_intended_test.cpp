// One table of commands with a chosen wrong argument, each run through a TEL against a real
// dmispd: the status the Service Provider answers and the log lines that show what was sent.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "cmds_fixture_engine.h"
#include "connections/connection.h"
#include "dmi/dmistruct.h"
#include "engine/dte_key_values.h"

namespace {

using namespace enginetest;

// Each case runs as one test: make() turns its command, group, attribute and intended error into a
// one-record step, and the case's build function adds the keys, values, file or language the
// command needs. The step runs once as a TEL, and the collected log is searched for the status
// line and the case's own lines. The build functions are free functions that receive a CommandRun,
// so they cast it to IntendedErrors and reach the protected fixture members through its public
// forwarders. They can therefore run only under that fixture.
struct IntendedCase {
    const char* name;
    std::function<DteTelCommand*(CommandRun&, DteTelCommand*)> build;  // completes the record
    DteCommandCode command;
    DmiId group;
    DmiId attribute;
    // Often the same number as spStatus, but not in every case: 0x60000911, 0x60000912 and
    // 0x60000913 choose three different wrong keys, and the Service Provider answers 0x105 to each
    // of them.
    std::uint32_t intended;
    std::uint32_t spStatus;
    std::vector<std::string> lines;  // each must stand in the command's block
};

// GoogleTest finds this by argument lookup, so it must stay in the namespace of IntendedCase.
// Without it a failing case would be printed as the raw bytes of the struct.
void PrintTo(const IntendedCase& c, std::ostream* os) { *os << c.name; }

class IntendedErrors : public CommandRun, public ::testing::WithParamInterface<IntendedCase> {
public:
    DteTelCommand* make() { return record(GetParam().command, GetParam().group, GetParam().attribute, GetParam().intended); }
    void keyed(DteTelCommand* r, std::uint32_t index) { keyedTo(r, index); }
    DmiId component() const { return componentId; }
    DteHandle internal() const { return connection->internalDatabase.load(); }
    const std::string& mif() const { return mifPath; }
};

// The text must match the log exactly, with its two leading blanks and upper-case digits without
// padding: 0x21b gives "  ErrorStatus:  0x21B". The longest result is 18 characters and 8 digits,
// which fits the buffer with its zero.
std::string hexLine(std::uint32_t status)
{
    char text[32];
    std::snprintf(text, sizeof text, "  ErrorStatus:  0x%X", status);
    return text;
}

TEST_P(IntendedErrors, AreSentAsChosenAndAnsweredByTheServiceProvider)
{
    const IntendedCase& c = GetParam();
    DteTelCommand* r = c.build(*this, make());
    std::vector<std::string> lines;
    // The checks below mean nothing without a completed run, so this one ends the test.
    ASSERT_TRUE(runAndCollect(telOf({r}), lines));
    // Whole lines are compared, so a change of indentation in the log breaks a case. The order of
    // the lines is not checked, and the whole log can be searched because the TEL has a single
    // step.
    EXPECT_NE(std::find(lines.begin(), lines.end(), hexLine(c.spStatus)), lines.end()) << "the Service Provider's answer";
    for (const std::string& line : c.lines) {
        EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << "missing: \"" << line << "\"";
    }
    // The full log is printed after a failure only, to show what was sent in place of the expected
    // line.
    if (HasFailure()) {
        for (const std::string& line : lines) {
            std::printf("| %s\n", line.c_str());
        }
    }
}

// For commands that are complete with the ids from the table, such as a Get on Settings, which has
// no keys.
DteTelCommand* asIs(CommandRun&, DteTelCommand* r) { return r; }

DteTelCommand* keyedRow2(CommandRun& run, DteTelCommand* r)
{
    // keyedTo counts from 0, so 1 is the second row, whose key is Index 2 ("beta"). The cast holds
    // because only IntendedErrors calls the build functions.
    static_cast<IntendedErrors&>(run).keyed(r, 1);
    return r;
}

DteTelCommand* withNumber(CommandRun&, DteTelCommand* r)
{
    // The value fits attribute 1 (Level, a read-write Integer), so the request would be valid by
    // itself and the refusal comes from the intended error.
    r->values = oneNumber(1, DMI_DATATYPE_INTEGER, 9);
    return r;
}

DteTelCommand* withLabel(CommandRun&, DteTelCommand* r)
{
    // Attribute 4 (Label) may be written. The case expects id 2 in the log instead, the read-only
    // Model, which shows that the id was exchanged before sending.
    r->values = oneString(4, "x");
    return r;
}

DteTelCommand* keyedName(CommandRun& run, DteTelCommand* r)
{
    keyedRow2(run, r);
    r->values = oneString(2, "x");
    return r;
}

DteTelCommand* askPortIds(CommandRun& run, DteTelCommand* r)
{
    keyedRow2(run, r);
    // The entry asks for attribute 2. The case expects the marker id in its place in the logged
    // request.
    r->values = oneNumber(2, DMI_DATATYPE_DISPLAYSTRING, 0);
    return r;
}

// A new row {Index 4, "delta", 40} with its key.
DteTelCommand* newRow(CommandRun& run, DteTelCommand* r)
{
    auto& t = static_cast<IntendedErrors&>(run);
    r->values = DteAllocAttributeValues(3);
    // The braces set the id and the type and leave the union empty; its member is filled on its
    // own, and it must be the one that the type names.
    r->values->list[0] = {1, {DMI_DATATYPE_INTEGER, {}}};
    r->values->list[0].data.value.integer = 4;
    r->values->list[1].id = 2;
    r->values->list[1].data.type = DMI_DATATYPE_DISPLAYSTRING;
    DteSetDmiStringText(&r->values->list[1].data.value.str, "delta");
    r->values->list[2] = {3, {DMI_DATATYPE_COUNTER, {}}};
    r->values->list[2].data.value.counter = 40;
    r->keyList = new DteKeyValueList(t.component(), kPortGroup, t.internal());
    // The key equals the value of attribute 1 above, and no row has Index 4 yet. Both the
    // duplicate row and the key that differs from its value are thus produced by the intended
    // error and not by this record.
    r->keyList->AdoptValues(oneNumber(1, DMI_DATATYPE_INTEGER, 4));
    return r;
}

// The test component's MIF by name.
DteTelCommand* mifFile(CommandRun& run, DteTelCommand* r)
{
    r->files = DteAllocFileDataList(1);
    // A valid file type and an existing file, so that the wrong type or the unusable content in
    // the log stems from the intended error.
    r->files->list[0].fileType = DMI_MIF_FILE_NAME;
    DteSetDmiStringText(&r->files->list[0].fileData, static_cast<IntendedErrors&>(run).mif().c_str());
    return r;
}

DteTelCommand* language(CommandRun&, DteTelCommand* r)
{
    r->classOrLanguage = strdup("en|US|iso8859-1");
    return r;
}

// Log form of the id that replaces a valid one when something must not be found: the same number
// in hexadecimal and decimal. The GetRowNotFound case meets it as a key value, where the log has
// the decimal form only.
const std::string kMarkerId = "0xBAD0BEEF (3134242543)";

// Access errors pick another attribute of the same group: a Get of attribute 1 with 0x108 goes out
// for 3 (write-only), with 0x10d for 5 (unsupported), and a Set with 0x106 for 2 (read-only). Key
// errors start from the valid key of row 2 and spoil one property; Port has one key, so a count of
// 2 is wrong. Cases with an empty line list check the status alone. The first field becomes part
// of the test's name, so it must be unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, IntendedErrors,
    ::testing::Values(
        IntendedCase{"GetIllegalHandle", asIs, 0x3001, kSettingsGroup, 1, 0x203, 0x203, {"    <0x203> Illegal Handle"}},
        IntendedCase{"GetComponentNotFound", asIs, 0x3001, kSettingsGroup, 1, 0x102, 0x102,
                     {"  compId:       " + kMarkerId, "  User Intended Error(s):", "    <0x102> Component Not Found"}},
        IntendedCase{"GetGroupNotFound", asIs, 0x3001, kSettingsGroup, 1, 0x104, 0x104, {"  groupId:      " + kMarkerId}},
        IntendedCase{"GetAttributeNotFound", asIs, 0x3001, kSettingsGroup, 1, 0x100, 0x100, {"  attributeId:  " + kMarkerId}},
        IntendedCase{"GetIllegalToGet", asIs, 0x3001, kSettingsGroup, 1, 0x108, 0x108, {"  attributeId:  0x3 (3)"}},
        IntendedCase{"GetNotSupported", asIs, 0x3001, kSettingsGroup, 1, 0x10d, 0x10d, {"  attributeId:  0x5 (5)"}},
        IntendedCase{"GetRowNotFound", keyedRow2, 0x3001, kPortGroup, 2, 0x10a, 0x10a, {"          Value:     3134242543"}},
        IntendedCase{"GetKeyCount", keyedRow2, 0x3001, kPortGroup, 2, 0x60000911, 0x105,
                     {"      Attribute Count:  2", "    <0x105> Illegal Keys: Key Count"}},
        IntendedCase{"GetKeyType", keyedRow2, 0x3001, kPortGroup, 2, 0x60000912, 0x105,
                     {"          Data Type: Counter", "    <0x105> Illegal Keys: Key Type"}},
        IntendedCase{"GetKeyId", keyedRow2, 0x3001, kPortGroup, 2, 0x60000913, 0x105,
                     {"        id:  " + kMarkerId, "    <0x105> Illegal Keys: Key Id"}},
        IntendedCase{"SetIllegalToSet", withNumber, 0x3002, kSettingsGroup, 1, 0x106, 0x106, {"  attributeId:  0x2 (2)"}},
        IntendedCase{"SetNotSupported", withNumber, 0x3002, kSettingsGroup, 1, 0x10d, 0x10d, {"  attributeId:  0x5 (5)"}},
        IntendedCase{"GetMultipleAttributeNotFound", askPortIds, 0x3003, kPortGroup, 0, 0x100, 0x100,
                     {"              " + kMarkerId}},
        // The first string attribute of Port that is no key is Name (String(16): 17 with its zero).
        IntendedCase{"SetMultipleTooLong", keyedName, 0x3004, kPortGroup, 0, 0x101, 0x101,
                     {"                Size: 33", "                Body: " + std::string(33, 'X')}},
        IntendedCase{"SetMultipleIllegalToSet", withLabel, 0x3004, kSettingsGroup, 0, 0x106, 0x106,
                     {"            id:  0x2 (2)"}},
        IntendedCase{"AddRowDuplicateRow", newRow, 0x3005, kPortGroup, 0, 0x60000916, 0x105,
                     {"    <0x105> Illegal Keys: Duplicate Row"}},
        IntendedCase{"AddRowKeyNotValue", newRow, 0x3005, kPortGroup, 0, 0x60000917, 0x21b,
                     {"    <0x21B> Attribute Value not equal Key Value"}},
        IntendedCase{"AddRowTooLong", newRow, 0x3005, kPortGroup, 0, 0x101, 0x101, {"            Size: 33"}},
        IntendedCase{"DeleteRowNotFound", keyedRow2, 0x3006, kPortGroup, 0, 0x10a, 0x10a, {"    <0x10A> Row Not Found"}},
        IntendedCase{"AddComponentFileTypeNotSupported", mifFile, 0x4001, 0, 0, 0x218, 0x218,
                     {"          SNMP mapping file name"}},
        IntendedCase{"AddComponentInvalidFileType", mifFile, 0x4001, 0, 0, 0x210, 0x210, {}},
        IntendedCase{"AddComponentFileError", mifFile, 0x4001, 0, 0, 0x20d, 0x20d,
                     {"          Body: DTE~~** This is an illegal language string"}},
        IntendedCase{"AddGroupComponentNotFound", mifFile, 0x4003, 0, 0, 0x102, 0x102, {"  compId:  " + kMarkerId}},
        IntendedCase{"AddLanguageIllegalHandle", mifFile, 0x4002, 0, 0, 0x203, 0x203, {}},
        IntendedCase{"DeleteComponentOfTheServiceProvider", asIs, 0x4004, 0, 0, 0x213, 0x213, {"  compId:  0x1 (1)"}},
        IntendedCase{"DeleteLanguageComponentNotFound", language, 0x4005, 0, 0, 0x102, 0x102, {"  compId:  " + kMarkerId}},
        IntendedCase{"DeleteGroupCannotUninstall", asIs, 0x4006, kSettingsGroup, 0, 0x21a, 0x21a, {"  groupId:  0x1 (1)"}},
        IntendedCase{"DeleteGroupNotFound", asIs, 0x4006, kSettingsGroup, 0, 0x104, 0x104, {"  groupId:  " + kMarkerId}}),
    [](const ::testing::TestParamInfo<IntendedCase>& info) { return info.param.name; });

}  // namespace
