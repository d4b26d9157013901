// Bounded mutations of the fixtures through the whole compile: every run ends with 0, 1 or 2,
// leaves no file open, and never crashes or hangs.
#include <filesystem>
#include <random>

#include "front_fixture.h"
#include "mif/mif.h"
#include "mutation_fixtures.h"
#include "paged_file.h"
#include "parser.h"

namespace {

// Fragments spliced in at a random place: broken escapes, control and high bytes, half statements.
// "\\777" reads as octal 511, more than one byte holds, and the 22 nines are more than 64 bits
// hold.
const char* const kInsertions[] = {
    "\"", "\\", "\\x", "\\777", "{", "}", "=", ",", "\n", "\r", "\x1A", "\xFF", "\x85", "\x01",
    "Start ", "End ", "Start Group ", "End Group ", "End Component ", "Start Table ", "//", "0x",
    "9999999999999999999999", "5x1", "(", ")", "*", "-", "Id = 0 ", "Key = 1,2 ", "Value = ",
    "Type = String(", "Name = \"\" ", "Pragma = \"p\" ", "Unsupported", "Unknown", "Direct-interface",
};

// Makes one to four random edits in a row, each on the result of the one before: overwrite a byte,
// insert a fragment, erase up to 20 bytes, copy a run of up to 60 bytes to another place, or, in
// one of eight picks of the last case, cut the tail off. The text comes by value, so the fixture
// stays whole for its next mutation.
std::string mutate(std::string text, std::mt19937& rng)
{
    auto pick = [&rng](std::size_t n) { return n == 0 ? 0 : std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
    const std::size_t steps = 1 + pick(4);
    for (std::size_t s = 0; s < steps; ++s) {
        // The + 1 lets the end itself be picked, where insert appends and erase removes nothing.
        // Any place past size() would make both throw std::out_of_range.
        const std::size_t at = pick(text.size() + 1);
        switch (pick(5)) {
        case 0:
            if (!text.empty()) {
                text[pick(text.size())] = static_cast<char>(pick(256));
            }
            break;
        case 1:
            text.insert(at, kInsertions[pick(std::size(kInsertions))]);
            break;
        case 2:
            text.erase(at, 1 + pick(20));
            break;
        case 3: {
            const std::size_t from = pick(text.size() + 1);
            text.insert(at, text.substr(from, 1 + pick(60)));
            break;
        }
        default:
            if (pick(8) == 0) {
                text.resize(pick(text.size() + 1));
            }
            break;
        }
    }
    return text;
}

TEST(MutationTest, MutatedTextsGiveOnlyTheThreeResults)
{
    ScratchDir dir;
    std::mt19937 rng(20240517u);
    const std::vector<std::string> fixtures = MutationFixtures();
    int counts[3] = {};
    for (int round = 0; round < 2; ++round) {
        // First the default cache, then the engine's shape.
        MifFreePageCache();
        MifSetPageSize(round == 0 ? 512 : 16384);
        MifSetPageCacheSlots(round == 0 ? 100 : 3);
        for (std::size_t f = 0; f < fixtures.size(); ++f) {
            for (int i = 0; i < 150; ++i) {
                const std::string text = mutate(fixtures[f], rng);
                const bool expectation = (i % 3) == 0;
                const std::string name = expectation ? "m.EXP" : "m.mif";
                dir.write(name, text);
                const int16_t result = MifCompileFile(dir.path(name).c_str(), expectation ? "BXP" : nullptr);
                ASSERT_TRUE(result >= 0 && result <= 2) << result;
                ++counts[result];
                const std::string output = expectation ? "m.BXP" : "m.bif";
                if (result == 0) {
                    EXPECT_TRUE(dir.exists(output));
                    EXPECT_FALSE(dir.exists("m.tok"));
                }
                if (result == 2) {
                    EXPECT_FALSE(dir.exists(output));
                    EXPECT_FALSE(dir.exists("m.tok"));
                }
                EXPECT_EQ(dir.read(name), text);
                for (const char* leftover : {"m.bif", "m.BXP", "m.tok", "m.err"}) {
                    std::filesystem::remove(dir.path(leftover));
                }
            }
        }
    }
    // Texts were written and refused (a written output needs the BIF writer linked in), and no
    // run left a file open. Every text is judged, a short or cut one too: with a writer, 1 is left
    // to runs that fail outside the text, and none does here.
    if (MifGetModelHooks().writeBif != nullptr) {
        EXPECT_GT(counts[0], 0);
        EXPECT_EQ(counts[1], 0);
    }
    EXPECT_GT(counts[2], 0);
    std::vector<MifPagedFile*> open;
    for (int i = 0; i < 4; ++i) {
        open.push_back(MifCreatePagedFile(dir.path("probe" + std::to_string(i)), 0, ""));
        EXPECT_NE(open.back(), nullptr);
    }
    for (MifPagedFile* f : open) {
        MifClosePagedFile(f);
    }
    MifFreePageCache();
    MifSetPageSize(512);
    MifSetPageCacheSlots(100);
}

}  // namespace
