// The token file: records and links, the cursor, literals joined across pages, broken and wrong
// files, unreadable pages, and reads while another file takes the cache slots.
#include <cstring>

#include "front_fixture.h"
#include "token_file.h"

namespace {

// Writes token files from short sources and checks them from two sides: the raw bytes on disk, and
// the cursor functions that the parser reads with. tokenizeText produces the file and leaves the
// cursor on the BOF record, from which the tests walk on, step back or jump. Tests that look at
// bytes or patch them close the token file first, and those that change the page size close it
// before useCache. Damaged links and failing pages must end in a fatal stop with message 4900, not
// in an endless walk.
class TokenFileTest : public FrontTest {};

// Reads four bytes, lowest first, starting from the highest so that each shift makes room for the
// next. A position has its page in the low half: bytes 01 00 1C 00 give page 1, offset 28. The
// cast to uint8_t keeps bytes from 0x80 up from spreading sign bits over the rest. The caller must
// make sure that at + 3 is inside the string.
uint32_t u32At(const std::string& bytes, std::size_t at)
{
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) {
        v = (v << 8) | static_cast<uint8_t>(bytes[at + static_cast<std::size_t>(i)]);
    }
    return v;
}

TEST_F(TokenFileTest, EmptySourceGivesLinkedBofAndEof)
{
    EXPECT_EQ(tokenizeText(dir, "empty", std::string(120, ' ')), 0u);
    MifCloseTokenFile();
    const std::string bytes = dir.read("empty.tok");
    // Two pages of 512 bytes: page 0 is the header, page 1 holds the records.
    ASSERT_EQ(bytes.size(), 1024u);
    // The header keeps the position of the first record at offset 90 and the end position at
    // offset 86. Two records of 28 bytes without text put the end at offset 56.
    EXPECT_EQ(u32At(bytes, 90), MifMakePosition(1, 0));
    EXPECT_EQ(u32At(bytes, 86), MifMakePosition(1, 56));  // end position
    // BOF at page 1, offset 0: line 0, column 0, type 1, value 0, previous 0, next (1, 28).
    EXPECT_EQ(u32At(bytes, 512 + 4), 0u);
    EXPECT_EQ(u32At(bytes, 512 + 12), 1u);
    EXPECT_EQ(u32At(bytes, 512 + 16), 0u);
    EXPECT_EQ(u32At(bytes, 512 + 20), 0u);
    EXPECT_EQ(u32At(bytes, 512 + 24), 1u | (28u << 16));
    // EOF right after it, linked back, next 0.
    EXPECT_EQ(u32At(bytes, 540), u32At(bytes, 512) + 1);  // serials run on
    EXPECT_EQ(u32At(bytes, 540 + 12), 7u);
    EXPECT_EQ(u32At(bytes, 540 + 20), 1u);
    EXPECT_EQ(u32At(bytes, 540 + 24), 0u);
}

TEST_F(TokenFileTest, CursorWalksForwardBackAndRestores)
{
    ASSERT_EQ(tokenizeText(dir, "walk", "Start Component\n  Name = \"x y\" 42 myName VALUE"), 0u);
    struct Expect {
        MifTokenType type;
        uint32_t line, column;
        const char* text;
        uint32_t keyword;
    };
    const Expect expected[] = {
        {kMifTokBof, 0, 0, "", 0},
        {kMifTokKeyword, 1, 1, "", kMifKwStart},
        {kMifTokKeyword, 1, 7, "", kMifKwComponent},
        {kMifTokKeyword, 2, 3, "", kMifKwName},
        {kMifTokCharacter, 2, 8, "=", 0},
        {kMifTokLiteral, 2, 10, "x y", 0},
        {kMifTokNumber, 2, 16, "42", 0},
        {kMifTokIdentifier, 2, 19, "Myname", 0},
        {kMifTokKeyword, 2, 26, "", kMifKwValue},
        {kMifTokEof, 2, 91 - 46 + 31, "", 0},
    };
    std::vector<MifPagePosition> positions;
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        // Opening the file already places the cursor on BOF, so the first record is taken without
        // a read; reading first would skip it.
        const MifToken& t = i == 0 ? MifCurrentToken() : MifReadNextToken();
        positions.push_back(MifGetTokenPosition());
        EXPECT_EQ(t.type, expected[i].type) << i;
        EXPECT_EQ(t.line, expected[i].line) << i;
        if (t.type != kMifTokEof) {
            EXPECT_EQ(t.column, expected[i].column) << i;
        }
        // Keywords store no text, only their id in value, and so read as empty. An identifier is
        // stored normalised, which turns myName into Myname, while VALUE is recognised as a
        // keyword despite its capitals.
        EXPECT_EQ(MifTokenText(t), expected[i].text) << i;
        if (t.type == kMifTokKeyword) {
            EXPECT_EQ(t.value, expected[i].keyword) << i;
        }
    }
    EXPECT_EQ(MifReadNextToken().type, kMifTokEof);  // stays on EOF
    EXPECT_EQ(MifGetTokenPosition(), positions.back());
    MifStepBackToken();
    EXPECT_EQ(MifCurrentToken().value, kMifKwValue);
    // Setting a position moves only the cursor; the record is loaded when the current token is
    // next asked for. Both jumps go to positions noted in the walk above.
    MifSetTokenPosition(positions[5]);
    EXPECT_EQ(MifCurrentToken().type, kMifTokLiteral);
    MifSetTokenPosition(positions[1]);
    MifStepBackToken();
    EXPECT_EQ(MifCurrentToken().type, kMifTokBof);
    MifStepBackToken();
    EXPECT_EQ(MifCurrentToken().type, kMifTokBof);  // stays on BOF

    // This reads into a buffer of its own and leaves the cursor on BOF. For a number, value is the
    // position of its text, which the next lines follow. Position 0 lies in the header and never
    // names a record, hence the null result.
    const MifToken* at = MifReadTokenAt(positions[6]);
    ASSERT_NE(at, nullptr);
    EXPECT_EQ(at->type, kMifTokNumber);
    EXPECT_EQ(MifTokenTextAt(at->value), "42");
    EXPECT_EQ(MifReadTokenAt(0), nullptr);
}

TEST_F(TokenFileTest, LiteralsInARowAreJoinedAcrossPages)
{
    const std::string a(300, 'a');
    const std::string b(300, 'b');
    for (uint16_t pageSize : {uint16_t{512}, uint16_t{1024}}) {
        SCOPED_TRACE(pageSize);
        MifCloseTokenFile();
        useCache(pageSize, 3);
        // In 512-byte pages the first text starts at offset 56 and its NUL is at 356. The second
        // literal is written over that NUL: 156 characters fill page 1 and 144 go on to page 2.
        // With 1024-byte pages the joined text stays in one page.
        ASSERT_EQ(tokenizeText(dir, "join", "\"" + a + "\"\n \"" + b + "\" , \"c\" \"\" \"d\""), 0u);
        const MifToken& first = MifReadNextToken();
        ASSERT_EQ(first.type, kMifTokLiteral);
        EXPECT_EQ(first.line, 1u);
        // The joined token keeps the line and column of its first literal.
        EXPECT_EQ(first.column, 1u);
        const uint32_t position = first.value;
        EXPECT_EQ(MifTokenText(first), (a + b).substr(0, 508));
        const MifCountedString* whole = MifTextAtPosition(position);
        ASSERT_NE(whole, nullptr);
        // The whole text is cut at the page size less 4: 508 characters in the small page, while
        // the large one allows 1020 and so gives all 600.
        EXPECT_EQ(*whole, (a + b).substr(0, pageSize - 4u));
        std::string piece;
        MifPagePosition at = position;
        // A return of 1 means that more text follows and that the position has moved on to it. The
        // 600 characters come as 508 and then 92, and the second call returns 0 on finding the
        // NUL.
        EXPECT_EQ(MifReadTextPiece(piece, at), 1);
        EXPECT_EQ(piece.size(), 508u);
        EXPECT_EQ(MifReadTextPiece(piece, at), 0);
        EXPECT_EQ(piece, std::string(92, 'b'));
        EXPECT_EQ(MifReadNextToken().type, kMifTokCharacter);
        const MifToken& cd = MifReadNextToken();
        EXPECT_EQ(cd.type, kMifTokLiteral);
        // The comma ended the first run, so these literals form a new token. The empty one between
        // them adds no characters and does not break the run.
        EXPECT_EQ(MifTokenText(cd), "cd");
        EXPECT_EQ(MifReadNextToken().type, kMifTokEof);
        EXPECT_EQ(MifTextAtPosition(0), nullptr);
    }
}

TEST_F(TokenFileTest, BrokenLinksAndWrongFilesAreRefused)
{
    // The second token's next link pointed back at the BOF record, or cut before the EOF record.
    for (const uint8_t link : {uint8_t{1}, uint8_t{0}}) {
        SCOPED_TRACE(int{link});
        // The file is written anew for each link, so the first damage does not carry over into the
        // second round.
        ASSERT_EQ(tokenizeText(dir, "bad", "alpha beta gamma"), 0u);
        MifCloseTokenFile();
        std::string bytes = dir.read("bad.tok");
        const std::size_t second = 512 + 28 + 28 + 6;  // BOF, alpha and its text
        // Confirms that the computed offset, 574, is the record of beta before its link is
        // overwritten. The type is at byte 12 of a record.
        ASSERT_EQ(bytes[second + 12], static_cast<char>(kMifTokIdentifier));
        // Bytes 24 to 27 hold the next link, page before offset. A 1 here leads to page 1, offset
        // 0, the BOF record, and is refused because a following record must lie further on. A 0
        // would end the chain at a record that is not EOF, which is refused as well.
        bytes[second + 24] = static_cast<char>(link);
        bytes[second + 25] = 0;
        bytes[second + 26] = 0;
        bytes[second + 27] = 0;
        dir.write("bad.tok", bytes);
        MifResetMessages();
        ASSERT_EQ(MifCreateErrFile(dir.path("bad.err")), 0);
        ASSERT_EQ(MifOpenTokenFile(dir.path("bad.tok")), 0);
        bool fatal = false;
        try {
            // The third read meets the bad link. The bound keeps the test finite should the
            // backward link ever be followed.
            for (int i = 0; i < 10; ++i) {
                MifReadNextToken();
            }
        } catch (const MifFatalStop&) {
            fatal = true;
        }
        EXPECT_TRUE(fatal);
        MifCloseTokenFile();
        MifCloseErrFile();
        EXPECT_EQ(dir.read("bad.err"), "FATAL:  4900 (0, 0)     File - Unknown Error\r\n");
    }

    // Long enough for a header page but without the signature; it gets the same result, 1, as a
    // file that does not exist.
    dir.write("plain.tok", std::string(600, 'x'));
    EXPECT_EQ(MifOpenTokenFile(dir.path("plain.tok")), 1);
    EXPECT_EQ(MifOpenTokenFile(dir.path("none.tok")), 1);
}

TEST_F(TokenFileTest, UnreadablePageWhileWritingIsFatal)
{
    std::string text;
    // The records and texts come to more than 7000 bytes, about fourteen 512-byte pages, so the
    // run cannot finish within three page reads.
    for (int i = 0; i < 200; ++i) {
        text += "word" + std::to_string(i) + " ";
    }
    dir.write("w.mif", text);
    MifResetScanner();
    MifResetMessages();
    ASSERT_EQ(MifOpenSource(dir.path("w.mif")), 0);
    ASSERT_EQ(MifCreateTokenFile(dir.path("w.tok")), 0);
    ASSERT_EQ(MifCreateErrFile(dir.path("w.err")), 0);
    MifFailPageReadAfter(3);
    // MifTokenize catches the fatal stop itself and returns 4000, so no exception reaches the
    // test.
    EXPECT_EQ(MifTokenize(), 4000u);
    MifCloseSource();
    MifCloseTokenFile();
    MifCloseErrFile();
    EXPECT_NE(dir.read("w.err").find("FATAL:  4900"), std::string::npos);
}

}  // namespace

namespace {

// Holds copies, because a token reference and its text view point into buffers that the next read
// overwrites.
struct SeenToken {
    uint32_t serial;
    MifTokenType type;
    std::string text;
    int firstChar;
};

// The first character is -1 for a token without text or with an empty one.
SeenToken seen(const MifToken& t)
{
    return SeenToken{t.serial, t.type, std::string(MifTokenText(t)), MifTokenFirstChar(t)};
}

}  // namespace

// The reader keeps a pointer into the page it used last while the cache's front stays the same;
// pages of another file taking the slots (read or written) in between must not leave it stale.
TEST_F(TokenFileTest, ReadsStayRightWhileAnotherFileTakesTheSlots)
{
    std::string text;
    for (int i = 0; i < 120; ++i) {
        text += "Name = \"text " + std::to_string(i) + "\" , " + std::to_string(i * 7) + " id" + std::to_string(i) + "\n";
    }
    // With a single slot, a page of the other file must push out the token page, so each round
    // forces a reload.
    for (uint16_t slots : {uint16_t{1}, uint16_t{2}, uint16_t{3}}) {
        SCOPED_TRACE(slots);
        MifCloseTokenFile();
        useCache(512, slots);
        ASSERT_EQ(tokenizeText(dir, "steal", text), 0u);
        std::vector<SeenToken> expected;
        for (const MifToken* t = &MifCurrentToken(); t->type != kMifTokEof; t = &MifReadNextToken()) {
            expected.push_back(seen(*t));
        }
        // Six tokens a line and the BOF make 721, enough to cross many pages.
        ASSERT_GT(expected.size(), 600u);
        MifPagedFile* other = MifCreatePagedFile(dir.path("other.bin"), 0, "");
        ASSERT_NE(other, nullptr);
        MifCloseTokenFile();
        // Opening again puts the cursor back on BOF for the second walk.
        ASSERT_EQ(MifOpenTokenFile(dir.path("steal.tok")), 0);
        for (std::size_t i = 0; i < expected.size(); ++i) {
            const MifToken& t = i == 0 ? MifCurrentToken() : MifReadNextToken();
            const SeenToken before = seen(t);
            // Another file's page, now read, now written, comes between the reads of one token.
            uint8_t* p = MifPagePointer(other, MifMakePosition(static_cast<uint32_t>(i % 5), 0), i % 2 == 0 ? kMifPageRead : kMifPageDirty);
            ASSERT_NE(p, nullptr);
            // The record is already decoded in the cursor, but its text and first character are
            // fetched from the page again. That fetch shows whether the reader noticed that its
            // page pointer no longer holds.
            const SeenToken after = seen(MifCurrentToken());
            EXPECT_EQ(before.serial, expected[i].serial);
            EXPECT_EQ(before.text, expected[i].text);
            EXPECT_EQ(after.type, expected[i].type);
            EXPECT_EQ(after.text, expected[i].text);
            EXPECT_EQ(after.firstChar, expected[i].firstChar);
        }
        EXPECT_EQ(MifClosePagedFile(other), 0);
    }
}

// Every record goes at the end position and its text (none for a keyword) right after it; a piece
// that does not fit in the rest of a page starts the next one, so at page ends a record may stay
// behind while its text moves on. Checked against that rule for texts of many lengths, with the
// links, serial numbers and texts of every record and the end position in the header.
TEST_F(TokenFileTest, RecordsAndTextsArePlacedAtTheEndPosition)
{
    struct Expected {
        MifTokenType type;
        std::string text;  // as stored; for a keyword its word
    };
    std::vector<Expected> tokens;
    std::string source;
    // The five types take turns, so two literals never meet and none are joined: each entry keeps
    // a record of its own.
    for (uint32_t k = 0; k < 300; ++k) {
        switch (k % 5) {
        // A capital followed by small letters is already in normalised form, so the stored text
        // equals the source.
        case 0: tokens.push_back({kMifTokIdentifier, "Q" + std::string(k % 23, 'w')}); break;
        case 1: tokens.push_back({kMifTokKeyword, "Start"}); break;
        case 2: tokens.push_back({kMifTokCharacter, ","}); break;
        // Lengths run from 0 to at most 300, below the 508 limit, so no text is cut. For k = 3
        // this gives 111 times the letter d.
        case 3: tokens.push_back({kMifTokLiteral, std::string((k * 37) % 301, 'a' + static_cast<char>(k % 26))}); break;
        default: tokens.push_back({kMifTokNumber, std::to_string(k * k + 1)}); break;
        }
        source += tokens.back().type == kMifTokLiteral ? "\"" + tokens.back().text + "\"\n" : tokens.back().text + "\n";
    }
    struct Shape {
        uint16_t pageSize;
        uint16_t slots;
    };
    for (const Shape shape : {Shape{512, 3}, Shape{1024, 2}, Shape{16384, 3}}) {
        SCOPED_TRACE(shape.pageSize);
        MifCloseTokenFile();
        useCache(shape.pageSize, shape.slots);
        ASSERT_EQ(tokenizeText(dir, "place", source), 0u);
        MifCloseTokenFile();
        const std::string bytes = dir.read("place.tok");
        const uint32_t size = shape.pageSize;
        // Page 0 belongs to the header, so placing starts on page 1.
        uint32_t endPage = 1;
        uint32_t endOffset = 0;
        // A model of the placing rule, kept apart from the writer. With 512-byte pages and the end
        // at 470, a record takes 470 to 497; a text of 21 bytes then does not fit and goes to
        // offset 0 of the next page. A piece that fills the page exactly moves the end to the next
        // page at once. Calls must follow the file's order, since each one advances the end.
        auto allocate = [&](uint32_t n) {
            if (endOffset + n > size) {
                ++endPage;
                endOffset = 0;
            }
            const MifPagePosition at = MifMakePosition(endPage, endOffset);
            endOffset += n;
            if (endOffset >= size) {
                ++endPage;
                endOffset -= size;
            }
            return at;
        };
        auto offsetOf = [&](MifPagePosition p) {
            return static_cast<std::size_t>(MifPositionPage(p)) * size + MifPositionOffset(p);
        };
        MifPagePosition at = u32At(bytes, 90);
        // The comparison also advances the model past BOF; leaving it out would shift every later
        // position.
        ASSERT_EQ(at, allocate(kMifTokenRecordSize));  // BOF
        // Serial numbers run on through the whole process, so only their distance from the first
        // one can be checked.
        const uint32_t firstSerial = u32At(bytes, offsetOf(at));
        MifPagePosition previous = 0;
        // Index 0 is BOF, index i up to 300 is tokens[i - 1], and the last round is EOF.
        for (std::size_t i = 0; i <= tokens.size() + 1; ++i) {
            SCOPED_TRACE(i);
            const std::size_t r = offsetOf(at);
            ASSERT_LE(r + kMifTokenRecordSize, bytes.size());
            EXPECT_EQ(u32At(bytes, r), firstSerial + i);
            EXPECT_EQ(u32At(bytes, r + 20), previous);
            const MifPagePosition next = u32At(bytes, r + 24);
            if (i == 0 || i == tokens.size() + 1) {
                EXPECT_EQ(u32At(bytes, r + 12), i == 0 ? uint32_t{kMifTokBof} : uint32_t{kMifTokEof});
                EXPECT_EQ(u32At(bytes, r + 16), 0u);
            } else {
                const Expected& e = tokens[i - 1];
                EXPECT_EQ(u32At(bytes, r + 12), uint32_t{e.type});
                if (e.type == kMifTokKeyword) {
                    EXPECT_EQ(u32At(bytes, r + 16), uint32_t{kMifKwStart});
                } else {
                    const MifPagePosition textAt = u32At(bytes, r + 16);
                    // The text, with its NUL, is allocated before the next record, as the writer
                    // does it. An empty literal therefore still takes one byte.
                    EXPECT_EQ(textAt, allocate(static_cast<uint32_t>(e.text.size() + 1)));
                    EXPECT_EQ(bytes.substr(offsetOf(textAt), e.text.size() + 1), e.text + '\0');
                }
            }
            if (i == tokens.size() + 1) {
                EXPECT_EQ(next, 0u);
                break;
            }
            ASSERT_EQ(next, allocate(kMifTokenRecordSize));
            previous = at;
            at = next;
        }
        // After EOF the model's end must equal the end position in the header.
        EXPECT_EQ(u32At(bytes, 86), MifMakePosition(endPage, endOffset));
    }
}
