// The MIF scanner: lexemes, escapes, comments, numbers and messages, carriage returns, the end,
// unreadable pages, page boundaries, long lines; and counted strings.
#include "front_fixture.h"
#include "scanner.h"

namespace {

// Feeds short MIF texts to the scanner and compares the outcome as plain strings, so that a failed
// case shows its lexemes and positions directly. Most tests go through scanText, whose result
// carries the lexemes, the message listing and whether the scan stopped fatally; describe and
// messages turn the first two into lists. Tests of the character reader, the repeated end or a
// failing page open a source and pull from it by hand. The open source is reached through free
// functions without a handle, so those tests close it before they open another.
class ScannerTest : public FrontTest {};

// "W:text@line:column" for each lexeme before End.
std::vector<std::string> describe(const ScanResult& result)
{
    std::vector<std::string> out;
    for (const MifLexeme& lex : result.lexemes) {
        if (lex.kind == kMifLexEnd) {
            break;
        }
        // The kind is used as an index, so the letters must stay in the numeric order of the
        // lexeme kinds: 1 gives C for a character, 2 W for a word, 3 L for a literal, 4 N for a
        // number.
        const char kind = "?CWLNE"[lex.kind];
        out.push_back(std::string(1, kind) + ":" + std::string(lex.text.view()) + "@" + std::to_string(lex.line) + ":" +
                      std::to_string(lex.column));
    }
    return out;
}

// Each entry has the form "code@line:column", as in "3204@1:4".
std::vector<std::string> messages(const std::string& listing) { return listingCodes(listing); }

struct ScanCase {
    const char* name;
    std::string text;
    std::vector<std::string> lexemes;
    std::vector<std::string> messages;
};

TEST_F(ScannerTest, LexemesEscapesCommentsNumbersAndMessages)
{
    // Longer than the 508 characters a lexeme keeps. The message stands at the first character
    // dropped: column 509 for the bare word, and 510 for the literal, whose opening quote takes
    // column 1.
    const std::string long600(600, 'q');
    // Errors cost as little text as possible, and scanning goes on after them. In "5x10" the x is
    // no hex prefix because the digit before it is not 0, so it is reported at column 2 and 10
    // follows as its own number. In "09" the 9 is no octal digit, which leaves 0 and 9. A literal
    // cut off by a line end is dropped and the next line is scanned normally. The C1 case splits
    // its C++ string because a hex escape would otherwise take the b as another digit.
    const ScanCase cases[] = {
        {"words", "Start Component", {"W:Start@1:1", "W:Component@1:7"}, {}},
        {"hyphen word", "Read-only _x1", {"W:Read-only@1:1", "W:_x1@1:11"}, {}},
        {"minus number", "-5", {"C:-@1:1", "N:5@1:2"}, {}},
        {"single slash", "a / b", {"W:a@1:1", "C:/@1:3", "W:b@1:5"}, {}},
        {"comment to line end", "x // note\ny", {"W:x@1:1", "W:y@2:1"}, {}},
        {"comment at end of file", "x // note without line end", {"W:x@1:1"}, {}},
        {"punctuation", "{=},()", {"C:{@1:1", "C:=@1:2", "C:}@1:3", "C:,@1:4", "C:(@1:5", "C:)@1:6"}, {}},
        {"tab escape", "\"a\\tb\"", {"L:a\tb@1:1"}, {}},
        {"all letter escapes", "\"\\a\\b\\f\\n\\r\\v\\\"\\'\\?\\\\\"", {"L:\a\b\f\n\r\v\"'?\\@1:1"}, {}},
        {"octal and hex escapes", "\"\\101\\x41\"", {"L:AA@1:1"}, {}},
        {"hex escape without digit", "\"\\x\"", {"L:@1:1"}, {"3204@1:4"}},
        {"octal escape too large", "\"\\400\"", {"L:@1:1"}, {"3203@1:2"}},
        {"digit 8 after backslash", "\"\\8z\"", {"L:z@1:1"}, {"3201@1:3"}},
        {"digit beyond octal base", "\"\\18\"", {"L:@1:1"}, {"3202@1:4"}},
        {"backslash at line end", "\"ab\\\nc", {"W:c@2:1"}, {"3201@1:5", "3307@1:5"}},
        {"literal open at line end", "\"abc\nx", {"W:x@2:1"}, {"3307@1:5"}},
        {"latin-1 in literal", "\"caf\xE9\"", {"L:caf\xE9@1:1"}, {}},
        {"latin-1 in comment", "// caf\xE9\nz", {"W:z@2:1"}, {}},
        {"latin-1 outside", "\xE9 z", {"W:z@1:3"}, {"3401@1:1"}},
        {"C1 byte in literal", "\"a\x85" "b\"", {"L:ab@1:1"}, {"3301@1:3"}},
        {"control in comment", "//a\x01\nz", {"W:z@2:1"}, {"2101@1:4"}},
        {"control outside", "\x01z", {"W:z@1:2"}, {"3401@1:1"}},
        {"ctrl-z ends input", "a\x1A b \x01", {"W:a@1:1"}, {}},
        {"numbers", "0x1F 017 42 09 0X2a", {"N:0x1F@1:1", "N:017@1:6", "N:42@1:10", "N:0@1:13", "N:9@1:14", "N:0X2a@1:16"}, {}},
        {"x after a non-zero digit", "5x10", {"N:5@1:1", "N:10@1:3"}, {"3402@1:2"}},
        {"number then word", "12ab", {"N:12@1:1", "W:ab@1:3"}, {}},
        {"long literal", "\"" + long600 + "\"", {"L:" + long600.substr(0, 508) + "@1:1"}, {"2420@1:510"}},
        {"long word", long600, {"W:" + long600.substr(0, 508) + "@1:1"}, {"2420@1:509"}},
    };
    for (const ScanCase& c : cases) {
        const ScanResult result = scanText(dir, c.text);
        // None of the messages in the table may stop the scan; they are reported and the scan
        // still reaches End.
        EXPECT_FALSE(result.fatal) << c.name;
        EXPECT_EQ(describe(result), c.lexemes) << c.name;
        EXPECT_EQ(messages(result.listing), c.messages) << c.name;
    }
}

TEST_F(ScannerTest, CarriageReturnsAreSkipped)
{
    const ScanResult lf = scanText(dir, "Start\n  Group \"x\"\n\n// c\nEnd");
    const ScanResult crlf = scanText(dir, "Start\r\n  Group \"x\"\r\n\r\n// c\r\nEnd");
    EXPECT_EQ(describe(lf), describe(crlf));
    EXPECT_EQ(describe(lf), (std::vector<std::string>{"W:Start@1:1", "W:Group@2:3", "L:x@2:9", "W:End@5:1"}));
}

TEST_F(ScannerTest, EndRepeatsAndLiteralOpenAtEndIsFatal)
{
    // A line end closes an open literal with an ordinary message, but the end of the source is
    // fatal. The text has only 18 characters; column 91 shows that the scanner met filler after
    // it, up to column 90.
    const ScanResult open = scanText(dir, "word \"never closed");
    EXPECT_TRUE(open.fatal);
    EXPECT_EQ(messages(open.listing), (std::vector<std::string>{"4306@1:91"}));

    dir.write("end.mif", padSource("x"));
    MifResetScanner();
    ASSERT_EQ(MifOpenSource(dir.path("end.mif")), 0);
    EXPECT_EQ(MifScanLexeme().kind, kMifLexWord);
    EXPECT_EQ(MifScanLexeme().kind, kMifLexEnd);
    // Asking again after the end must give End again, so a caller may read past it without keeping
    // count.
    EXPECT_EQ(MifScanLexeme().kind, kMifLexEnd);
    MifCloseSource();
}

TEST_F(ScannerTest, SourceReaderStepsBackOverCarriageReturnsAndPages)
{
    // With 512-byte pages the letters fill offsets 0 to 510, the CR takes 511 and the LF 512.
    // Reading the line end therefore has to skip the CR and change pages in one call.
    std::string text(511, 'a');
    text += "\r\nbc";  // CR on the last byte of page 0, LF on page 1
    dir.write("r.mif", text);
    ASSERT_EQ(MifOpenSource(dir.path("r.mif")), 0);
    for (int i = 0; i < 510; ++i) {
        ASSERT_EQ(MifReadSourceChar(), 'a');
    }
    EXPECT_EQ(MifReadSourceChar(), 'a');
    EXPECT_EQ(MifReadSourceChar(), '\n');
    MifUnreadSourceChar();
    EXPECT_EQ(MifReadSourceChar(), '\n');
    EXPECT_EQ(MifReadSourceChar(), 'b');
    EXPECT_EQ(MifReadSourceChar(), 'c');
    EXPECT_EQ(MifReadSourceChar(), -1);
    // Stepping back after the end must not bring the c back: the next read still gives -1.
    MifUnreadSourceChar();
    EXPECT_EQ(MifReadSourceChar(), -1);
    MifCloseSource();
    EXPECT_EQ(MifReadSourceChar(), -1);
    // A source shorter than a page header is read too, an empty one up to its end at once.
    dir.write("tiny.mif", "St\r\n");
    ASSERT_EQ(MifOpenSource(dir.path("tiny.mif")), 0);
    EXPECT_EQ(MifReadSourceChar(), 'S');
    EXPECT_EQ(MifReadSourceChar(), 't');
    EXPECT_EQ(MifReadSourceChar(), '\n');
    EXPECT_EQ(MifReadSourceChar(), -1);
    MifCloseSource();
    dir.write("empty.mif", "");
    ASSERT_EQ(MifOpenSource(dir.path("empty.mif")), 0);
    EXPECT_EQ(MifReadSourceChar(), -1);
    MifCloseSource();
    EXPECT_EQ(MifOpenSource(dir.path("missing.mif")), 1);
}

TEST(CountedStrings, CompareSetAndSize)
{
    MifCountedString a;
    MifSetCountedString(&a, "Name");
    const MifCountedString b = "Name";
    const MifCountedString c = "Names";
    EXPECT_EQ(MifCompareCountedStrings(&a, &b), 0u);
    EXPECT_NE(MifCompareCountedStrings(&a, &c), 0u);
    // A null operand has its own result, 0xFFFF, while for two differing strings only a nonzero
    // result is required.
    EXPECT_EQ(MifCompareCountedStrings(&a, nullptr), 0xFFFFu);
    // The size is the text plus four bytes, 5 + 4 for "Names", and 0 for null.
    EXPECT_EQ(MifCountedStringSize(&c), 9u);
    EXPECT_EQ(MifCountedStringSize(nullptr), 0u);
}

}  // namespace

namespace {

TEST_F(ScannerTest, UnreadableSourcePageIsAFatalFileFault)
{
    std::string text;
    // Stops at 1101 bytes, 367 words of three bytes each, so the text reaches into a third
    // 512-byte page.
    while (text.size() < 1100) {
        text += "ab ";
    }
    dir.write("io.mif", text);
    MifResetScanner();
    MifResetMessages();
    ASSERT_EQ(MifCreateErrFile(dir.path("io.err")), 0);
    ASSERT_EQ(MifOpenSource(dir.path("io.mif")), 0);
    // Set after the opens, so that the count applies to the page reads of the scan.
    MifFailPageReadAfter(1);  // page 0 reads, page 1 does not
    bool fatal = false;
    int words = 0;
    try {
        while (MifScanLexeme().kind != kMifLexEnd) {
            ++words;
        }
    } catch (const MifFatalStop&) {
        fatal = true;
    }
    MifCloseSource();
    MifCloseErrFile();
    EXPECT_TRUE(fatal);
    // 170 words with their blanks take 510 bytes. The letters of the next word fill bytes 510 and
    // 511, but its end shows only in the byte after them, on page 1, so it is never returned. That
    // byte is column 513, where the fault is reported.
    EXPECT_EQ(words, 170);  // the words wholly on page 0
    EXPECT_EQ(messages(dir.read("io.err")), (std::vector<std::string>{"4900@1:513"}));
}

}  // namespace

namespace {

// Every lexeme and message is the same whether the text lies in one page or runs over many.
TEST_F(ScannerTest, PageBoundariesDoNotChangeTheLexemes)
{
    std::string text;
    for (int i = 0; i < 300; ++i) {
        text += "Start Group // note " + std::to_string(i) + "\n  Name = \"group " + std::to_string(i) +
                "\" Id = " + std::to_string(i + 1) + " x" + std::to_string(i % 7) + " 0x1f 017\r\n";
        // Six times in the 300 rounds, a line with escapes, a stray control byte, a misplaced x
        // and an overlong word makes the listings worth comparing too. The 520-character word is
        // longer than a page of 509 or 512 bytes and so must cross a boundary there.
        if (i % 50 == 0) {
            text += "\"esc\\t\\x41\" \x01 5x3 " + std::string(520, 'w') + "\n";
        }
    }
    useCache(16384, 3);
    const ScanResult whole = scanText(dir, text);
    // Each size moves the boundaries to other places in the same text.
    for (uint16_t pageSize : {uint16_t{509}, uint16_t{512}, uint16_t{777}}) {
        SCOPED_TRACE(pageSize);
        useCache(pageSize, 3);
        const ScanResult paged = scanText(dir, text);
        EXPECT_EQ(describe(paged), describe(whole));
        EXPECT_EQ(paged.listing, whole.listing);
    }
    // Guards against two equally short results passing as equal. Each round gives 11 lexemes, 3300
    // in all, before those of the extra lines.
    EXPECT_GT(whole.lexemes.size(), 3000u);
}

}  // namespace

namespace {

TEST_F(ScannerTest, LinesAndColumnsBeyondSixteenBitsDoNotWrap)
{
    // 70000 is above 65535; a 16-bit column would show 70001 as 4465. The control byte still takes
    // a column, which puts x at 70003.
    const ScanResult wide = scanText(dir, std::string(70000, ' ') + "\x01 x");
    EXPECT_EQ(messages(wide.listing), (std::vector<std::string>{"3401@1:70001"}));
    EXPECT_EQ(describe(wide), (std::vector<std::string>{"W:x@1:70003"}));
    const ScanResult tall = scanText(dir, std::string(70000, '\n') + "\x01 x");
    EXPECT_EQ(messages(tall.listing), (std::vector<std::string>{"3401@70001:1"}));
    EXPECT_EQ(describe(tall), (std::vector<std::string>{"W:x@70001:3"}));
}

}  // namespace
