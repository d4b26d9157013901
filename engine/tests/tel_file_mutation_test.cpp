// A bounded run of mutated TEL files through the reader: each is refused with a reading status
// or gives a TEL that saves, loads again and saves to the same bytes; nothing is left behind
// either way. The sanitizer builds run it too. (The open-ended search is engine/fuzz/tel_fuzz.)
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "engine/dte_handle.h"
#include "engine/dte_tel.h"
#include "engine/dte_tel_file.h"
#include "tel_file_fixture_engine.h"

namespace {

using namespace enginetest;

// Bounds the run and also closes it: the last two checks need at least one round that loads and at
// least one that is refused.
constexpr int kMutations = 3000;

// Makes one of six random edits in place: flip a bit, replace a byte, overwrite a word, shorten,
// duplicate a piece or delete a piece. An earlier edit may have emptied the bytes, so each case
// has to cope with size 0.
void mutate(Bytes& bytes, std::mt19937& random)
{
    // Gives an index below n, or 0 for n of 0, where the remainder would divide by zero.
    auto pick = [&](std::size_t n) { return n == 0 ? 0 : static_cast<std::size_t>(random() % n); };
    constexpr std::uint32_t kWords[] = {0, 1, 2, 20, 112, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0xFFFF};
    switch (random() % 6) {
    case 0:
        if (!bytes.empty()) {
            bytes[pick(bytes.size())] ^= static_cast<std::uint8_t>(1u << (random() % 8));
        }
        break;
    case 1:
        if (!bytes.empty()) {
            bytes[pick(bytes.size())] = static_cast<std::uint8_t>(random());
        }
        break;
    case 2:
        if (bytes.size() >= 4) {
            // Picks a word aligned to 4 that lies wholly inside. With 569 bytes there are 142
            // words, so the last start is 564 and the last byte touched is 567.
            const std::size_t at = pick(bytes.size() / 4) * 4;
            const std::uint32_t v = kWords[pick(std::size(kWords))];
            for (int i = 0; i < 4; ++i) {
                bytes[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
            }
        }
        break;
    case 3: bytes.resize(pick(bytes.size() + 1)); break;
    case 4: {
        const std::size_t from = pick(bytes.size());
        const std::size_t length = pick(std::min<std::size_t>(bytes.size() - from, 200) + 1);
        // The piece is copied out first because a vector may not insert a range of its own
        // elements.
        const Bytes piece(bytes.begin() + from, bytes.begin() + from + length);
        bytes.insert(bytes.begin() + pick(bytes.size() + 1), piece.begin(), piece.end());
        break;
    }
    default: {
        const std::size_t from = pick(bytes.size());
        bytes.erase(bytes.begin() + from, bytes.begin() + from + pick(std::min<std::size_t>(bytes.size() - from, 200) + 1));
        break;
    }
    }
}

TEST(TelFileMutations, AreRefusedOrRoundTrip)
{
    TempFolder folder;
    const std::string in = folder.file("mutated.tel");
    const std::string first = folder.file("first.tel");
    const std::string second = folder.file("second.tel");
    const Bytes golden = goldenBytes();
    std::mt19937 random(20240601);
    // Taken before the first load, so a handle left over from any round shows as a larger table.
    const std::uint32_t handles = DteHandleTableSize();
    int loaded = 0;
    for (int round = 0; round < kMutations; ++round) {
        Bytes bytes = golden;
        for (int n = 1 + static_cast<int>(random() % 3); n > 0; --n) {
            mutate(bytes, random);
        }
        writeBytes(in, bytes);
        DteStatus status = 0;
        std::uint16_t unbound = 0;
        const DteHandle tel = DteLoadTelFile(in.c_str(), &status, &unbound);
        if (tel == 0) {
            // Success without a handle means the file was not taken for a TEL at all, as when an
            // edit hits the first tag.
            ASSERT_TRUE(status == kDteSuccess || status == dte_status::kTelReadFailed) << round << " " << std::hex << status;
            ASSERT_EQ(DteHandleTableSize(), handles) << "round " << round;
            continue;
        }
        ++loaded;
        ASSERT_EQ(DteSaveTelFile(tel, first.c_str()), kDteSuccess) << round;
        DteDestroyTel(tel);
        const DteHandle again = DteLoadTelFile(first.c_str(), &status, &unbound);
        ASSERT_NE(again, 0u) << "what was saved loads, round " << round;
        ASSERT_EQ(DteSaveTelFile(again, second.c_str()), kDteSuccess);
        DteDestroyTel(again);
        // The two saves are compared with each other and not with the mutated input, which may
        // differ legitimately: the connection word at offset 12, for instance, is ignored on load.
        ASSERT_EQ(readBytes(first), readBytes(second)) << "round " << round;
        ASSERT_EQ(DteHandleTableSize(), handles);
    }
    EXPECT_GT(loaded, 0) << "some mutations keep a file loadable";
    EXPECT_LT(loaded, kMutations) << "and most do not";
}

}  // namespace
