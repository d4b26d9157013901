// Components, groups and languages installed from MIF files through the compiler.
#include "sp_fixture.h"

#include "dmi/dmistruct.h"

#include <cstring>
#include <fstream>

using namespace dmitest;

namespace {

// The Channel group gives a Key but no Id. The table below names the same class and supplies Id =
// 2, so its two rows are read as group 2. The tests lean on these details: group 1 has no key, row
// 1 is "left" and row 2 is "right", and the first "Type = Integer" in the text belongs to Serial.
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

// It has no Language statement on purpose: one test puts such a line in front of it to add French,
// then sends it bare to see the language call refused. The Id of 7 is not the id the group ends up
// with.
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

// Builds a list of one entry, which the caller must release with ReleaseDmiFileDataList. The data
// goes by its length without a terminating NUL, whether it holds MIF text or a path.
DmiFileDataList* files(std::uint32_t type, const std::string& data) {
    DmiFileDataList* l = NewDmiFileDataList(1, 0, nullptr);
    l->list[0].fileType = type;
    l->list[0].fileData = NewDmiString(static_cast<std::uint32_t>(data.size()), data.data(), 0, nullptr);
    return l;
}

class Install : public SpTest {
protected:
    // Returns the status unchecked so that tests can expect failures too. Both lists are released
    // here, and the compiler's messages are copied into errors first, so the caller has nothing to
    // free.
    DmiErrorStatus add(std::uint32_t type, const std::string& data, DmiId& id, std::vector<std::string>* errors = nullptr) {
        DmiFileDataList* l = files(type, data);
        DmiStringList* e = nullptr;
        const DmiErrorStatus s = DmiAddComponent(h_, l, &id, &e);
        // The list of messages may stay null, and most callers pass no vector, so both are tested
        // before the count is read.
        for (std::uint32_t i = 0; errors != nullptr && e != nullptr && i < e->count; ++i)
            errors->push_back(textOf(e->list[i]));
        ReleaseDmiStringList(e, 0);
        ReleaseDmiFileDataList(l, 0);
        return s;
    }
    // Reads attribute 2 of group 2 in the row with this key. On failure v is not touched and the
    // status becomes the text, in decimal: 0x10A would give "status 266", which then shows up in
    // the failed comparison.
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
    // Group 1 declares no key, so its attributes are read with a null key list.
    ASSERT_EQ(DmiGetAttribute(h_, first, 1, 1, nullptr, &v), 0u);
    EXPECT_EQ(textOf(v->value.str), "Widgets Ltd");
    ReleaseDmiDataUnion(v, 0);

    const std::string path = dir_->path() + "/widget.mif";
    // The stream is a temporary, destroyed at the end of this statement. The file is therefore
    // flushed and closed before the Service Provider is asked to read it.
    std::ofstream(path) << kMif;
    ASSERT_EQ(add(DMI_MIF_FILE_NAME, path, second), 0u);
    EXPECT_EQ(second, 4u);
    // Nothing of the compile run is left beside the client's file.
    std::ifstream bif(dir_->path() + "/widget.bif");
    EXPECT_FALSE(bif.good());

    // Removing the highest id, 4, while 3 stays shows how the next id is chosen: it follows the
    // highest one present, so 4 is given out again.
    ASSERT_EQ(DmiDeleteComponent(h_, second), 0u);
    DmiId third = 0;
    ASSERT_EQ(add(DMI_MIF_FILE_DATA, kMif, third), 0u);
    EXPECT_EQ(third, 4u);  // max + 1

    // Installed components are kept across a restart.
    stopSp();
    startSp();
    // The old session ended with the stopped Service Provider, so label() and the list call below
    // need a new handle in h_.
    h_ = openSession();
    EXPECT_EQ(label(first, 2), "right");
    DmiComponentList* l = nullptr;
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
    // sizeof counts the 18 characters and the NUL, so the size sent is 19. The class must still
    // match the stored one exactly.
    DmiString* name = NewDmiString(sizeof cls, cls, 0, nullptr);
    DmiComponentList* l = nullptr;
    ASSERT_EQ(DmiListComponentsByClass(h_, DMI_NEXT, 0, 0, 0, 1, name, nullptr, &l), 0u);
    ASSERT_EQ(l->count, 1u);
    EXPECT_EQ(l->list[0].id, id);
    EXPECT_NE(l->list[0].exactMatch, 0u);
    EXPECT_EQ(l->list[0].description, nullptr);
    ReleaseDmiComponentList(l, 0);
    // Searching on from the component just found gives status 0 with an empty list: running out of
    // matches is not an error here.
    ASSERT_EQ(DmiListComponentsByClass(h_, DMI_NEXT, 0, 0, 0, id, name, nullptr, &l), 0u);
    EXPECT_EQ(l->count, 0u);
    ReleaseDmiComponentList(l, 0);
    ReleaseDmiString(name, 0);
}

TEST_F(Install, ATextWithErrorsIsRefusedWithTheCompilersMessages) {
    DmiId id = 0;
    std::vector<std::string> errors;
    std::string broken = kMif;
    // Both texts start at the first "Type = Integer", that of Serial, and 14 is the length of the
    // piece taken out. The later Integer attributes stay valid, so one bad type is enough to
    // refuse the whole text.
    broken.replace(broken.find("Type = Integer"), 14, "Type = Nonsense");
    EXPECT_EQ(add(DMI_MIF_FILE_DATA, broken, id, &errors), 0x20Fu);
    EXPECT_EQ(id, 0u);
    EXPECT_FALSE(errors.empty());
    DmiComponentList* l = nullptr;
    ASSERT_EQ(DmiListComponents(h_, DMI_FIRST, 0, 0, 0, 0, &l), 0u);
    // Components 1 and 2 were there before, so a count of 2 shows that the refused text left no
    // partial component behind.
    EXPECT_EQ(l->count, 2u);
    ReleaseDmiComponentList(l, 0);
}

TEST_F(Install, FilesTheClientMayNotNameAreRefused) {
    DmiId id = 0;
    EXPECT_EQ(add(DMI_MIF_FILE_NAME, dir_->path(), id), 0x20Du);  // a folder
    // Reading this device would not come to an end, so it has to be turned down by its file type
    // and not by its contents.
    EXPECT_EQ(add(DMI_MIF_FILE_NAME, "/dev/zero", id), 0x20Du);   // not a regular file
    EXPECT_EQ(add(DMI_MIF_FILE_NAME, dir_->path() + "/missing.mif", id), 0x20Du);
}

TEST_F(Install, GroupsAndLanguagesJoinAnInstalledComponent) {
    DmiId comp = 0;
    ASSERT_EQ(add(DMI_MIF_FILE_DATA, kMif, comp), 0u);
    DmiFileDataList* l = files(DMI_MIF_FILE_DATA, kGroupMif);
    DmiId group = 0;
    ASSERT_EQ(DmiAddGroup(h_, l, comp, &group, nullptr), 0u);
    // The file says Id = 7, but the component already has groups 1 and 2, so the new group is
    // numbered 3. Attribute ids are kept, which is why attribute 1 can be read next.
    EXPECT_EQ(group, 3u);
    DmiDataUnion* v = nullptr;
    ASSERT_EQ(DmiGetAttribute(h_, comp, group, 1, nullptr, &v), 0u);
    EXPECT_EQ(v->value.integer, 5);
    ReleaseDmiDataUnion(v, 0);
    ReleaseDmiFileDataList(l, 0);

    // The same group text with a language line in front is now a translation for DmiAddLanguage.
    // The new language is listed after the English one from kMif, at index 1.
    std::string french = std::string("Language = \"fr|FR|iso8859-1\"\n") + kGroupMif;
    l = files(DMI_MIF_FILE_DATA, french);
    ASSERT_EQ(DmiAddLanguage(h_, l, comp, nullptr), 0u);
    ReleaseDmiFileDataList(l, 0);
    DmiStringList* langs = nullptr;
    ASSERT_EQ(DmiListLanguages(h_, 0, comp, &langs), 0u);
    ASSERT_EQ(langs->count, 2u);
    EXPECT_EQ(textOf(langs->list[1]), "fr|FR|iso8859-1");
    ReleaseDmiStringList(langs, 0);
    // A file without a language statement adds none.
    l = files(DMI_MIF_FILE_DATA, kGroupMif);
    EXPECT_EQ(DmiAddLanguage(h_, l, comp, nullptr), 0x20Fu);
    ReleaseDmiFileDataList(l, 0);
}

}  // namespace
