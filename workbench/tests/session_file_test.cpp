// The session file byte for byte: counted strings of every length form, truncation at every
// field, the older layout, an unknown revision, and the whole-file read and write.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "workbench/session_file.h"
#include "workbench/shell_globals.h"

namespace workbench {
namespace {

// Checks how session contents are turned into bytes and back, and how whole files are read and
// written, without any window. The layout is a revision word, the setting words, then the log path
// and the notes, each string preceded by its length. With 13 setting words the log path starts at
// byte 28, and the offsets in the tests follow from that. Some tests encode and decode again;
// others build the bytes by hand, so that an error made alike in both directions still shows.
std::vector<std::uint8_t> bytesOf(std::initializer_list<int> list) {
    std::vector<std::uint8_t> out;
    for (int b : list) out.push_back(static_cast<std::uint8_t>(b));
    return out;
}

// Both bytes of word i equal i + 1, from 0x0101 for the first to 0x0D0D for the last, so a word
// that is shifted or swapped with another is seen in either byte.
SessionFileContents sample() {
    SessionFileContents c;
    for (std::size_t i = 0; i < kSessionWordCount; ++i) c.words[i] = static_cast<std::uint16_t>(0x0101 * (i + 1));
    c.logPath = "/tests/RUN1.LOG";
    c.notes = "first line\r\nsecond line";
    return c;
}

// A string length and the exact length bytes expected in front of the string; the characters
// themselves are not part of prefix.
struct LengthCase {
    std::size_t length;
    std::vector<std::uint8_t> prefix;
};

TEST(SessionFile, CountedStringsInEachLengthForm) {
    // Lengths up to 254 take one byte. From 255 a byte FF comes first, then 16 bits: 300 is
    // 0x012C, stored as FF 2C 01. From 0xFFFE the 16 bits are FF FF and 32 bits follow: 70000 is
    // 0x00011170, stored as 70 11 01 00. The cases sit on both sides of each change.
    const LengthCase cases[] = {
        {0, bytesOf({0x00})},
        {254, bytesOf({0xFE})},
        {255, bytesOf({0xFF, 0xFF, 0x00})},
        {300, bytesOf({0xFF, 0x2C, 0x01})},
        {0xFFFD, bytesOf({0xFF, 0xFD, 0xFF})},
        {0xFFFE, bytesOf({0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00})},
        {70000, bytesOf({0xFF, 0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00})},
    };
    for (const LengthCase& c : cases) {
        SessionFileContents in = sample();
        in.logPath = "L";
        in.notes = std::string(c.length, 'n');
        const std::vector<std::uint8_t> file = encodeSessionFile(in);
        // With 13 words this is 2 + 26 + 2 = 30. For 300 characters of notes the file then has 30
        // + 3 + 300 = 333 bytes.
        const std::size_t notesAt = 2 + 2 * kSessionWordCount + 2;  // after the log path "L"
        // Must stop the test on failure, because the comparison below reads the file from notesAt
        // without a check of its own.
        ASSERT_EQ(file.size(), notesAt + c.prefix.size() + c.length) << c.length;
        EXPECT_TRUE(std::equal(c.prefix.begin(), c.prefix.end(), file.begin() + notesAt)) << c.length;
        SessionFileContents out;
        ASSERT_EQ(decodeSessionFile(file, out), SessionFileStatus::Ok) << c.length;
        EXPECT_EQ(out.notes, in.notes) << c.length;
        EXPECT_EQ(out.logPath, "L");
    }
}

TEST(SessionFile, WrittenLayoutAndRoundTrip) {
    SessionFileContents in = sample();
    in.revision = 7;  // the writer always writes revision 0
    const std::vector<std::uint8_t> file = encodeSessionFile(in);
    ASSERT_GE(file.size(), 28u);
    EXPECT_EQ(file[0], 0x00);
    EXPECT_EQ(file[1], 0xC0);
    for (std::size_t i = 0; i < kSessionWordCount; ++i) {
        EXPECT_EQ(file[2 + 2 * i], static_cast<std::uint8_t>(i + 1)) << i;
        EXPECT_EQ(file[3 + 2 * i], static_cast<std::uint8_t>(i + 1)) << i;
    }
    // The log path has 15 characters, so its length fits the one-byte form and stands right after
    // the last setting word, at bytes 26 and 27.
    EXPECT_EQ(file[28], in.logPath.size());
    SessionFileContents out;
    ASSERT_EQ(decodeSessionFile(file, out), SessionFileStatus::Ok);
    EXPECT_FALSE(out.olderLayout);
    EXPECT_EQ(out.revision, 0);
    EXPECT_EQ(out.words, in.words);
    EXPECT_EQ(out.logPath, in.logPath);
    EXPECT_EQ(out.notes, "first line\r\nsecond line");  // CR LF kept as stored
}

TEST(SessionFile, EveryShortFileIsTruncated) {
    SessionFileContents in = sample();
    in.notes = std::string(300, 'x');  // a three-byte length form among the fields
    const std::vector<std::uint8_t> file = encodeSessionFile(in);
    // Cuts the 347-byte file at each length from 0 to 346, so the end falls inside every word,
    // length and string in turn.
    for (std::size_t n = 0; n < file.size(); ++n) {
        SessionFileContents out;
        out.notes = "untouched";
        EXPECT_EQ(decodeSessionFile(std::span(file.data(), n), out), SessionFileStatus::Truncated) << n;
        // A failed decode must not leave half-read contents: the caller's notes are as they were
        // before the call.
        EXPECT_EQ(out.notes, "untouched") << n;
    }
    std::vector<std::uint8_t> longer = file;
    longer.push_back(0x55);  // bytes after the notes are not read
    SessionFileContents out;
    EXPECT_EQ(decodeSessionFile(longer, out), SessionFileStatus::Ok);
}

TEST(SessionFile, HostileLengthsAreRefusedWithoutReadingPastTheEnd) {
    const std::vector<std::uint8_t> words(2 + 2 * kSessionWordCount, 0);
    std::vector<std::uint8_t> file = words;
    file[1] = 0xC0;
    // The log path claims the 32-bit length 0x7FFFFFFF, and the file ends right there. Added to a
    // position held in a signed 32-bit number, such a length would overflow and could pass for a
    // small one.
    for (int b : {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}) file.push_back(static_cast<std::uint8_t>(b));
    SessionFileContents out;
    EXPECT_EQ(decodeSessionFile(file, out), SessionFileStatus::Truncated);
}

TEST(SessionFile, OlderLayoutAndRevisions) {
    struct Case {
        const char* what;
        std::uint16_t firstWord;
        bool olderLayout;
        std::uint16_t revision;
        std::uint16_t iterationCount;
    };
    // The two top bits of the first word decide: if either is set, the word is a revision word and
    // its low 14 bits are the revision, so 0x8003 gives 3. If both are clear, the word is already
    // the iteration count, with 0x3FFF as the largest.
    const Case cases[] = {
        {"older layout: the first word is the iteration count", 5, true, 0, 5},
        {"older layout at the largest count it can hold", 0x3FFF, true, 0, 0x3FFF},
        {"this layout", 0xC000, false, 0, 9},
        {"unknown revision 1", 0xC001, false, 1, 9},
        // An older file with a count of 0x4000 or more reads as this layout (the ambiguity).
        {"bit 14 alone marks this layout", 0x4000, false, 0, 9},
        {"bit 15 alone marks this layout", 0x8003, false, 3, 9},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> file;
        auto put16 = [&](std::uint16_t v) {
            file.push_back(static_cast<std::uint8_t>(v & 0xFF));
            file.push_back(static_cast<std::uint8_t>(v >> 8));
        };
        put16(c.firstWord);
        // In the older layout the first word has already supplied words[0], so only 12 more
        // follow.
        const std::size_t more = c.olderLayout ? kSessionWordCount - 1 : kSessionWordCount;
        for (std::size_t i = 0; i < more; ++i) put16(i == 0 && !c.olderLayout ? 9 : static_cast<std::uint16_t>(100 + i));
        for (int b : {2, int('l'), int('p'), 1, int('n')}) file.push_back(static_cast<std::uint8_t>(b));
        SessionFileContents out;
        ASSERT_EQ(decodeSessionFile(file, out), SessionFileStatus::Ok) << c.what;
        EXPECT_EQ(out.olderLayout, c.olderLayout) << c.what;
        EXPECT_EQ(out.revision, c.revision) << c.what;
        EXPECT_EQ(out.words[0], c.iterationCount) << c.what;
        // The last word written is 100 + 11 = 111 for the older layout and 100 + 12 = 112 for this
        // one. A decoder that is one word off would miss this value even if the count were right.
        EXPECT_EQ(out.words[12], c.olderLayout ? 111 : 112) << c.what;
        EXPECT_EQ(out.logPath, "lp") << c.what;
        EXPECT_EQ(out.notes, "n") << c.what;
        // Saved again, the file has this layout: two bytes longer for an older one.
        EXPECT_EQ(encodeSessionFile(out).size(), file.size() + (c.olderLayout ? 2 : 0)) << c.what;
    }
}

TEST(SessionFile, SettingsAsReadAndAsWritten) {
    std::array<std::uint16_t, kSessionWordCount> words{};
    // Gives each setting a different value, 2 to 14, so that two settings read from each other's
    // words would be noticed.
    for (std::size_t i = 0; i < kSessionWordCount; ++i) words[i] = static_cast<std::uint16_t>(i + 2);
    // The loop had put 9 here; with 0 the expected 1 cannot have come from the file.
    words[7] = 0;  // the engine option word
    const SessionSettingWords s = sessionSettingsFromWords(words);
    EXPECT_EQ(s.DefaultIterationCount, 2);
    EXPECT_EQ(s.DefaultMaxSimultaneous, 3);
    EXPECT_EQ(s.DecimalDisplay, 4u);
    EXPECT_EQ(s.ConfirmUninstalls, 5u);
    EXPECT_EQ(s.ConfirmSessionClosure, 6u);
    EXPECT_EQ(s.EnableTestLogging, 7u);
    EXPECT_EQ(s.TruncateLogFile, 8u);
    EXPECT_EQ(s.EngineOptionWord, 1u);  // read as 1 whatever the file holds
    EXPECT_EQ(s.DisableAutoAlignment, 10u);
    EXPECT_EQ(s.ReservedSessionWord, 11u);
    EXPECT_EQ(s.LogVolatileData, 12u);
    EXPECT_EQ(s.LogResultsToFile, 13u);
    EXPECT_EQ(s.LogResultsToMonitor, 14u);

    SessionSettingWords wide;
    // The value needs 17 bits, and the file has only 16 for it, so 0x12345 is written as 0x2345.
    wide.ConfirmUninstalls = 0x12345;  // a 32-bit setting keeps its low 16 bits
    const auto written = sessionWordsOf(wide);
    EXPECT_EQ(written[3], 0x2345);
    EXPECT_EQ(written[0], 1);
    EXPECT_EQ(written[8], 0);
}

TEST(SessionFile, WholeFilesAreReadBoundedAndReplacedAtOnce) {
    std::string pattern = (std::filesystem::temp_directory_path() / "velt2-ssn-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so it needs a writable buffer, and pattern holds
    // the real folder name only after this call.
    ASSERT_TRUE(::mkdtemp(pattern.data()));
    const std::filesystem::path dir = pattern;
    const std::string path = (dir / "RUN1.SSN").string();

    EXPECT_EQ(writeSessionFile(path, sample()), SessionFileStatus::Ok);
    SessionFileContents back;
    ASSERT_EQ(readSessionFile(path, back), SessionFileStatus::Ok);
    EXPECT_EQ(back.notes, sample().notes);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);  // no temporary file left

    EXPECT_EQ(readSessionFile((dir / "missing.SSN").string(), back), SessionFileStatus::CannotOpen);
    // The writer does not create missing folders; it reports the failure.
    EXPECT_EQ(writeSessionFile((dir / "no" / "such" / "x.SSN").string(), sample()), SessionFileStatus::CannotWrite);
    {
        // The inner block closes the stream, so the file has its full size before it is read
        // below.
        std::ofstream big(dir / "big.SSN", std::ios::binary);
        // Seeking to the limit and writing one byte makes a file one byte over it, the smallest
        // that must be refused, without writing out all the bytes before it.
        big.seekp(static_cast<std::streamoff>(kMaxSessionFileBytes));
        big.put('\0');
    }
    EXPECT_EQ(readSessionFile((dir / "big.SSN").string(), back), SessionFileStatus::TooLarge);
    EXPECT_EQ(sessionFileErrorText(SessionFileStatus::Truncated, "/t/x.SSN"),
              "An attempt was made to access /t/x.SSN past its end.");
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace workbench
