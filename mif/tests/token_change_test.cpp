// A token file changed between the compiler's write and its re-read: every parse of it ends, with
// the text's messages or the token file's FATAL fault, never in a loop. Each run goes in a child
// process so that a parse that would not end shows as a failure instead of hanging the suite.
// The files that the token-file fuzz target found are replayed here as well.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <vector>

#include "compile_driver.h"
#include "front_fixture.h"
#include "model_hooks.h"
#include "token_file.h"

namespace {

namespace fs = std::filesystem;

constexpr unsigned kChildSeconds = 60;  // far beyond what any of these files takes

// Runs body in a child process bounded by an alarm; the child's exit code, or -1 when it was
// killed (the alarm, or a crash).
int inChild(const std::function<int()>& body)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::alarm(kChildSeconds);
        ::_exit(body());
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid) {
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A token record as the file holds it, found by walking the file.
struct RecordAt {
    MifPagePosition position;
    MifToken token;
};

class TokenChangeTest : public FrontTest {
protected:
    // Tokenizes text into name.tok and lists its records in chain order.
    std::vector<RecordAt> tokenize(const std::string& name, const std::string& text)
    {
        EXPECT_EQ(tokenizeText(dir, name, text), 0u);
        std::vector<RecordAt> records;
        const MifToken* t = &MifCurrentToken();
        for (;;) {
            records.push_back({MifGetTokenPosition(), *t});
            if (t->type == kMifTokEof) {
                break;
            }
            t = &MifReadNextToken();
        }
        MifCloseTokenFile();
        MifCloseErrFile();
        return records;
    }

    // Overwrites four bytes of the record at position (field offset within the record).
    void patch(const std::string& name, MifPagePosition position, uint32_t field, uint32_t value)
    {
        std::string bytes = dir.read(name + ".tok");
        const std::size_t at = std::size_t{MifPositionPage(position)} * MifPageSize() + MifPositionOffset(position) + field;
        ASSERT_LE(at + 4, bytes.size());
        for (int i = 0; i < 4; ++i) {
            bytes[at + static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * i));
        }
        dir.write(name + ".tok", bytes);
    }

    // Compiles name.tok in a child; its result (0, 1 or 2), or -1 when it did not end.
    int compileInChild(const std::string& name)
    {
        const std::string tok = dir.path(name + ".tok");
        const std::string err = dir.path(name + ".err");
        const std::string bif = dir.path(name + ".bif");
        return inChild([&] {
            MifSetModelHooks(MifBackHalfHooks());
            return static_cast<int>(MifCompileTokenFile(tok, err, bif));
        });
    }

    // The first record of the type (and keyword value, for keywords) at or after index from.
    static std::size_t find(const std::vector<RecordAt>& records, MifTokenType type, uint32_t value, std::size_t from = 0)
    {
        for (std::size_t i = from; i < records.size(); ++i) {
            if (records[i].token.type == type && (type != kMifTokKeyword || records[i].token.value == value)) {
                return i;
            }
        }
        ADD_FAILURE() << "no such token";
        return records.size() - 1;
    }
};

const char* const kTwoGroups =
    "Start Component\n"
    "  Name = \"c\"\n"
    "  Start Group\n"
    "    Name = \"a\" Class = \"DMTF|A|1\" Id = 2\n"
    "    Start Attribute\n"
    "      Name = \"x\" Id = 1 Access = Read-Only Type = Integer Value = 5\n"
    "    End Attribute\n"
    "  End Group\n"
    "  Start Group\n"
    "    Name = \"b\" Id = 3\n"
    "    Start Attribute\n"
    "      Name = \"y\" Id = 1 Type = Integer Value = 6\n"
    "    End Attribute\n"
    "  End Group\n"
    "End Component\n";

// Field offsets of a token record.
constexpr uint32_t kValueField = 16;
constexpr uint32_t kPreviousField = 20;

TEST_F(TokenChangeTest, UnchangedFileCompilesAsTheRunWould)
{
    tokenize("plain", kTwoGroups);
    // The second group has no Class: the text has errors, and the run ends.
    EXPECT_EQ(compileInChild("plain"), 2);
    EXPECT_NE(dir.read("plain.err").find("3711"), std::string::npos);
}

TEST_F(TokenChangeTest, KeywordValueBeyondSixteenBitsIsNoStatement)
{
    const std::vector<RecordAt> records = tokenize("wide", kTwoGroups);
    const std::size_t access = find(records, kMifTokKeyword, kMifKwAccess);
    // Its low 16 bits still say Access; the value as a whole is no keyword of the table.
    patch("wide", records[access].position, kValueField, kMifKwAccess + 0x10000u);
    EXPECT_EQ(compileInChild("wide"), 2);
    const std::string listing = dir.read("wide.err");
    EXPECT_NE(listing.find("3515"), std::string::npos) << listing;  // expecting a statement
}

TEST_F(TokenChangeTest, PreviousLinkIntoAnEarlierGroupIsAFileFault)
{
    const std::vector<RecordAt> records = tokenize("back", kTwoGroups);
    // The second group's header ends at its Start Attribute, where the parser steps back one
    // token; that token's previous link is made to point at the first group's Start.
    // The keyword Group stands in Start Group, End Group and the second Start Group.
    const std::size_t firstGroup = find(records, kMifTokKeyword, kMifKwGroup);
    const std::size_t secondGroup = find(records, kMifTokKeyword, kMifKwGroup, find(records, kMifTokKeyword, kMifKwGroup, firstGroup + 1) + 1);
    const std::size_t start = find(records, kMifTokKeyword, kMifKwStart, secondGroup);
    patch("back", records[start].position, kPreviousField, records[firstGroup - 1].position);
    EXPECT_EQ(compileInChild("back"), 2);
    EXPECT_NE(dir.read("back.err").find("4900"), std::string::npos);
}

// The files the token-file fuzz target kept: each compile of them ends with 0, 1 or 2.
TEST_F(TokenChangeTest, FuzzFindsEnd)
{
    std::vector<fs::path> seeds;
    for (const auto& entry : fs::directory_iterator(MIF_TOKEN_SEEDS)) {
        if (entry.is_regular_file()) {
            seeds.push_back(entry.path());
        }
    }
    std::sort(seeds.begin(), seeds.end());
    ASSERT_FALSE(seeds.empty());
    for (const fs::path& seed : seeds) {
        std::ifstream in(seed, std::ios::binary);
        dir.write("seed.tok", std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
        const int result = compileInChild("seed");
        EXPECT_TRUE(result >= 0 && result <= 2) << seed.filename() << " gave " << result;
        fs::remove(dir.path("seed.tok"));
        fs::remove(dir.path("seed.bif"));
    }
}

}  // namespace
