// Keywords, the DMI levels the parser takes, integer texts, and the parser framework: patterns,
// keyword pairs, entry texts, skips, block headers, Description and Pragma, the parse driver.
#include <cctype>

#include "front_fixture.h"
#include "parser.h"

namespace {

class ParserTest : public FrontTest {
protected:
    // Tokenizes text and stands the cursor on its first token.
    void load(const std::string& text)
    {
        MifCloseTokenFile();
        ASSERT_LE(tokenizeText(dir, "p", text), 2000u);
        MifResetParser();
        MifClearPatternMatch();
        MifReadNextToken();
    }
    // Closes the listing and gives its codes with line and column.
    std::vector<std::string> listing()
    {
        // The listing is closed first so that all of it is on disk when it is read. With nothing
        // reported there may be no p.err, and empty text stands in for it.
        MifCloseErrFile();
        return listingCodes(dir.exists("p.err") ? dir.read("p.err") : std::string());
    }
    // Names the token under the cursor for comparison. Keywords are shown by their id, as K and a
    // number, because their entries carry no text. Identifiers appear in normalised form, so tail
    // in a source is expected as "Tail".
    std::string currentText()
    {
        const MifMatchEntry e = MifCurrentEntry();
        if (e.type == kMifTokKeyword) {
            return "K" + std::to_string(e.value);
        }
        if (e.type == kMifTokEof) {
            return "EOF";
        }
        return std::string(MifEntryText(e));
    }
};

TEST(Keywords, WordsAreNormalisedAndLookedUp)
{
    struct Case {
        const char* word;
        const char* normalised;
        MifKeywordId id;
    };
    const Case cases[] = {
        {"START", "Start", kMifKwStart},       {"start", "Start", kMifKwStart},
        {"Attrib", "Attrib", kMifKwAttribute}, {"ATTRIBUTE", "Attribute", kMifKwAttribute},
        {"enum", "Enum", kMifKwEnumeration},  {"Paths", "Paths", kMifKwPath},
        {"READ-ONLY", "Read-only", 0},         {"myName", "Myname", 0},
        {"environment", "Environment", 0},     {"win32", "Win32", kMifKwWin32},
        {"OS2", "Os2", kMifKwOs2},             {"_x_Y9", "_x_y9", 0},
        {"x", "X", 0},
    };
    for (const Case& c : cases) {
        std::string word = c.word;
        // The lookup also rewrites the word in place, whether or not it is a keyword: first
        // character in upper case, the rest in lower case. So myName becomes Myname with id 0, and
        // Paths keeps its s although it has the id of Path.
        EXPECT_EQ(MifLookupKeyword(word), c.id) << c.word;
        EXPECT_EQ(word, c.normalised);
    }
}

// Every keyword is found in any case, and a word that differs from a keyword only inside (same
// length, first and last character) is not taken for it.
TEST(Keywords, EveryKeywordIsFoundAndNearMissesAreNot)
{
    struct Entry {
        const char* text;
        MifKeywordId id;
    };
    // The texts must be in normalised form, since the upper-case word is compared with them after
    // the lookup has rewritten it.
    const Entry table[] = {
        {"Access", kMifKwAccess},   {"Attrib", kMifKwAttribute},     {"Attribute", kMifKwAttribute},
        {"Class", kMifKwClass},     {"Comment", kMifKwComment},      {"Component", kMifKwComponent},
        {"Description", kMifKwDescription}, {"Pragma", kMifKwPragma}, {"End", kMifKwEnd},
        {"Enum", kMifKwEnumeration}, {"Enumeration", kMifKwEnumeration}, {"Env", kMifKwEnv},
        {"Group", kMifKwGroup},     {"Id", kMifKwId},                {"Key", kMifKwKey},
        {"Language", kMifKwLanguage}, {"Name", kMifKwName},          {"Paths", kMifKwPath},
        {"Path", kMifKwPath},       {"Start", kMifKwStart},          {"Storage", kMifKwStorage},
        {"Table", kMifKwTable},     {"Type", kMifKwType},            {"Value", kMifKwValue},
        {"Dos", kMifKwDos},         {"Macos", kMifKwMacos},          {"Os2", kMifKwOs2},
        {"Unix", kMifKwUnix},       {"Win16", kMifKwWin16},          {"Win32", kMifKwWin32},
    };
    for (const Entry& e : table) {
        const std::string text = e.text;
        EXPECT_EQ(MifKeywordIdOf(text), e.id) << text;
        std::string upper = text;
        for (char& c : upper) {
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        EXPECT_EQ(MifKeywordIdOfWord(upper), e.id) << upper;
        std::string lower = text;
        for (char& c : lower) {
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        EXPECT_EQ(MifKeywordIdOfWord(lower), e.id) << lower;
        EXPECT_EQ(MifLookupKeyword(upper), e.id) << upper;
        EXPECT_EQ(upper, text);
        // In a word of two characters, index 1 is also the last one, so Id has no inner character
        // to change.
        if (text.size() > 2) {
            std::string nearMiss = text;
            nearMiss[1] = nearMiss[1] == 'q' ? 'z' : 'q';
            EXPECT_EQ(MifKeywordIdOf(nearMiss), 0) << nearMiss;
            EXPECT_EQ(MifKeywordIdOfWord(nearMiss), 0) << nearMiss;
        }
        // Path is the one entry whose plural is a keyword too. The others, Paths itself included,
        // must not match with an s added.
        const MifKeywordId plural = text == "Path" ? MifKeywordId{kMifKwPath} : MifKeywordId{0};
        EXPECT_EQ(MifKeywordIdOf(text + "s"), plural) << text;
    }
}

// Flipping the case bit (0x20) of one byte of a keyword keeps it that keyword where the byte is a
// letter, and makes it no keyword where the byte is a digit (the flip gives a control character).
TEST(Keywords, OnlyLettersMatchInEitherCase)
{
    for (const char* text : {"Access", "Attribute", "Description", "Id", "Os2", "Win16", "Win32", "Macos"}) {
        const std::string keyword = text;
        const MifKeywordId id = MifKeywordIdOf(keyword);
        // With id 0 the check below would expect 0 for letters as well and prove nothing.
        ASSERT_NE(id, 0) << keyword;
        for (std::size_t i = 0; i < keyword.size(); ++i) {
            std::string flipped = keyword;
            // '2' is 0x32 and becomes 0x12. A comparison that merely set bit 0x20 on both sides
            // would turn 0x12 back into '2' and take the word for Os2.
            flipped[i] = static_cast<char>(flipped[i] ^ 0x20);
            const bool letter = std::isalpha(static_cast<unsigned char>(keyword[i])) != 0;
            EXPECT_EQ(MifKeywordIdOfWord(flipped), letter ? id : 0) << keyword << " at " << i;
        }
    }
}

TEST(SpecLevel, OnlyKnownLevelsAreTaken)
{
    EXPECT_EQ(MifSetSpecLevel(20), 20);
    // An unknown level is ignored and the call returns the level still in force.
    for (uint16_t ignored : {12, 15, 5, 0, 21}) {
        EXPECT_EQ(MifSetSpecLevel(ignored), 20) << ignored;
    }
    EXPECT_EQ(MifSetSpecLevel(10), 10);
    EXPECT_EQ(MifSetSpecLevel(11), 11);
    EXPECT_EQ(MifGetSpecLevel(), 11);
    // The level is global, so it is put back for the tests that follow.
    EXPECT_EQ(MifSetSpecLevel(20), 20);
}

TEST(Numbers, IntegerTextsAndNames)
{
    EXPECT_EQ(MifParseNumber("0x1F"), 31u);
    EXPECT_EQ(MifParseNumber("0X1f"), 31u);
    // A leading 0 means octal: 1 * 8 + 7 = 15.
    EXPECT_EQ(MifParseNumber("017"), 15u);
    EXPECT_EQ(MifParseNumber("15"), 15u);
    EXPECT_EQ(MifParseNumber("0"), 0u);
    EXPECT_EQ(MifParseNumber("4294967296"), 0u);  // wraps in 32 bits
    EXPECT_EQ(MifParseNumber64("18446744073709551615"), 0xFFFFFFFFFFFFFFFFull);
    EXPECT_EQ(MifParseNumber64("0x8000000000000000"), 0x8000000000000000ull);
    EXPECT_EQ(MifNegate64(MifParseNumber64("1")), 0xFFFFFFFFFFFFFFFFull);
    // Negative values are held as two's complement in unsigned 64 bits, so -5 + 7 wraps round to
    // 2.
    EXPECT_EQ(MifAdd64(MifNegate64(5), 7), 2u);
    EXPECT_EQ(MifEnvironmentIndex("DOS"), 1);
    EXPECT_EQ(MifEnvironmentIndex("WIN32"), 6);
    // Environment names are matched in upper case only, unlike the keywords.
    EXPECT_EQ(MifEnvironmentIndex("Win32"), 0);
    EXPECT_STREQ(MifEnvironmentName(kMifKwMacos), "MACOS");
    EXPECT_EQ(MifEnvironmentName(1000), nullptr);
    EXPECT_EQ(MifEnvironmentName(1007), nullptr);
    EXPECT_EQ(MifDataTypeFromName("Counter32"), 1u);
    EXPECT_EQ(MifDataTypeFromName("Displaystring"), 8u);
    EXPECT_EQ(MifDataTypeFromName("Int"), 5u);
    // Type names are looked up in normalised form, so the inner capital S makes this one unknown.
    EXPECT_EQ(MifDataTypeFromName("DisplayString"), 0u);
}

TEST_F(ParserTest, PatternsWithOptionalElementsAndBacktracking)
{
    // In a pattern, K stands for a keyword, C for a character and L for a literal. A small letter
    // makes the element optional, and the arguments follow in the order of the elements.
    load("Start Component Name = \"abc\" 5 myName , End");
    const MifKeywordSlots& kw = MifKeywords();
    const MifPagePosition start = MifGetTokenPosition();

    MifMatch* m = MifMatchTokens("kcl", kw.language, '=', nullptr);  // nothing there: all skipped
    EXPECT_EQ(m->matched, 1u);
    EXPECT_EQ(m->count, 0);
    EXPECT_EQ(MifGetTokenPosition(), start);

    m = MifMatchTokens("KKKCL", kw.start, kw.component, kw.name, '=', "xyz");
    EXPECT_EQ(m->matched, 0u);
    EXPECT_EQ(m->count, 5);  // the entry after the accepted ones is where it broke
    EXPECT_EQ(m->entries[4].type, kMifTokLiteral);
    EXPECT_EQ(m->entries[4].column, 24u);
    EXPECT_EQ(MifGetTokenPosition(), start);  // backtracked

    // The optional table keyword isn't in the text, so it is skipped and leaves no entry: six
    // elements give five entries. Code that reads entries by index must allow for this shift.
    m = MifMatchTokens("KkKKcL", kw.start, kw.table, kw.component, kw.name, '=', "abc");
    EXPECT_EQ(m->matched, 1u);
    EXPECT_EQ(m->count, 5);
    EXPECT_EQ(currentText(), "5");

    EXPECT_EQ(MifMatchNumber("6")->matched, 0u);
    EXPECT_EQ(MifMatchNumber("5")->matched, 1u);
    EXPECT_EQ(MifMatchIdentifier("myName")->matched, 0u);  // texts compare exactly
    EXPECT_EQ(MifMatchIdentifier("Myname")->matched, 1u);
    EXPECT_EQ(MifMatchChar(0)->matched, 1u);                 // any character
    const MifPagePosition atEnd = MifGetTokenPosition();
    // A pattern of eleven elements and an unknown pattern letter both fail like any other
    // mismatch, with the cursor left in place.
    EXPECT_EQ(MifMatchTokens("KKKKKKKKKKK", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)->matched, 0u);
    EXPECT_EQ(MifMatchTokens("X", 0)->matched, 0u);
    EXPECT_EQ(MifGetTokenPosition(), atEnd);
    // A pattern without elements matches and takes nothing.
    EXPECT_EQ(MifMatchTokens("")->matched, 1u);
    // Argument 0 accepts any keyword, but the end of the file is not one. The cursor goes back to
    // End, so the next call can still take it.
    EXPECT_EQ(MifMatchTokens("KK", kw.end, 0)->matched, 0u);  // needs a token after the end
    EXPECT_EQ(MifMatchKeyword(kw.end)->matched, 1u);
    EXPECT_EQ(MifCurrentEntry().type, kMifTokEof);
    EXPECT_EQ(MifMatchKeyword(0)->entries[0].type, kMifTokEof);
    // Failed matches report nothing by themselves. Messages come from the functions built on top
    // of them.
    EXPECT_TRUE(listing().empty());
}

// Every Start and End statement is a pair of keywords: both are taken, or the cursor stays.
TEST_F(ParserTest, KeywordPairsAreTakenWholeOrNotAtAll)
{
    load("Start Component End Group x");
    const MifKeywordSlots& kw = MifKeywords();
    std::vector<MifPagePosition> at;  // of each token, the EOF last
    // load has already read the first token, so the loop starts from the current one.
    for (const MifToken* t = &MifCurrentToken();; t = &MifReadNextToken()) {
        at.push_back(MifGetTokenPosition());
        if (t->type == kMifTokEof) {
            break;
        }
    }
    ASSERT_EQ(at.size(), 6u);
    struct Case {
        std::size_t from;
        MifKeywordId first, second;
        uint32_t matched;
        uint16_t count;
        uint32_t lastColumn;  // of the last entry
        std::size_t to;
    };
    // In the second case Start is accepted and Component at column 7 is not Group. Both get an
    // entry, so count is 2 and the last entry shows where it broke, while the cursor returns to
    // token 0.
    const Case cases[] = {
        {0, kw.start, kw.component, 1, 2, 7, 2},
        {0, kw.start, kw.group, 0, 2, 7, 0},   // the second fails: back to the first
        {0, kw.end, kw.component, 0, 1, 1, 0},  // the first fails
        {2, 0, 0, 1, 2, 21, 4},                 // any two keywords
        {3, 0, 0, 0, 2, 27, 3},                 // an identifier after the keyword
        {4, 0, 0, 0, 1, 27, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        MifSetTokenPosition(at[c.from]);
        const MifMatch* m = MifMatchTokens("KK", c.first, c.second);
        EXPECT_EQ(m->matched, c.matched);
        ASSERT_EQ(m->count, c.count);
        EXPECT_EQ(m->entries[c.count - 1].column, c.lastColumn);
        EXPECT_EQ(MifGetTokenPosition(), at[c.to]);
        // Compares the token itself as well as the position, since going back must also restore
        // the token that was current.
        EXPECT_EQ(MifCurrentToken().column, MifReadTokenAt(at[c.to])->column);
    }
    MifSetTokenPosition(at[0]);
    MifSkipToTokens("KK", kw.end, kw.group);
    // Token 4 is the x after the pair: a skip takes the tokens it was looking for and stops behind
    // them.
    EXPECT_EQ(MifGetTokenPosition(), at[4]);
    EXPECT_TRUE(listing().empty());
}

// Texts are seen in place where they lie in one page and copied where they run on: both read
// as the token's own text, cut at 508 characters.
TEST_F(ParserTest, EntryTextsAreTheTokenTextsInAndAcrossPages)
{
    std::string text = "Start Group";
    for (int i = 0; i < 40; ++i) {
        // i * 13 % 200 gives lengths from 0 to 199 that shift each literal against the 512-byte
        // pages, so some texts lie in one page and others run into the next. Only i = 0 gives an
        // empty literal.
        text += " \"" + std::string(static_cast<std::size_t>(i * 13 % 200), 'a' + i % 26) + "\" , " + std::to_string(i * 977) +
                " name" + std::to_string(i);
    }
    // Two neighbouring literals are read as one of 600 characters, which is then cut to 508.
    text += " \"" + std::string(300, 'x') + "\" \"" + std::string(300, 'y') + "\" End";
    useCache(512, 3);
    load(text);
    std::size_t texts = 0;
    for (const MifToken* t = &MifCurrentToken(); t->type != kMifTokEof; t = &MifReadNextToken()) {
        // Copied at once, because the text may lie in a cache page and there are only three of
        // those.
        const std::string seen(MifEntryText(MifCurrentEntry()));
        EXPECT_EQ(seen, std::string(MifTokenText(*t)));
        texts += seen.empty() ? 0 : 1;
    }
    // Each round gives a literal, a comma, a number and a name, so 160 texts, less the empty
    // literal, plus the joined one. Start, Group and End have no text and don't count.
    EXPECT_EQ(texts, 40u * 4u - 1u + 1u);  // the first literal is empty; the last two are joined
    EXPECT_TRUE(listing().empty());
}

TEST_F(ParserTest, SkipFindsTheBlockEndOrStopsAtTheEndOfTheFile)
{
    // For a Group, neither End Component nor an End followed by = closes the block. The skip
    // passes both and stops after End Group.
    load("x End Component End = End Group tail");
    const MifKeywordSlots& kw = MifKeywords();
    MifSetBlockSubject(MifBlockSubject::Group);
    MifSkipToBlockEnd();
    EXPECT_EQ(currentText(), "Tail");

    // Grou is an identifier, not the keyword, so the pair is never found. At the end of the file
    // the skip lists 4406 and throws MifFatalStop, so code after a skip runs only if the block end
    // was there.
    load("Start Group Name = \"n\" End Grou");
    MifSetBlockSubject(MifBlockSubject::Group);
    bool fatal = false;
    try {
        MifSkipToTokens("KK", kw.end, kw.group);
    } catch (const MifFatalStop&) {
        fatal = true;
    }
    EXPECT_TRUE(fatal);
    EXPECT_EQ(listing(), (std::vector<std::string>{"4406@1:91"}));

    load("a b");  // no subject: nothing is skipped
    MifSetBlockSubject(MifBlockSubject::Table);
    MifSkipToBlockEnd();
    // With the Table subject the cursor stays put, and there is no fatal stop although the text
    // has no End.
    EXPECT_EQ(currentText(), "A");
}

struct HeaderCase {
    const char* name;
    std::string header;
    bool matched;
    std::vector<std::string> messages;
    const char* after;  // token under the cursor afterwards
};

TEST_F(ParserTest, BlockHeadersAndTheirFaults)
{
    const std::string n256(256, 'n');
    const HeaderCase cases[] = {
        {"all three", "Class = \"A|B|1\" Id = 5 Name = \"grp\"", true, {}, "Desc"},
        {"any order, optional id left out", "Name = \"grp\" Class = \"c\"", true, {}, "Desc"},
        {"name of 256", "Class = \"c\" Name = \"" + n256 + "\"", true, {}, "Desc"},
        {"name of 257", "Class = \"c\" Name = \"" + n256 + "x\"", false, {"3703@2:20"}, "Tail"},
        {"empty name", "Class = \"c\" Name = \"\"", false, {"3703@2:20"}, "Tail"},
        {"id zero", "Class = \"c\" Id = 0 Name = \"g\"", false, {"3703@2:18"}, "Tail"},
        {"hex id zero", "Class = \"c\" Id = 0x0 Name = \"g\"", false, {"3703@2:18"}, "Tail"},
        {"second name", "Name = \"a\" Class = \"c\" Name = \"b\"", false, {"3729@2:24"}, "Tail"},
        {"class missing", "Name = \"a\" Id = 2", false, {"3711@3:1"}, "Tail"},
        {"equals missing", "Class \"c\"", false, {"3712@2:7"}, "Tail"},
        {"literal missing", "Class = 5", false, {"3713@2:9"}, "Tail"},
        {"integer missing", "Class = \"c\" Id = \"5\"", false, {"3714@2:18"}, "Tail"},
    };
    const MifKeywordSlots& kw = MifKeywords();
    for (const HeaderCase& c : cases) {
        SCOPED_TRACE(c.name);
        load("Start Group\n" + c.header + "\nDesc End Group Tail");
        ASSERT_EQ(MifMatchTokens("KK", MifKeywords().start, MifKeywords().group)->matched, 1u);
        MifSetBlockSubject(MifBlockSubject::Group);
        // Required literal, optional integer, required literal, each with its keyword. The
        // statements may come in any order.
        const MifMatch* h = MifParseHeader("LiL", kw.classKw, kw.id, kw.name);
        EXPECT_EQ(h->matched != 0, c.matched);
        // After a fault the header parse has already skipped past End Group to Tail. After a
        // success the cursor stands on Desc, the first token of the body.
        EXPECT_EQ(currentText(), c.after);
        EXPECT_EQ(listing(), c.messages);
    }

    load("Start Group\nId = 7 Class = \"k\" Name = \"g\"\nEnd Group");
    MifMatchTokens("KK", kw.start, kw.group);
    MifSetBlockSubject(MifBlockSubject::Group);
    const MifMatch* h = MifParseHeader("LiL", kw.classKw, kw.id, kw.name);
    ASSERT_EQ(h->matched, 1u);
    EXPECT_EQ(h->count, 3);
    ASSERT_NE(MifHeaderValue(h, 1), nullptr);
    // Values are fetched by their place in the pattern, not in the text: Id comes first in the
    // source but is still value 1.
    EXPECT_EQ(MifParseNumber(MifEntryText(*MifHeaderValue(h, 1))), 7u);
    EXPECT_EQ(MifEntryText(*MifHeaderValue(h, 0)), "k");
    EXPECT_EQ(MifEntryText(*MifHeaderValue(h, 2)), "g");
}

TEST_F(ParserTest, DescriptionAndPragmaStatements)
{
    struct Case {
        MifBlockSubject subject;
        uint16_t level;
        std::vector<std::string> messages;
    };
    const Case cases[] = {
        {MifBlockSubject::Group, 10, {"2730@1:1", "3729@1:50"}},
        {MifBlockSubject::Group, 11, {"3729@1:50"}},
        {MifBlockSubject::Group, 20, {"3729@1:50"}},
        {MifBlockSubject::Attribute, 11, {"2530@1:1", "3529@1:50"}},
        {MifBlockSubject::Component, 10, {"2630@1:1", "3629@1:50"}},
        {MifBlockSubject::Component, 20, {"3629@1:50"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        load("Pragma = \"p\" Description = \"first\" Description = \"second\" Description \"x\"");
        MifSetSpecLevelUnlocked(c.level);
        MifSetBlockSubject(c.subject);
        uint32_t pragma = 0;
        uint32_t description = 0;
        EXPECT_EQ(MifParseDescription(&description)->matched, 0u);  // not here: nothing reported
        EXPECT_EQ(MifParsePragma(&pragma)->matched, 1u);
        EXPECT_EQ(MifParseDescription(&description)->matched, 1u);
        EXPECT_EQ(MifParseDescription(&description)->matched, 1u);  // duplicate, still matched
        // The duplicate was reported at its literal, column 50, and counted as matched, but the
        // position of the first text is kept.
        EXPECT_EQ(*MifTextAtPosition(description), "first");
        EXPECT_EQ(*MifTextAtPosition(pragma), "p");
        std::vector<std::string> expected = c.messages;
        // This Description has no equals sign. The result is unmatched as in the first call, but
        // here a message is listed, so matched == 0 alone does not tell whether something was
        // reported.
        const MifMatch* broken = MifParseDescription(&description);
        EXPECT_EQ(broken->matched, 0u);
        // The subject supplies the hundreds: for a Group 3000 + 700 + 12 gives 3712, for a
        // Component 3612, for an Attribute 3512.
        const std::string base = std::to_string(3000 + MifSubjectBase() + 12);
        expected.push_back(base + "@1:71");
        EXPECT_EQ(listing(), expected);
    }
    MifSetSpecLevelUnlocked(20);
}

struct DriverCase {
    const char* name;
    std::string text;
    uint32_t result;
    std::vector<std::string> messages;
};

TEST_F(ParserTest, ParseDriverChecksTheFileStructure)
{
    // The result is the class of the gravest message: 3608 together with 4406 gives 4000. After
    // 3608 the driver goes on to look for End Component, so a file can give both messages. The
    // literal or Language statement before Start may be present or left out.
    const DriverCase cases[] = {
        {"plain", "Start Component Name = \"c\" End Component", 0, {}},
        {"any case", "START component Name = \"c\" end COMPONENT", 0, {}},
        {"language literal", "\"English\" Start Component End Component", 0, {}},
        {"equals and literal", "= \"English\" Start Component End Component", 0, {}},
        {"language statement", "Language = \"English\" Start Component End Component", 0, {}},
        {"token after end", "Start Component End Component Start", 3000, {"3417@1:31"}},
        {"no start", "Component x End Component", 3000, {"3608@1:1"}},
        {"no start no end", "Group x End Group", 4000, {"3608@1:1", "4406@1:91"}},
        {"no end", "Start Component Name = \"c\"", 4000, {"4406@1:91"}},
    };
    for (const DriverCase& c : cases) {
        SCOPED_TRACE(c.name);
        MifCloseTokenFile();
        // Must be 0, so that each listed message comes from the parser. load is not used here
        // because MifParse reads the first token itself.
        ASSERT_EQ(tokenizeText(dir, "p", c.text), 0u);
        MifResetParser();
        EXPECT_EQ(MifParse(), c.result);
        EXPECT_EQ(listing(), c.messages);
    }
}

int componentCalls = 0;

// Stands in for the component parser. It is entered with Start Component already taken and has to
// leave the cursor behind End Component.
void fakeComponent()
{
    ++componentCalls;
    const MifKeywordSlots& kw = MifKeywords();
    MifSetBlockSubject(MifBlockSubject::Component);
    if (MifParseHeader("L", kw.name)->matched == 0) {
        // A failed header has already skipped past End Component. A second skip would find no
        // other one and end in a fatal stop.
        return;
    }
    MifSkipToTokens("KK", kw.end, kw.component);
}

TEST_F(ParserTest, ComponentHookRunsAfterStartComponent)
{
    MifSetModelHooks(MifModelHooks{nullptr, &fakeComponent, nullptr});
    // The counter outlives the test, so it starts from 0 again when the test is repeated.
    componentCalls = 0;
    ASSERT_EQ(tokenizeText(dir, "p", "Start Component Name = \"\" End Component"), 0u);
    MifResetParser();
    // 3000 comes from the empty name, reported as 3603 at its literal in column 24. A result of
    // 4000 would mean that the skip had run past the block end.
    EXPECT_EQ(MifParse(), 3000u);
    EXPECT_EQ(componentCalls, 1);
    EXPECT_EQ(listing(), (std::vector<std::string>{"3603@1:24"}));
}

}  // namespace
