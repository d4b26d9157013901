// Bounded mutation runs: mutated MIF texts through the whole compile and mutated BIFs through the
// readers never crash or hang; every compile result is 0, 1 or 2, and a BIF written reads back.
#include <gtest/gtest.h>

#include "bif_test_support.h"
#include "compile_back_fixture.h"
#include "mif/mif.h"

namespace {

// A small deterministic generator, so every run mutates the same way.
class Mutator {
public:
    // The seed must not be zero: shifts and exclusive-ors of zero give zero, so the sequence would
    // never leave it.
    explicit Mutator(std::uint64_t seed) : state_(seed) {}
    std::uint32_t next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 7;
        state_ ^= state_ << 17;
        return static_cast<std::uint32_t>(state_);
    }
    // Returns a number from 0 to n - 1. The zero case avoids a division by zero and leaves the
    // state untouched.
    std::size_t below(std::size_t n) { return n == 0 ? 0 : next() % n; }

private:
    std::uint64_t state_;
};

// Applies one to four edits to its own copy of the text: overwrite a character, erase 1 to 20,
// insert a MIF fragment, or duplicate a stretch of up to 80. It stops early if an erase empties
// the text, since no position would be left to pick.
std::string mutateText(std::string text, Mutator& m) {
    static const char* const kPieces[] = {"{", "}", ",", "=", "\"", "*", "-", "End ", "Start ",
                                          "Table", "Group", "Key = 1", "Id = 0", "\n", "0x",
                                          "String(", ")", "Value = ", "Unknown"};
    int edits = 1 + static_cast<int>(m.below(4));
    for (int i = 0; i < edits && !text.empty(); ++i) {
        std::size_t at = m.below(text.size());
        switch (m.below(4)) {
            case 0: text[at] = static_cast<char>(m.next()); break;
            case 1: text.erase(at, 1 + m.below(20)); break;
            case 2: text.insert(at, kPieces[m.below(std::size(kPieces))]); break;
            default: {
                std::size_t from = m.below(text.size());
                text.insert(at, text.substr(from, 1 + m.below(80)));
            }
        }
    }
    return text;
}

TEST(MifMutation, MutatedTextsCompileToAResultAndReadBack) {
    ASSERT_EQ(MifAllocPageCache(), 0);
    BifScratchDir dir;
    std::string mif = dir.file("m.mif");
    std::string bif = dir.file("m.bif");
    Mutator m(0x5eed1234abcdull);
    int written = 0;
    for (int run = 0; run < 300; ++run) {
        std::string text = mutateText(kFullMif, m);
        writeFileText(mif, text);
        // The previous run's output is removed first, so a stale file cannot pass the read-back
        // check.
        std::remove(bif.c_str());
        int result = MifCompileFile(mif.c_str(), nullptr);
        ASSERT_TRUE(result == 0 || result == 1 || result == 2) << result << "\n" << text;
        if (result == 0) {
            ++written;
            WalkedBif walked;
            EXPECT_EQ(walkBifFile(bif, walked), BifStatus::Ok) << text;
        }
    }
    // If every mutated text were refused, the read-back check would never have run and the test
    // would prove nothing.
    EXPECT_GT(written, 0);
}

TEST(MifMutation, MutatedBifsAreReadWithinTheirBounds) {
    ASSERT_EQ(MifAllocPageCache(), 0);
    BifScratchDir dir;
    writeFileText(dir.file("full.mif"), kFullMif);
    ASSERT_EQ(MifCompileFile(dir.file("full.mif").c_str(), nullptr), 0);
    std::vector<std::uint8_t> good = readFileBytes(dir.file("full.bif"));
    ASSERT_GT(good.size(), 48u);
    Mutator m(0xb1f0b1f0ull);
    std::string file = dir.file("bad.bif");
    for (int run = 0; run < 2000; ++run) {
        std::vector<std::uint8_t> bad = good;
        int edits = 1 + static_cast<int>(m.below(3));
        for (int i = 0; i < edits; ++i) {
            // Edits land on whole 4-byte words counted from the start of the file. The size check
            // above guarantees at least one word to choose from.
            std::size_t at = m.below(bad.size() / 4) * 4;
            // About half the values are arbitrary 32-bit numbers. The rest lie between 0 and 63
            // past the file's size, so they look like plausible offsets and get deeper into the
            // readers.
            std::uint32_t value = m.below(2) ? m.next() : static_cast<std::uint32_t>(m.below(bad.size() + 64));
            for (int b = 0; b < 4 && at + b < bad.size(); ++b)
                bad[at + b] = static_cast<std::uint8_t>(value >> (8 * b));
        }
        // About one run in eight also cuts the file to a shorter length, possibly to nothing.
        if (m.below(8) == 0) bad.resize(m.below(bad.size()));
        writeFileBytes(file, bad);
        WalkedBif walked;
        walkBifFile(file, walked);  // any status; the sanitizers watch the reads
    }
}

}  // namespace
