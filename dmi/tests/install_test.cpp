// Components, groups and languages installed from MIF files through the compiler.
#include "sp_fixture.h"

#include "dmi/dmistruct.h"

#include <cstring>
#include <fstream>
#include <string>

using namespace dmitest;

namespace {

// Group 2 takes its shape from the Channel group, which has a key and no id of its own, and its
// rows from the Channels table, which has the same class and Id = 2. Several tests edit this text
// by searching for exact pieces of it: the first "Type = Integer", the two rows with their line
// break and indent, and "  End Table". Changing the spacing or the order of attributes here
// changes what those edits hit.
const char* const kMif =
    "Language = \"en|US|iso8859-1\"\n"
    "Start Component\n"
    "  Name = \"Widget Board\"\n"
    "  Description = \"A board made for these tests\"\n"
    "  Start Group\n"
    "    Name = \"ComponentID\"\n"
    "    Class = \"DMTF|ComponentID|001\"\n"
    "    Id = 1\n"
    "    Start Attribute\n"
    "      Name = \"Manufacturer\"\n"
    "      Id = 1\n"
    "      Type = String(32)\n"
    "      Value = \"Widgets Ltd\"\n"
    "    End Attribute\n"
    "    Start Attribute\n"
    "      Name = \"Serial\"\n"
    "      Id = 4\n"
    "      Access = Read-Write\n"
    "      Type = Integer\n"
    "      Value = 1234\n"
    "    End Attribute\n"
    "  End Group\n"
    "  Start Group\n"
    "    Name = \"Channel\"\n"
    "    Class = \"WIDGET|Channel|001\"\n"
    "    Key = 1\n"
    "    Start Attribute\n"
    "      Name = \"Number\"\n"
    "      Id = 1\n"
    "      Type = Integer\n"
    "      Value = 0\n"
    "    End Attribute\n"
    "    Start Attribute\n"
    "      Name = \"Label\"\n"
    "      Id = 2\n"
    "      Access = Read-Write\n"
    "      Type = String(16)\n"
    "      Value = \"\"\n"
    "    End Attribute\n"
    "  End Group\n"
    "  Start Table\n"
    "    Name = \"Channels\"\n"
    "    Class = \"WIDGET|Channel|001\"\n"
    "    Id = 2\n"
    "    {1, \"left\"}\n"
    "    {2, \"right\"}\n"
    "  End Table\n"
    "End Component\n";

// There is no Language statement here, and the language test depends on that: it prepends one for
// the case that succeeds and uses the text as it stands for the refusal.
const char* const kGroupMif =
    "Start Component\n"
    "  Name = \"Widget Board\"\n"
    "  Start Group\n"
    "    Name = \"Extra\"\n"
    "    Class = \"WIDGET|Extra|001\"\n"
    "    Id = 7\n"
    "    Start Attribute\n"
    "      Name = \"Flag\"\n"
    "      Id = 1\n"
    "      Type = Integer\n"
    "      Value = 5\n"
    "    End Attribute\n"
    "  End Group\n"
    "End Component\n";

// Builds a list with one entry, which the caller releases with ReleaseDmiFileDataList. The same
// helper carries MIF text or a path, and the type tells the service which it is.
DmiFileDataList* files(std::uint32_t type, const std::string& data) {
    DmiFileDataList* l = NewDmiFileDataList(1, 0, nullptr);
    l->list[0].fileType = type;
    // The length comes from size(), so no terminating NUL is counted, while a NUL inside the
    // string is sent as data. The trailing-NUL test relies on both.
    l->list[0].fileData = NewDmiString(static_cast<std::uint32_t>(data.size()), data.data(), 0, nullptr);
    return l;
}

class Install : public SpTest {
protected:
    // Messages are appended to errors as copies, because the returned string list is released
    // before this function returns. The caller's id is handed straight to the call, so tests can
    // check what a refused install leaves in it.
    DmiErrorStatus add(std::uint32_t type, const std::string& data, DmiId& id, std::vector<std::string>* errors = nullptr) {
        DmiFileDataList* l = files(type, data);
        DmiStringList* e = nullptr;
        const DmiErrorStatus s = DmiAddComponent(h_, l, &id, &e);
        // The list pointer starts as null and is tested before its count is read, since a call may
        // return no messages.
        for (std::uint32_t i = 0; errors != nullptr && e != nullptr && i < e->count; ++i)
            errors->push_back(textOf(e->list[i]));
        ReleaseDmiStringList(e, 0);
        ReleaseDmiFileDataList(l, 0);
        return s;
    }
    // Reads attribute 2 of group 2 in the row with the given key. A failure becomes text, so 0x101
    // would read "status 257" and a failed comparison shows the status instead of dereferencing a
    // null value.
    std::string label(DmiId comp, std::int32_t key) {
        DmiAttributeValues* k = intKey(key);
        DmiDataUnion* v = nullptr;
        const DmiErrorStatus s = DmiGetAttribute(h_, comp, 2, 2, k, &v);
        DteFreeAttributeValues(k, 1);
        std::string t = s == 0 ? textOf(v->value.str) : "status " + std::to_string(s);
        ReleaseDmiDataUnion(v, 0);
        return t;
    }
};

TEST_F(Install, ContentsAndNamesInstallWithAscendingIds) {
    DmiId first = 0, second = 0;
    ASSERT_EQ(add(DMI_MIF_FILE_DATA, kMif, first), 0u);
    EXPECT_EQ(first, 3u);  // after the test component 2
    EXPECT_EQ(label(first, 1), "left");
    EXPECT_EQ(label(first, 2), "right");
    DmiDataUnion* v = nullptr;
    ASSERT_EQ(DmiGetAttribute(h_, first, 1, 1, nullptr, &v), 0u);
    EXPECT_EQ(textOf(v->value.str), "Widgets Ltd");
    ReleaseDmiDataUnion(v, 0);

    const std::string path = dir_->path() + "/widget.mif";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the service is asked to read it.
    std::ofstream(path) << kMif;
    ASSERT_EQ(add(DMI_MIF_FILE_NAME, path, second), 0u);
    EXPECT_EQ(second, 4u);
    // Nothing of the compile run is left beside the client's file.
    std::ifstream bif(dir_->path() + "/widget.bif");
    EXPECT_FALSE(bif.good());

    // Deleting the highest id leaves 3 as the maximum, so the next install gets 4 again: a deleted
    // id at the top is reused.
    ASSERT_EQ(DmiDeleteComponent(h_, second), 0u);
    DmiId third = 0;
    ASSERT_EQ(add(DMI_MIF_FILE_DATA, kMif, third), 0u);
    EXPECT_EQ(third, 4u);  // max + 1

    // Installed components are kept across a restart.
    stopSp();
    // The old handle belongs to the stopped service, so a new session has to be opened before
    // anything is read back.
    startSp();
    h_ = openSession();
    EXPECT_EQ(label(first, 2), "right");
    DmiComponentList* l = nullptr;
    // DMI_UNIQUE asks for exactly the component named by its id, and the 1 before that id requests
    // the description, which is checked below.
    ASSERT_EQ(DmiListComponents(h_, DMI_UNIQUE, 0, 0, 1, third, &l), 0u);
    EXPECT_EQ(textOf(l->list[0].name), "Widget Board");
    EXPECT_EQ(textOf(l->list[0].description), "A board made for these tests");
    ReleaseDmiComponentList(l, 0);
}

TEST_F(Install, AnInstrumentationFindsItsComponentByClassAfterComponentOne) {
    DmiId id = 0;
    ASSERT_EQ(add(DMI_MIF_FILE_DATA, kMif, id), 0u);
    // As an instrumentation asks: Next after component 1, its class with the NUL counted.
    const char cls[] = "WIDGET|Channel|001";
    // sizeof counts the terminator, so 19 bytes are sent for the 18 characters of the class
    // string.
    DmiString* name = NewDmiString(sizeof cls, cls, 0, nullptr);
    DmiComponentList* l = nullptr;
    ASSERT_EQ(DmiListComponentsByClass(h_, DMI_NEXT, 0, 0, 0, 1, name, nullptr, &l), 0u);
    ASSERT_EQ(l->count, 1u);
    EXPECT_EQ(l->list[0].id, id);
    EXPECT_NE(l->list[0].exactMatch, 0u);
    EXPECT_EQ(l->list[0].description, nullptr);
    ReleaseDmiComponentList(l, 0);
    // Starting after the match itself finds nothing more, and that is reported as status 0 with an
    // empty list, not as an error.
    ASSERT_EQ(DmiListComponentsByClass(h_, DMI_NEXT, 0, 0, 0, id, name, nullptr, &l), 0u);
    EXPECT_EQ(l->count, 0u);
    ReleaseDmiComponentList(l, 0);
    ReleaseDmiString(name, 0);
}

TEST_F(Install, ATextWithErrorsIsRefusedWithTheCompilersMessages) {
    DmiId id = 0;
    std::vector<std::string> errors;
    std::string broken = kMif;
    // 14 is the length of "Type = Integer". The first match is the type of the Serial attribute,
    // so a single attribute becomes invalid and the rest of the text stays correct.
    broken.replace(broken.find("Type = Integer"), 14, "Type = Nonsense");
    EXPECT_EQ(add(DMI_MIF_FILE_DATA, broken, id, &errors), 0x20Fu);
    EXPECT_EQ(id, 0u);
    EXPECT_FALSE(errors.empty());
    DmiComponentList* l = nullptr;
    ASSERT_EQ(DmiListComponents(h_, DMI_FIRST, 0, 0, 0, 0, &l), 0u);
    // The count is still that of the two components present before the attempt, so a refused text
    // leaves no partly installed component behind.
    EXPECT_EQ(l->count, 2u);
    ReleaseDmiComponentList(l, 0);
}

// Paths that cannot be used give 0x20D, distinct from the 0x20F given for text that does not
// compile.
TEST_F(Install, FilesTheClientMayNotNameAreRefused) {
    DmiId id = 0;
    EXPECT_EQ(add(DMI_MIF_FILE_NAME, dir_->path(), id), 0x20Du);  // a folder
    // Reading this device never reaches an end, so a service that tried to load it whole would not
    // return.
    EXPECT_EQ(add(DMI_MIF_FILE_NAME, "/dev/zero", id), 0x20Du);   // not a regular file
    EXPECT_EQ(add(DMI_MIF_FILE_NAME, dir_->path() + "/missing.mif", id), 0x20Du);
}

TEST_F(Install, GroupsAndLanguagesJoinAnInstalledComponent) {
    DmiId comp = 0;
    ASSERT_EQ(add(DMI_MIF_FILE_DATA, kMif, comp), 0u);
    DmiFileDataList* l = files(DMI_MIF_FILE_DATA, kGroupMif);
    DmiId group = 0;
    ASSERT_EQ(DmiAddGroup(h_, l, comp, &group, nullptr), 0u);
    // The file says Id = 7, but the group gets the next number after the component's groups 1 and
    // 2. Later calls must use the returned id, as the read below does.
    EXPECT_EQ(group, 3u);
    DmiDataUnion* v = nullptr;
    ASSERT_EQ(DmiGetAttribute(h_, comp, group, 1, nullptr, &v), 0u);
    EXPECT_EQ(v->value.integer, 5);
    ReleaseDmiDataUnion(v, 0);
    ReleaseDmiFileDataList(l, 0);

    std::string french = std::string("Language = \"fr|FR|iso8859-1\"\n") + kGroupMif;
    l = files(DMI_MIF_FILE_DATA, french);
    ASSERT_EQ(DmiAddLanguage(h_, l, comp, nullptr), 0u);
    ReleaseDmiFileDataList(l, 0);
    DmiStringList* langs = nullptr;
    ASSERT_EQ(DmiListLanguages(h_, 0, comp, &langs), 0u);
    // The component's own language counts as the first entry, so the added one is found at index
    // 1.
    ASSERT_EQ(langs->count, 2u);
    EXPECT_EQ(textOf(langs->list[1]), "fr|FR|iso8859-1");
    ReleaseDmiStringList(langs, 0);
    // A file without a language statement adds none.
    l = files(DMI_MIF_FILE_DATA, kGroupMif);
    EXPECT_EQ(DmiAddLanguage(h_, l, comp, nullptr), 0x20Fu);
    ReleaseDmiFileDataList(l, 0);
}

// The component's own language is English; this text brings its German strings (the table's
// rows in another order).
std::string germanMif() {
    std::string t = kMif;
    // Each search text must occur in kMif exactly: find would otherwise return npos, and replace
    // throws out_of_range for that position.
    auto swap = [&t](const std::string& from, const std::string& to) { t.replace(t.find(from), from.size(), to); };
    swap("en|US|iso8859-1", "de|DE|iso8859-1");
    swap("Widgets Ltd", "Widgets GmbH");
    swap("{1, \"left\"}\n    {2, \"right\"}", "{2, \"rechts\"}\n    {1, \"links\"}");
    return t;
}

// A component (without the usual ComponentID group) with an enumerated attribute and a string
// of each kind with a size.
const char* const kSizesMif =
    "Start Component\n"
    "  Name = \"Sizes\"\n"
    "  Start Group\n"
    "    Name = \"Settings\"\n"
    "    Class = \"SIZES|Settings|001\"\n"
    "    Id = 2\n"
    "    Start Attribute\n"
    "      Name = \"Label\"\n"
    "      Id = 1\n"
    "      Access = Read-Write\n"
    "      Type = String(16)\n"
    "      Value = \"short\"\n"
    "    End Attribute\n"
    "    Start Attribute\n"
    "      Name = \"Code\"\n"
    "      Id = 2\n"
    "      Access = Read-Write\n"
    "      Type = OctetString(4)\n"
    "      Value = \"ab\"\n"
    "    End Attribute\n"
    "    Start Attribute\n"
    "      Name = \"Mode\"\n"
    "      Id = 3\n"
    "      Access = Read-Write\n"
    "      Type = Start Enum\n"
    "        1 = \"Off\"\n"
    "        2 = \"On\"\n"
    "        7 = \"Auto\"\n"
    "      End Enum\n"
    "      Value = \"Off\"\n"
    "    End Attribute\n"
    "  End Group\n"
    "End Component\n";

// The returned union holds a newly allocated string without a counted NUL, so "wxyz" is four
// octets. Passing the union to setValue hands over that string.
DmiDataUnion octets(const std::string& bytes) {
    DmiDataUnion u{};
    u.type = DMI_DATATYPE_OCTETSTRING;
    u.value.octetstring = NewDmiString(static_cast<std::uint32_t>(bytes.size()), bytes.data(), 0, nullptr);
    return u;
}

// Frees the contents of value and the keys whatever the status, so a union or key list built for a
// call can be used once. Keys stay null for a group without rows.
DmiErrorStatus setValue(DmiHandle h, DmiId comp, DmiId group, DmiId attr, DmiDataUnion value,
                        DmiAttributeValues* keys = nullptr) {
    const DmiErrorStatus s = DmiSetAttribute(h, comp, group, attr, keys, DMI_SET, &value);
    DteFreeDataUnion(&value, 0);
    DteFreeAttributeValues(keys, 1);
    return s;
}

TEST_F(Install, StringsKeepTheSizeTheMifGivesThem) {
    DmiId comp = 0;
    ASSERT_EQ(add(DMI_MIF_FILE_DATA, kSizesMif, comp), 0u);
    DmiAttributeList* l = nullptr;
    ASSERT_EQ(DmiListAttributes(h_, DMI_FIRST, 0, 0, 0, comp, 2, 0, &l), 0u);
    ASSERT_EQ(l->count, 3u);
    // The reported size is the one written in the MIF, 16, without room added for a NUL.
    EXPECT_EQ(l->list[0].maxSize, 16u);
    EXPECT_EQ(l->list[1].maxSize, 4u);
    ReleaseDmiAttributeList(l, 0);

    struct Case {
        const char* name;
        DmiId attr;
        DmiDataUnion value;
        DmiErrorStatus expected;
    };
    // For String(16) the terminator is allowed on top of the size: 16 letters and the NUL make 17
    // bytes and pass, while 17 letters make 18 and fail. Octet strings have no such allowance. The
    // enumeration is checked by membership, not range: 3 lies between 1 and 7 but is not listed.
    // The unions are shallow copies in the loop, and each is passed to setValue once.
    const Case cases[] = {
        {"sixteen letters and the NUL", 1, textValue("abcdefghijklmnop"), 0},
        {"seventeen letters", 1, textValue("abcdefghijklmnopq"), 0x101},
        {"nineteen bytes", 1, textValue("abcdefghijklmnopqr"), 0x101},
        {"four octets", 2, octets("wxyz"), 0},
        {"five octets", 2, octets("vwxyz"), 0x101},
        {"an enumerated value", 3, intValue(7), 0},
        {"a value outside the enumeration", 3, intValue(3), 0x103},
    };
    for (const Case& c : cases) EXPECT_EQ(setValue(h_, comp, 2, c.attr, c.value), c.expected) << c.name;
}

TEST_F(Install, OneTrailingNulOfMifDataIsNotPartOfTheText) {
    DmiId comp = 0;
    // The explicit length takes the literal's own terminator into the string, which the usual
    // conversion would stop before.
    const std::string withNul(kMif, std::strlen(kMif) + 1);
    ASSERT_EQ(add(DMI_MIF_FILE_DATA, withNul, comp), 0u);
    EXPECT_EQ(label(comp, 1), "left");
    std::vector<std::string> errors;
    // With two NULs at the end one is still left in the text after the permitted one is dropped,
    // and compilation fails with messages.
    EXPECT_EQ(add(DMI_MIF_FILE_DATA, withNul + '\0', comp, &errors), 0x20Fu);
    EXPECT_FALSE(errors.empty());
}

// A table whose token file needs more pages than the compiler's small default pages give.
TEST_F(Install, ALargeMifCompilesWithTheWorkbenchsPages) {
    std::string text = kMif;
    std::string rows;
    // Keys 1 and 2 are already in the table, so the added rows run from 3 to 249999. Duplicate
    // keys are avoided, and labels such as "r249999" stay within String(16).
    for (int i = 3; i < 250000; ++i) rows += "    {" + std::to_string(i) + ", \"r" + std::to_string(i) + "\"}\n";
    // The rows go in before the indent of "End Table", and each ends with a line break, so the
    // closing statement keeps a line to itself.
    text.insert(text.find("  End Table"), rows);
    DmiId comp = 0;
    std::vector<std::string> errors;
    ASSERT_EQ(add(DMI_MIF_FILE_DATA, text, comp, &errors), 0u) << (errors.empty() ? "" : errors.front());
    // Reading the last row shows that the table was installed to its end, not merely accepted.
    EXPECT_EQ(label(comp, 249999), "r249999");
}

TEST_F(Install, AnAddedLanguageKeepsItsStringsForSessionsInThatLanguage) {
    DmiId comp = 0;
    ASSERT_EQ(add(DMI_MIF_FILE_DATA, kMif, comp), 0u);
    DmiFileDataList* l = files(DMI_MIF_FILE_DATA, germanMif());
    ASSERT_EQ(DmiAddLanguage(h_, l, comp, nullptr), 0u);
    ReleaseDmiFileDataList(l, 0);
    auto manufacturer = [&] {
        DmiDataUnion* v = nullptr;
        const DmiErrorStatus s = DmiGetAttribute(h_, comp, 1, 1, nullptr, &v);
        std::string t = s == 0 ? textOf(v->value.str) : "status " + std::to_string(s);
        ReleaseDmiDataUnion(v, 0);
        return t;
    };
    // The language is set on the session in h_, so it has to be chosen again after the service
    // restarts and a new session is opened.
    auto speak = [&](const char* language) {
        DmiString* s = NewDmiStringFromText(language, 0, nullptr);
        EXPECT_EQ(DmiSetConfig(h_, s), 0u);
        ReleaseDmiString(s, 0);
    };
    EXPECT_EQ(manufacturer(), "Widgets Ltd");
    speak("de|DE|iso8859-1");
    EXPECT_EQ(manufacturer(), "Widgets GmbH");
    EXPECT_EQ(label(comp, 1), "links");  // rows are matched by their keys
    EXPECT_EQ(label(comp, 2), "rechts");

    // A set value is the value in every language.
    ASSERT_EQ(setValue(h_, comp, 2, 2, textValue("gauche"), intKey(1)), 0u);
    EXPECT_EQ(label(comp, 1), "gauche");
    // The strings are kept across a restart.
    stopSp();
    startSp();
    h_ = openSession();
    // The new session has not chosen a language, so it gets the component's own string.
    EXPECT_EQ(label(comp, 2), "right");
    speak("de|DE|iso8859-1");
    EXPECT_EQ(label(comp, 2), "rechts");
    EXPECT_EQ(label(comp, 1), "gauche");
    speak("fr|FR|iso8859-1");  // a language the component does not have: its own strings
    EXPECT_EQ(manufacturer(), "Widgets Ltd");

    DmiString* german = NewDmiStringFromText("de|DE|iso8859-1", 0, nullptr);
    ASSERT_EQ(DmiDeleteLanguage(h_, german, comp), 0u);
    ReleaseDmiString(german, 0);
    // With German removed from the component, a session asking for it falls back to the
    // component's own strings, as the French one did.
    speak("de|DE|iso8859-1");
    EXPECT_EQ(manufacturer(), "Widgets Ltd");
}

}  // namespace
