// The front-half tests' scratch folder, page cache per test, and runs of the scanner and the
// tokenizer over texts written on the spot.
#include "front_fixture.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "messages.h"
#include "paged_file.h"
#include "scanner.h"
#include "token_file.h"

namespace fs = std::filesystem;

ScratchDir::ScratchDir()
{
    std::string pattern = (fs::temp_directory_path() / "miffrontXXXXXX").string();
    // mkdtemp rewrites the six X characters in place and creates the folder, so pattern must be
    // mutable and root_ is copied from it only afterwards.
    if (mkdtemp(pattern.data()) == nullptr) {
        ADD_FAILURE() << "no scratch folder";
    }
    root_ = pattern;
}

ScratchDir::~ScratchDir()
{
    // With an error_code, remove_all reports a failed removal through ec; an exception escaping a
    // destructor would end the whole test run.
    std::error_code ec;
    fs::remove_all(root_, ec);
}

std::string ScratchDir::path(const std::string& name) const { return root_ + "/" + name; }

void ScratchDir::write(const std::string& name, const std::string& bytes) const
{
    std::ofstream out(path(name), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ScratchDir::read(const std::string& name) const
{
    // A file that cannot be opened reads as an empty string, just like an empty file. scanText
    // depends on this, because closing a listing without messages removes it.
    std::ifstream in(path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool ScratchDir::exists(const std::string& name) const { return fs::exists(path(name)); }

std::string padSource(std::string text)
{
    if (text.size() < kMifHeaderSize) {
        text.append(kMifHeaderSize - text.size(), ' ');
    }
    return text;
}

void FrontTest::SetUp()
{
    // The previous hooks are kept so that TearDown can put them back; the tests themselves run
    // with an empty set.
    savedHooks_ = MifSetModelHooks(MifModelHooks{});
    MifCloseSource();
    MifCloseTokenFile();
    MifResetMessages();
    useCache(kMifDefaultPageSize, kMifDefaultCacheSlots);
    MifResetScanner();
    MifResetParser();
    MifClearPatternMatch();
}

void FrontTest::TearDown()
{
    MifCloseSource();
    MifCloseTokenFile();
    MifResetMessages();
    MifResetTokenBuffers();
    MifPagedFreeCache();
    // Puts the setting back to -1 so that a value chosen by one test does not carry over into the
    // next.
    MifFailPageReadAfter(-1);
    MifSetModelHooks(savedHooks_);
}

void FrontTest::useCache(uint16_t pageSize, uint16_t slots)
{
    // The old cache goes before the shape changes. SetUp calls this with the defaults, and a test
    // may call it again for another shape.
    MifPagedFreeCache();
    MifPagedSetPageSize(pageSize);
    MifPagedSetCacheSlots(slots);
}

ScanResult scanText(ScratchDir& dir, const std::string& text)
{
    ScanResult result;
    dir.write("scan.mif", padSource(text));
    MifResetScanner();
    MifResetMessages();
    EXPECT_EQ(MifCreateErrFile(dir.path("scan.err")), 0);
    EXPECT_EQ(MifOpenSource(dir.path("scan.mif")), 0);
    try {
        // The bound keeps a scanner that never reaches End from hanging the test; the lexemes then
        // simply lack a final End.
        for (int guard = 0; guard < 100000; ++guard) {
            const MifLexeme& lexeme = MifScanLexeme();
            result.lexemes.push_back(lexeme);
            if (lexeme.kind == kMifLexEnd) {
                break;
            }
        }
    } catch (const MifFatalStop&) {
        // Lexemes read before the stop are kept, and control still reaches the closing calls
        // below.
        result.fatal = true;
    }
    // The listing must be closed before it is read back, since closing settles its final content.
    MifCloseSource();
    MifCloseErrFile();
    result.listing = dir.read("scan.err");
    return result;
}

uint32_t tokenizeText(ScratchDir& dir, const std::string& name, const std::string& text)
{
    dir.write(name + ".mif", padSource(text));
    MifResetScanner();
    MifResetMessages();
    MifResetTokenBuffers();
    EXPECT_EQ(MifOpenSource(dir.path(name + ".mif")), 0);
    EXPECT_EQ(MifCreateTokenFile(dir.path(name + ".tok")), 0);
    EXPECT_EQ(MifCreateErrFile(dir.path(name + ".err")), 0);
    const uint32_t value = MifTokenize();
    MifCloseSource();
    // The token file is closed after writing and opened again for reading, while the listing stays
    // open.
    MifCloseTokenFile();
    EXPECT_EQ(MifOpenTokenFile(dir.path(name + ".tok")), 0);
    return value;
}

std::vector<std::string> listingCodes(const std::string& listing)
{
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < listing.size()) {
        std::size_t end = listing.find("\r\n", start);
        if (end == std::string::npos) {
            end = listing.size();
        }
        const std::string line = listing.substr(start, end - start);
        const std::size_t colon = line.find(':');
        const std::size_t open = line.find(" (");
        // Each search starts where the last one matched, so punctuation in the message text is not
        // mistaken for the position's.
        const std::size_t comma = line.find(", ", open == std::string::npos ? 0 : open);
        const std::size_t close = line.find(')', comma == std::string::npos ? 0 : comma);
        if (colon != std::string::npos && open != std::string::npos && comma != std::string::npos &&
            close != std::string::npos) {
            // Skips the padding after the severity word, which WARNING: lacks. "ERROR:  3401 (12,
            // 5)" becomes "3401@12:5".
            const std::size_t codeStart = line.find_first_not_of(' ', colon + 1);
            out.push_back(line.substr(codeStart, open - codeStart) + "@" + line.substr(open + 2, comma - open - 2) +
                          ":" + line.substr(comma + 2, close - comma - 2));
        }
        // Steps over the two bytes of \r\n; for an unterminated last line this passes the end and
        // stops the loop.
        start = end + 2;
    }
    return out;
}
