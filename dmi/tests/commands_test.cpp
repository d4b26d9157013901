// Every management command against a real Service Provider: each success path and the error
// statuses that the engine's command classes rely on. Each case runs on a fresh SP.
#include "sp_fixture.h"

#include "dmi/dmistruct.h"

#include <functional>

using namespace dmitest;

namespace {

// The BadHandle cases ignore the fixture's handle and pass this value, expecting 0x203. The same
// number also serves as an unlikely id in a few cases where the id must be ignored or refused.
constexpr DmiHandle kBadHandle = 0xbad0beef;

// One row of the table below. The test passes the fixture's session handle to call and compares
// the returned status with expected, so a new case needs a row and no new test body. The name
// becomes part of the gtest name, which means it must be unique and hold nothing but letters,
// digits and underscores.
struct Case {
    const char* name;
    // Arguments are built inside the callable, so key lists and values are allocated when the case
    // runs and not when the static table is initialised.
    std::function<DmiErrorStatus(DmiHandle)> call;
    DmiErrorStatus expected;
};

// Reads one attribute and reports the status alone. The helper takes over the key list and frees
// it whatever the outcome, so each call needs a freshly built list. The result pointer starts at
// null so that the release has a defined argument even if the command writes nothing to it.
DmiErrorStatus getAttr(DmiHandle h, DmiId c, DmiId g, DmiId a, DmiAttributeValues* keys = nullptr) {
    DmiDataUnion* v = nullptr;
    const DmiErrorStatus s = DmiGetAttribute(h, c, g, a, keys, &v);
    ReleaseDmiDataUnion(v, 0);
    DteFreeAttributeValues(keys, 1);
    return s;
}

// Writes one attribute, by default with DMI_SET; the reserve and release cases pass the other
// modes with the same kind of value. The caller gives up both the key list and whatever the value
// points to. The text cases sit on either side of a 16-character limit: "0123456789abcdef" expects
// 0, and the same text with one more character expects 0x101.
DmiErrorStatus setAttr(DmiHandle h, DmiId c, DmiId g, DmiId a, DmiDataUnion value,
                       std::uint32_t mode = DMI_SET, DmiAttributeValues* keys = nullptr) {
    const DmiErrorStatus s = DmiSetAttribute(h, c, g, a, keys, mode, &value);
    // The flag is 0 because the union itself is a parameter on the stack and only what it points
    // to may be freed. The key list is a heap block and goes with flag 1.
    DteFreeDataUnion(&value, 0);
    DteFreeAttributeValues(keys, 1);
    return s;
}

// Varies the mode and the id and keeps the other arguments fixed. With DMI_FIRST the id must be
// ignored, so 0xbad0beef still expects 0, while DMI_UNIQUE and DMI_NEXT start from the id and
// expect 0x102 for 99. Mode 7 is none of the accepted modes and expects 0x201.
DmiErrorStatus listComponents(DmiHandle h, std::uint32_t mode, DmiId id) {
    DmiComponentList* l = nullptr;
    const DmiErrorStatus s = DmiListComponents(h, mode, 0, 1, 1, id, &l);
    ReleaseDmiComponentList(l, 0);
    return s;
}

// The component and group lookups fail with different statuses: component 99 expects 0x102 even
// with DMI_FIRST, and group 99 within an existing component expects 0x104 with DMI_UNIQUE. With
// DMI_FIRST the group id is ignored.
DmiErrorStatus listGroups(DmiHandle h, std::uint32_t mode, DmiId c, DmiId g) {
    DmiGroupList* l = nullptr;
    const DmiErrorStatus s = DmiListGroups(h, mode, 0, 1, 1, c, g, &l);
    ReleaseDmiGroupList(l, 0);
    return s;
}

// Goes one level deeper than listGroups: a missing group expects 0x104, and a missing attribute in
// an existing group expects 0x100.
DmiErrorStatus listAttributes(DmiHandle h, std::uint32_t mode, DmiId c, DmiId g, DmiId a) {
    DmiAttributeList* l = nullptr;
    const DmiErrorStatus s = DmiListAttributes(h, mode, 0, 1, 1, c, g, a, &l);
    ReleaseDmiAttributeList(l, 0);
    return s;
}

// Requests a single row of the test component. The keys become part of the request and are
// released with it, which is why there is no separate free as in getAttr. DMI_NEXT from key 3, the
// last row of the table, has nothing to return and expects 0x10A; DMI_FIRST needs no keys.
DmiErrorStatus getMultiple(DmiHandle h, DmiId g, std::uint32_t mode, DmiAttributeValues* keys) {
    DmiMultiRowRequest* r = NewDmiMultiRowRequest(1, 0, nullptr);
    r->list[0] = DmiRowRequest{kTestComp, g, mode, keys, nullptr};
    DmiMultiRowData* out = nullptr;
    const DmiErrorStatus s = DmiGetMultiple(h, r, &out);
    ReleaseDmiMultiRowRequest(r, 0);
    ReleaseDmiMultiRowData(out, 0);
    return s;
}

// Sets one attribute of one row through the multi-row command. The row takes over the key list and
// the value list, and the value list takes over the text inside value, so the single
// DteFreeMultiRowData at the end covers them all. Freeing keys or value separately would release
// them twice.
DmiErrorStatus setMultiple(DmiHandle h, DmiId g, DmiId attr, DmiDataUnion value,
                           DmiAttributeValues* keys) {
    DmiMultiRowData* rows = DteAllocMultiRowData(1);
    DmiAttributeValues* values = DteAllocAttributeValues(1);
    values->list[0].id = attr;
    values->list[0].data = value;
    // The class name is null, so the group is addressed by its id alone.
    rows->list[0] = DmiRowData{kTestComp, g, nullptr, keys, values};
    const DmiErrorStatus s = DmiSetMultiple(h, DMI_SET, rows);
    DteFreeMultiRowData(rows, 1);
    return s;
}

// A row of the table group: key `key`, and the name `name` (attribute 2) when given.
DmiErrorStatus tableRow(DmiHandle h, bool add, DmiId group, DmiAttributeValues* keys,
                        DmiAttributeValues* values = nullptr) {
    // The row is a stack object that borrows both lists, so the lists are freed one by one below
    // and the row itself is not. Leaving out values gives a row with keys alone, as the delete
    // cases and the duplicate case use it.
    DmiRowData row{kTestComp, group, nullptr, keys, values};
    // Adding and deleting take the same row structure; the delete cases identify the row by its
    // keys.
    const DmiErrorStatus s = add ? DmiAddRow(h, &row) : DmiDeleteRow(h, &row);
    DteFreeAttributeValues(keys, 1);
    DteFreeAttributeValues(values, 1);
    return s;
}

// Builds a list with one value for tableRow. The union is copied member by member, so text inside
// v now belongs to the list and is freed along with it. In AddRowKeyDiffersFromValue the list
// gives attribute 1 the value 6 while the key says 5, and the contradiction expects 0x21B.
DmiAttributeValues* values(DmiId id, DmiDataUnion v) {
    DmiAttributeValues* l = DteAllocAttributeValues(1);
    l->list[0].id = id;
    l->list[0].data = v;
    return l;
}

// Offers one file to the SP; the type decides how data is read, for example as a file name for
// DMI_MIF_FILE_NAME. The cases here all expect a refusal, so the new id is received and dropped.
// The error list is released even then, since a failing command may still fill it.
DmiErrorStatus addComponent(DmiHandle h, std::uint32_t type, const char* data) {
    DmiFileDataList* files = NewDmiFileDataList(1, 0, nullptr);
    files->list[0].fileType = type;
    files->list[0].fileData = NewDmiStringFromText(data, 0, nullptr);
    DmiId id = 0;
    DmiStringList* errors = nullptr;
    const DmiErrorStatus s = DmiAddComponent(h, files, &id, &errors);
    ReleaseDmiStringList(errors, 0);
    ReleaseDmiFileDataList(files, 0);
    return s;
}

// Both commands take the same file list, so one helper covers them; only DmiAddGroup also returns
// an id. Both cases name component 99 and expect 0x102.
DmiErrorStatus addGroupOrLanguage(DmiHandle h, bool group, DmiId comp) {
    DmiFileDataList* files = NewDmiFileDataList(1, 0, nullptr);
    files->list[0].fileType = DMI_MIF_FILE_DATA;
    // The block has neither a group nor a language line. That is enough here, because the missing
    // component is what must be reported, not the empty content.
    files->list[0].fileData = NewDmiStringFromText("Start Component\nEnd Component\n", 0, nullptr);
    DmiStringList* errors = nullptr;
    DmiId gid = 0;
    const DmiErrorStatus s = group ? DmiAddGroup(h, files, comp, &gid, &errors)
                                   : DmiAddLanguage(h, files, comp, &errors);
    ReleaseDmiStringList(errors, 0);
    ReleaseDmiFileDataList(files, 0);
    return s;
}

// A null text is handed on as a null DmiString and not as an empty one, so the command sees a
// missing argument. That case and the ill-formed text both expect 0x106.
DmiErrorStatus setConfig(DmiHandle h, const char* language) {
    DmiString* l = language != nullptr ? NewDmiStringFromText(language, 0, nullptr) : nullptr;
    const DmiErrorStatus s = DmiSetConfig(h, l);
    ReleaseDmiString(l, 0);
    return s;
}

// Passes null through in the same way as setConfig. A well-formed language that the component
// lacks expects 0x219, which keeps it apart from the 0x106 for null.
DmiErrorStatus deleteLanguage(DmiHandle h, const char* language, DmiId comp) {
    DmiString* l = language != nullptr ? NewDmiStringFromText(language, 0, nullptr) : nullptr;
    const DmiErrorStatus s = DmiDeleteLanguage(h, l, comp);
    ReleaseDmiString(l, 0);
    return s;
}

// A key with the right id but the wrong type. Value 2 exists as an integer key, since
// GetAttributeKeyedOk finds it, so the type alone explains the expected 0x105.
DmiAttributeValues* counterKey(std::uint32_t v) {
    DmiAttributeValues* k = DteAllocAttributeValues(1);
    k->list[0].id = 1;
    k->list[0].data.type = DMI_DATATYPE_COUNTER;
    k->list[0].data.value.counter = v;
    return k;
}

// One key more than the table group has. Both reading and adding a row expect 0x105 for it,
// instead of matching on the first key and ignoring the second.
DmiAttributeValues* twoKeys() {
    DmiAttributeValues* k = DteAllocAttributeValues(2);
    k->list[0].id = 1;
    k->list[0].data = intValue(1);
    k->list[1].id = 2;
    k->list[1].data = intValue(1);
    return k;
}

// Takes a key that would match row 1 and changes its id alone, so the expected 0x105 comes from
// the id and not from the value or type.
DmiAttributeValues* keyWithId(DmiId id) {
    DmiAttributeValues* k = intKey(1);
    k->list[0].id = id;
    return k;
}

// Statuses are written as numbers so that a changed constant in a header shows up as a failure.
// Some recur: 0x102 for a missing component, 0x104 for a missing group, 0x100 for a missing
// attribute, 0x10A when no row matches the keys, and 0x105 when the keys do not fit the group or
// the row exists already.
const Case kCases[] = {
    // Sessions and configuration.
    {"UnregisterOk", [](DmiHandle h) { return DmiUnregister(h); }, 0},
    {"UnregisterBadHandle", [](DmiHandle) { return DmiUnregister(kBadHandle); }, 0x203},
    {"GetVersionOk", [](DmiHandle h) {
         // The results are received just to be released; the case checks the status alone.
         DmiString *a = nullptr, *b = nullptr;
         DmiFileTypeList* t = nullptr;
         const auto s = DmiGetVersion(h, &a, &b, &t);
         ReleaseDmiString(a, 0);
         ReleaseDmiString(b, 0);
         ReleaseDmiFileTypeList(t, 0);
         return s;
     }, 0},
    {"GetVersionBadHandle", [](DmiHandle) { return DmiGetVersion(kBadHandle, nullptr, nullptr, nullptr); }, 0x203},
    {"GetConfigOk", [](DmiHandle h) {
         DmiString* l = nullptr;
         const auto s = DmiGetConfig(h, &l);
         ReleaseDmiString(l, 0);
         return s;
     }, 0},
    {"SetConfigOk", [](DmiHandle h) { return setConfig(h, "fr|FR|iso8859-1"); }, 0},
    {"SetConfigNullLanguage", [](DmiHandle h) { return setConfig(h, nullptr); }, 0x106},
    {"SetConfigIllFormedLanguage", [](DmiHandle h) { return setConfig(h, "DTE~~** This is an illegal language string"); }, 0x106},
    {"SetConfigBadHandle", [](DmiHandle) { return setConfig(kBadHandle, "en|US|iso8859-1"); }, 0x203},
    // Lists.
    {"ListComponentsFirst", [](DmiHandle h) { return listComponents(h, DMI_FIRST, 0xbad0beef); }, 0},
    {"ListComponentsUniqueMissing", [](DmiHandle h) { return listComponents(h, DMI_UNIQUE, 99); }, 0x102},
    {"ListComponentsNextMissing", [](DmiHandle h) { return listComponents(h, DMI_NEXT, 99); }, 0x102},
    {"ListComponentsBadMode", [](DmiHandle h) { return listComponents(h, 7, 1); }, 0x201},
    {"ListComponentsByClassOk", [](DmiHandle h) {
         // The third field of the class is left empty, whereas the table group's full class is
         // TEST|Table|001.
         DmiString* cls = NewDmiStringFromText("TEST|Table|", 0, nullptr);
         DmiComponentList* l = nullptr;
         const auto s = DmiListComponentsByClass(h, DMI_FIRST, 0, 0, 0, 1, cls, nullptr, &l);
         ReleaseDmiString(cls, 0);
         ReleaseDmiComponentList(l, 0);
         return s;
     }, 0},
    {"ListLanguagesOk", [](DmiHandle h) { return DmiListLanguages(h, 0, kTestComp, nullptr); }, 0},
    {"ListLanguagesMissingComponent", [](DmiHandle h) { return DmiListLanguages(h, 0, 99, nullptr); }, 0x102},
    {"ListClassNamesOk", [](DmiHandle h) { return DmiListClassNames(h, 0, kTestComp, nullptr); }, 0},
    {"ListClassNamesMissingComponent", [](DmiHandle h) { return DmiListClassNames(h, 0, 99, nullptr); }, 0x102},
    {"ListGroupsFirst", [](DmiHandle h) { return listGroups(h, DMI_FIRST, kTestComp, 0xbad0beef); }, 0},
    {"ListGroupsMissingComponent", [](DmiHandle h) { return listGroups(h, DMI_FIRST, 99, 1); }, 0x102},
    {"ListGroupsUniqueMissing", [](DmiHandle h) { return listGroups(h, DMI_UNIQUE, kTestComp, 99); }, 0x104},
    {"ListAttributesFirst", [](DmiHandle h) { return listAttributes(h, DMI_FIRST, kTestComp, kTable, 0); }, 0},
    {"ListAttributesMissingGroup", [](DmiHandle h) { return listAttributes(h, DMI_FIRST, kTestComp, 99, 1); }, 0x104},
    {"ListAttributesUniqueMissing", [](DmiHandle h) { return listAttributes(h, DMI_UNIQUE, kTestComp, kTable, 99); }, 0x100},
    // Attributes.
    {"GetAttributeOk", [](DmiHandle h) { return getAttr(h, kTestComp, kSettings, 1); }, 0},
    {"GetAttributeMissingComponent", [](DmiHandle h) { return getAttr(h, 99, kSettings, 1); }, 0x102},
    {"GetAttributeMissingGroup", [](DmiHandle h) { return getAttr(h, kTestComp, 99, 1); }, 0x104},
    {"GetAttributeMissingAttribute", [](DmiHandle h) { return getAttr(h, kTestComp, kSettings, 99); }, 0x100},
    {"GetAttributeWriteOnly", [](DmiHandle h) { return getAttr(h, kTestComp, kSettings, 4); }, 0x108},
    {"GetAttributeUnsupported", [](DmiHandle h) { return getAttr(h, kTestComp, kSettings, 5); }, 0x10D},
    {"GetAttributeBadHandle", [](DmiHandle) { return getAttr(kBadHandle, kTestComp, kSettings, 1); }, 0x203},
    {"GetAttributeKeyedOk", [](DmiHandle h) { return getAttr(h, kTestComp, kTable, 2, intKey(2)); }, 0},
    {"GetAttributeNoMatchingRow", [](DmiHandle h) { return getAttr(h, kTestComp, kTable, 2, intKey(9)); }, 0x10A},
    {"GetAttributeKeyType", [](DmiHandle h) { return getAttr(h, kTestComp, kTable, 2, counterKey(2)); }, 0x105},
    {"GetAttributeKeyCount", [](DmiHandle h) { return getAttr(h, kTestComp, kTable, 2, twoKeys()); }, 0x105},
    {"GetAttributeKeyId", [](DmiHandle h) { return getAttr(h, kTestComp, kTable, 2, keyWithId(0xbad0beef)); }, 0x105},
    {"SetAttributeOk", [](DmiHandle h) { return setAttr(h, kTestComp, kSettings, 2, intValue(4)); }, 0},
    {"SetAttributeReadOnly", [](DmiHandle h) {
         // Zeroed before its type is set, so the value is a counter of 0 and holds no pointer for
         // setAttr to free.
         DmiDataUnion u{};
         u.type = DMI_DATATYPE_COUNTER;
         return setAttr(h, kTestComp, kSettings, 1, u);
     }, 0x106},
    {"SetAttributeUnsupported", [](DmiHandle h) { return setAttr(h, kTestComp, kSettings, 5, intValue(1)); }, 0x10D},
    {"SetAttributeTooLong", [](DmiHandle h) { return setAttr(h, kTestComp, kSettings, 3, textValue("0123456789abcdefX")); }, 0x101},
    {"SetAttributeFullLength", [](DmiHandle h) { return setAttr(h, kTestComp, kSettings, 3, textValue("0123456789abcdef")); }, 0},
    {"SetAttributeReserve", [](DmiHandle h) { return setAttr(h, kTestComp, kSettings, 2, intValue(1), DMI_RESERVE); }, 0},
    {"SetAttributeRelease", [](DmiHandle h) { return setAttr(h, kTestComp, kSettings, 2, intValue(1), DMI_RELEASE); }, 0},
    {"SetAttributeNoMatchingRow", [](DmiHandle h) { return setAttr(h, kTestComp, kTable, 2, textValue("x"), DMI_SET, intKey(9)); }, 0x10A},
    {"SetAttributeMissingAttribute", [](DmiHandle h) { return setAttr(h, kTestComp, kSettings, 99, intValue(1)); }, 0x100},
    {"GetMultipleFirst", [](DmiHandle h) { return getMultiple(h, kTable, DMI_FIRST, nullptr); }, 0},
    {"GetMultipleNextAfterLast", [](DmiHandle h) { return getMultiple(h, kTable, DMI_NEXT, intKey(3)); }, 0x10A},
    {"GetMultipleMissingGroup", [](DmiHandle h) { return getMultiple(h, 99, DMI_FIRST, nullptr); }, 0x104},
    {"SetMultipleOk", [](DmiHandle h) { return setMultiple(h, kTable, 2, textValue("deux"), intKey(2)); }, 0},
    {"SetMultipleReadOnly", [](DmiHandle h) { return setMultiple(h, kTable, 1, intValue(5), intKey(2)); }, 0x106},
    // Rows.
    {"AddRowOk", [](DmiHandle h) { return tableRow(h, true, kTable, intKey(4), values(2, textValue("four"))); }, 0},
    {"AddRowDuplicate", [](DmiHandle h) { return tableRow(h, true, kTable, intKey(1)); }, 0x105},
    {"AddRowKeyDiffersFromValue", [](DmiHandle h) { return tableRow(h, true, kTable, intKey(5), values(1, intValue(6))); }, 0x21B},
    {"AddRowKeylessGroup", [](DmiHandle h) { return tableRow(h, true, kSettings, intKey(5)); }, 0x21B},
    {"AddRowKeyCount", [](DmiHandle h) { return tableRow(h, true, kTable, twoKeys()); }, 0x105},
    {"DeleteRowOk", [](DmiHandle h) { return tableRow(h, false, kTable, intKey(3)); }, 0},
    {"DeleteRowNoMatchingRow", [](DmiHandle h) { return tableRow(h, false, kTable, intKey(9)); }, 0x10A},
    // Database changes.
    {"AddComponentBadFileType", [](DmiHandle h) { return addComponent(h, 19, "x.mif"); }, 0x210},
    {"AddComponentUnlistedFileType", [](DmiHandle h) { return addComponent(h, DMI_SNMP_MAPPING_FILE_NAME, "x.map"); }, 0x218},
    {"AddComponentFileNotOpened", [](DmiHandle h) { return addComponent(h, DMI_MIF_FILE_NAME, "DTE~~** This is an illegal language string"); }, 0x20D},
    {"AddGroupMissingComponent", [](DmiHandle h) { return addGroupOrLanguage(h, true, 99); }, 0x102},
    {"AddLanguageMissingComponent", [](DmiHandle h) { return addGroupOrLanguage(h, false, 99); }, 0x102},
    {"DeleteComponentOk", [](DmiHandle h) { return DmiDeleteComponent(h, kTestComp); }, 0},
    {"DeleteComponentSp", [](DmiHandle h) { return DmiDeleteComponent(h, 1); }, 0x213},
    {"DeleteComponentMissing", [](DmiHandle h) { return DmiDeleteComponent(h, 99); }, 0x102},
    {"DeleteGroupOk", [](DmiHandle h) { return DmiDeleteGroup(h, kTestComp, kTable); }, 0},
    {"DeleteGroupOne", [](DmiHandle h) { return DmiDeleteGroup(h, kTestComp, 1); }, 0x21A},
    {"DeleteGroupMissing", [](DmiHandle h) { return DmiDeleteGroup(h, kTestComp, 99); }, 0x104},
    {"DeleteGroupMissingComponent", [](DmiHandle h) { return DmiDeleteGroup(h, 99, 1); }, 0x102},
    {"DeleteLanguageOk", [](DmiHandle h) { return deleteLanguage(h, "de|DE|iso8859-1", kTestComp); }, 0},
    {"DeleteLanguageNotInstalled", [](DmiHandle h) { return deleteLanguage(h, "xx|YY|zz", kTestComp); }, 0x219},
    {"DeleteLanguageNull", [](DmiHandle h) { return deleteLanguage(h, nullptr, kTestComp); }, 0x106},
    {"DeleteLanguageMissingComponent", [](DmiHandle h) { return deleteLanguage(h, "de|DE|iso8859-1", 99); }, 0x102},
};

// Combines the SP fixture, which supplies h_, with the table row as parameter. Since gtest builds
// a new fixture object for each row, a case may delete the test component or end the session
// without disturbing the rows after it.
class CommandTable : public SpTest, public ::testing::WithParamInterface<Case> {};

// A mismatch is printed in decimal, so an expected 0x102 appears as 258 and 0x203 as 515.
TEST_P(CommandTable, AnswersTheExpectedStatus) {
    EXPECT_EQ(GetParam().call(h_), GetParam().expected);
}

// Uses the case name as suffix in place of an index, which gives names such as
// Dmi/CommandTable.AnswersTheExpectedStatus/AddRowOk that can be picked with a gtest filter and
// stay the same when rows are inserted.
INSTANTIATE_TEST_SUITE_P(Dmi, CommandTable, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
