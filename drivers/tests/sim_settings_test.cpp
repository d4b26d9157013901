// Tests of the simulated machine's settings: items of text apply, bad items are named.
#include "drivers/sim_settings.h"

#include <gtest/gtest.h>

namespace drivers {
namespace {

TEST(SimSettings, ItemsOfTextApply)
{
    SimSettings s;
    std::string error;
    // Items may be separated by semicolons or newlines, with optional spaces around them, and
    // numbers may be decimal or hexadecimal.
    ASSERT_TRUE(applySimSettings("revision=0x41; mac=02:00:00:AA:BB:CC\n"
                                 "# a comment; tx-hang\n"
                                 "csr-stuck=3:0x2 ; csr-stuck=5:0x80000000\n"
                                 "loopback-drop\nlink=10half;link-delay=250;dma-alloc-limit=3\n"
                                 "pacing=off;segment-drop=5;segment-corrupt=0x3;segment-delay=20",
                                 s, error))
        << error;
    EXPECT_EQ(s.revision, 0x41);
    EXPECT_EQ(s.mac, (MacAddress{0x02, 0x00, 0x00, 0xAA, 0xBB, 0xCC}));
    // The comment runs to the end of its line, not to the next semicolon, so the tx-hang after it
    // must not apply.
    EXPECT_FALSE(s.txHang);
    // A repeated csr-stuck adds an entry instead of replacing the first; the size is asserted
    // because the next lines index entry 1.
    ASSERT_EQ(s.csrStuck.size(), 2u);
    EXPECT_EQ(s.csrStuck[1].csr, 5u);
    EXPECT_EQ(s.csrStuck[1].mask, 0x80000000u);
    // Given without a number, loopback-drop means 1.
    EXPECT_EQ(s.loopbackDropFrom, 1u);
    EXPECT_EQ(s.link, LinkPartner::Half10);
    EXPECT_EQ(s.linkDelayMs, 250u);
    EXPECT_EQ(s.dmaAllocLimit, 3);
    EXPECT_FALSE(s.pacing);
    EXPECT_EQ(s.segmentDropEvery, 5u);
    EXPECT_EQ(s.segmentCorruptEvery, 3u);
    EXPECT_EQ(s.segmentDelayMs, 20u);
}

TEST(SimSettings, BadItemsAreNamed)
{
    // Both flag mistakes are covered: tx-hang takes no value, while segment-drop, unlike
    // loopback-drop, needs one.
    for (const char* text : {"revision=0x100", "mac=00:11", "csr-stuck=21:1", "eeprom-bits=7",
                             "frobnicate", "tx-hang=1", "adapters=13", "link=fast",
                             "pacing=maybe", "segment-drop", "segment-delay=60001"}) {
        SimSettings s;
        std::string error;
        EXPECT_FALSE(applySimSettings(text, s, error)) << text;
        // The message must quote the whole item as written, value included.
        EXPECT_NE(error.find(text), std::string::npos) << error;
    }
}

}  // namespace
}  // namespace drivers
