// The simulated segment: stations with their own sockets in one folder, the datagram format,
// injected faults, and chips that send onto it at link speed.
#include "drivers/segment_wire.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "adapter_chip.h"
#include "crc32.h"
#include "dma_arena.h"

namespace drivers {
namespace {

using namespace std::chrono_literals;

// Collects a copy of each frame delivered to it. The mutex is there because a frame can arrive on
// another thread while the test is waiting or counting.
class Recorder final : public FrameSink {
public:
    void deliverFrame(std::span<const std::uint8_t> frame) override
    {
        std::lock_guard lock(mutex_);
        // The span is only borrowed for the call, so the bytes are copied; the tests compare them
        // long after the delivery returned.
        frames_.emplace_back(frame.begin(), frame.end());
        cv_.notify_all();
    }
    // Waits (a generous while) until n frames arrived; the frames so far.
    std::vector<std::vector<std::uint8_t>> waitFor(std::size_t n)
    {
        // A timeout is not reported: after 10 seconds the frames so far are returned, perhaps
        // fewer than n, so callers check the size or use at(), which throws when the frame is not
        // there. More than n may come back too.
        std::unique_lock lock(mutex_);
        cv_.wait_for(lock, 10s, [&] { return frames_.size() >= n; });
        return frames_;
    }
    // Does not wait. It suits deliveries that are complete before send returns, or frames that
    // must not have come at all.
    std::size_t count()
    {
        std::lock_guard lock(mutex_);
        return frames_.size();
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<std::vector<std::uint8_t>> frames_;
};

class SegmentFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not
        // a pointer to a literal. A fresh folder per test keeps stations of parallel runs from
        // hearing each other.
        char pattern[] = "/tmp/vseg-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder_ = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    // Opens one more wire object on the test's folder. When that fails, the error text goes into
    // the test result and null is returned, so a caller that goes on to use the wire asserts on it
    // first.
    std::shared_ptr<SegmentWire> join(const SegmentFaults& faults = {})
    {
        std::string error;
        auto wire = SegmentWire::open(folder_, faults, error);
        EXPECT_TRUE(wire) << error;
        return wire;
    }

    // Byte i is i + tag, modulo 256: frameOf(64, 3) runs from 3 to 66. Frames with different tags
    // therefore differ at every position, and a mixed-up frame cannot pass for the right one.
    static std::vector<std::uint8_t> frameOf(std::size_t length, std::uint8_t tag)
    {
        std::vector<std::uint8_t> frame(length);
        for (std::size_t i = 0; i < length; ++i) frame[i] = static_cast<std::uint8_t>(i + tag);
        return frame;
    }

    std::string folder_;
};

TEST_F(SegmentFolder, FrameReachesEveryOtherStationNeverItsSender)
{
    auto a = join();
    auto b = join();
    auto c = join();
    ASSERT_TRUE(a && b && c);
    Recorder ra, ra2, rb, rc;
    a->attach(ra);
    a->attach(ra2);  // a second station on the same wire object hears it without the socket
    b->attach(rb);
    c->attach(rc);

    const auto frame = frameOf(64, 3);
    a->send(ra, frame);
    EXPECT_EQ(rb.waitFor(1).at(0), frame);
    EXPECT_EQ(rc.waitFor(1).at(0), frame);
    EXPECT_EQ(ra2.waitFor(1).at(0), frame);
    // The second frame has another length and tag and travels the other way. Once rc has two
    // frames, ra must hold just b's; an echo of a's own frame would have made it two.
    b->send(rb, frameOf(70, 9));
    EXPECT_EQ(ra.waitFor(1).size(), 1u);
    EXPECT_EQ(rc.waitFor(2).size(), 2u);
    EXPECT_EQ(ra.count(), 1u);  // its own frame never came back to it
    EXPECT_EQ(rb.count(), 1u);

    // A station that leaves takes its socket with it; the others go on.
    const std::string cPath = c->socketPath();
    // The station is detached first, then the only reference held here is dropped; the socket file
    // must be gone as soon as reset returns.
    c->detach(rc);
    c.reset();
    EXPECT_FALSE(std::filesystem::exists(cPath));
    a->send(ra, frame);
    EXPECT_EQ(rb.waitFor(2).size(), 2u);
    // The recorders are declared after the wires and so are destroyed before them. Detaching here
    // keeps a wire from delivering to a recorder that no longer exists.
    a->detach(ra);
    a->detach(ra2);
    b->detach(rb);
}

// Stations on one wire object hear each other at once, as they come and go.
TEST_F(SegmentFolder, LocalStationsFollowAttachAndDetach)
{
    // A single wire object is used, and the counts are read right after send without waiting, so
    // local delivery has to be finished when send returns.
    auto a = join();
    ASSERT_TRUE(a);
    Recorder sender, listener;
    const auto frame = frameOf(64, 5);
    a->attach(listener);
    // The sender is not attached yet. Its identity only serves to leave it out of the delivery, so
    // an unattached station can send as well.
    a->send(sender, frame);  // the only station is another one than the sender
    EXPECT_EQ(listener.count(), 1u);
    a->attach(sender);
    a->send(sender, frame);
    EXPECT_EQ(listener.count(), 2u);
    EXPECT_EQ(sender.count(), 0u);
    a->detach(listener);
    a->send(sender, frame);  // the only station is the sender itself
    // Now the roles are swapped: the detached listener sends, and the attached sender is the one
    // that hears it.
    a->send(listener, frame);
    EXPECT_EQ(listener.count(), 2u);
    EXPECT_EQ(sender.count(), 1u);
    a->detach(sender);
    a->send(sender, frame);
    EXPECT_EQ(sender.count(), 1u);
}

TEST_F(SegmentFolder, DatagramsAreCheckedBeforeTheyAreTaken)
{
    const auto frame = frameOf(60, 0);
    auto datagram = encodeSegmentDatagram(0x0102030405060708ull, frame);
    ASSERT_EQ(datagram.size(), kSegmentHeaderSize + frame.size());
    EXPECT_EQ(datagram[0], 0x56);  // "VSEG", low byte first
    // Byte 8 is the low byte of the sender number 0x0102030405060708, which shows that the number
    // starts at offset 8 and is stored low byte first.
    EXPECT_EQ(datagram[8], 0x08);
    std::uint64_t sent = 0;
    std::span<const std::uint8_t> got;
    ASSERT_TRUE(decodeSegmentDatagram(datagram, sent, got));
    EXPECT_EQ(sent, 0x0102030405060708ull);
    // The form of std::equal with both end iterators also compares the lengths, so a shortened
    // frame fails here too.
    EXPECT_TRUE(std::equal(got.begin(), got.end(), frame.begin(), frame.end()));

    auto badMagic = datagram;
    badMagic[0] ^= 1;
    auto badVersion = datagram;
    badVersion[4] = 2;
    // A complete header with no frame bytes behind it must be refused as well as a damaged one.
    const std::vector<std::uint8_t> headerOnly(datagram.begin(), datagram.begin() + kSegmentHeaderSize);
    // Encoding does not enforce the length limit, so it can build a datagram one byte over it; the
    // decoder has to refuse it.
    const std::vector<std::uint8_t> tooLong = encodeSegmentDatagram(0, frameOf(kMaxSegmentFrame + 1, 0));
    for (const auto& bad : {badMagic, badVersion, headerOnly, tooLong,
                            std::vector<std::uint8_t>(datagram.begin(), datagram.begin() + 5)}) {
        EXPECT_FALSE(decodeSegmentDatagram(bad, sent, got));
    }

    // A stranger's datagram in the folder is passed over.
    auto a = join();
    Recorder ra;
    a->attach(ra);
    auto b = join();
    Recorder rb;
    b->attach(rb);
    b->send(rb, frame);
    // The counter is read as soon as the recorder has the frame, so the wire has to count a frame
    // before it delivers it.
    ra.waitFor(1);
    EXPECT_EQ(a->framesReceived(), 1u);
    a->detach(ra);
    b->detach(rb);
}

TEST_F(SegmentFolder, InjectedFaultsHitTheFramesAStationReceives)
{
    // Only the receiving wire is given faults. The sender's wire puts all 12 frames on the segment
    // unharmed, and the fault counters are read from the receiver.
    auto sender = join();
    SegmentFaults faults;
    faults.dropEvery = 4;
    faults.corruptEvery = 3;
    auto receiver = join(faults);
    Recorder rs, rr;
    sender->attach(rs);
    receiver->attach(rr);
    const auto frame = frameOf(200, 1);
    for (int i = 0; i < 12; ++i) sender->send(rs, frame);
    // Frames 4, 8 and 12 are lost; 3, 6 and 9 arrive damaged (12 is lost first).
    const auto limit = std::chrono::steady_clock::now() + 10s;
    // Waits until each of the 12 frames was either dropped or delivered. Waiting for nine
    // deliveries alone would not do: frame 12 is dropped after frame 11 has arrived, so the drop
    // count could still be 2.
    while (receiver->framesDropped() + rr.count() < 12 && std::chrono::steady_clock::now() < limit) {
        std::this_thread::sleep_for(1ms);
    }
    const auto got = rr.waitFor(9);
    ASSERT_EQ(got.size(), 9u);
    int damaged = 0;
    for (const auto& f : got) {
        // Damage changes the content but not the length, so a damaged frame is told by comparison
        // alone.
        ASSERT_EQ(f.size(), frame.size());
        if (f != frame) ++damaged;
    }
    EXPECT_EQ(damaged, 3);
    EXPECT_EQ(receiver->framesDropped(), 3u);
    EXPECT_EQ(receiver->framesCorrupted(), 3u);
    sender->detach(rs);
    receiver->detach(rr);
}

TEST_F(SegmentFolder, DelayedFramesKeepTheirOrder)
{
    auto sender = join();
    SegmentFaults faults;
    faults.delayMs = 30;
    auto receiver = join(faults);
    Recorder rs, rr;
    sender->attach(rs);
    receiver->attach(rr);
    // The clock starts before the first send, so even the first frame can't properly arrive less
    // than 30 ms after this point. The five frames go out back to back and are all waiting
    // together, which is where their order could be lost.
    const auto start = std::chrono::steady_clock::now();
    for (std::uint8_t i = 0; i < 5; ++i) sender->send(rs, frameOf(64, i));
    const auto got = rr.waitFor(5);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 30ms);  // never early
    ASSERT_EQ(got.size(), 5u);
    for (std::uint8_t i = 0; i < 5; ++i) EXPECT_EQ(got[i], frameOf(64, i));
    sender->detach(rs);
    receiver->detach(rr);
}

TEST_F(SegmentFolder, FolderThatCannotBeHadIsReported)
{
    std::string error;
    // The parent folder is missing too, so creating just the last folder of the path cannot
    // succeed.
    EXPECT_EQ(SegmentWire::open(folder_ + "/missing/deeper", {}, error), nullptr);
    EXPECT_NE(error.find("segment folder"), std::string::npos) << error;
    // A name of 120 characters is legal for a folder but leaves no room for a socket path inside
    // it: a Unix socket address holds 108 bytes on Linux.
    EXPECT_EQ(SegmentWire::open(folder_ + "/" + std::string(120, 'x'), {}, error), nullptr);
}

// A chip's transmit ring in its own DMA memory, sending over the segment to a recorder.
class PacedChip : public SegmentFolder {
protected:
    // The chip works in the arena's memory, so it is declared after the arena and destroyed before
    // it. The arena sits behind a pointer, so its address stays the same when a Station is
    // returned or moved.
    struct Station {
        std::unique_ptr<DmaArena> arena;
        std::unique_ptr<AdapterChip> chip;
        std::uint32_t ring = 0;
        std::uint32_t ringPhysical = 0;
        std::uint32_t buffer = 0;
        std::uint32_t bufferPhysical = 0;
    };

    Station make(const std::string& settingsText, Wire& wire)
    {
        SimSettings settings;
        std::string error;
        EXPECT_TRUE(applySimSettings(settingsText, settings, error)) << error;
        Station s;
        s.arena = std::make_unique<DmaArena>(8, -1, false);
        EXPECT_TRUE(s.arena->allocate(1, s.ring, s.ringPhysical));
        EXPECT_TRUE(s.arena->allocate(1, s.buffer, s.bufferPhysical));
        ChipConfig config;
        config.ioBase = 0xE800;
        config.revision = 0x30;
        config.mac = settings.mac;
        s.chip = std::make_unique<AdapterChip>(config, settings, s.arena->physical(), &wire);
        // Four chained transmit descriptors 16 bytes apart, each with the same 1514-byte buffer.
        std::vector<std::uint8_t> bytes(1514, 0xAB);
        s.arena->physical().write(s.bufferPhysical, bytes);
        for (std::uint32_t i = 0; i < 4; ++i) {
            // Word 0, which holds the ownership bit, is not written here; give does that later,
            // when the other words are in place. The modulo closes the ring: descriptor 3 points
            // back to descriptor 0.
            const std::uint32_t d = s.ringPhysical + 16 * i;
            s.arena->physical().store32(d + 4, 0xE1000000u + 1514);
            s.arena->physical().store32(d + 8, s.bufferPhysical);
            s.arena->physical().store32(d + 12, s.ringPhysical + 16 * ((i + 1) % 4));
        }
        // The ring address goes in before the transmitter is switched on, so the chip knows its
        // ring when it starts to look for work.
        s.chip->writeCsr(4, s.ringPhysical);
        s.chip->writeCsr(6, 0x00002000);  // transmitter on; autonegotiation as reset leaves it
        return s;
    }

    // Bit 31 of a descriptor's first word says whose it is: set while the chip has it, cleared
    // when the chip is done with the frame.
    static bool owned(Station& s, std::uint32_t i)
    {
        std::uint32_t des0 = 0;
        s.arena->physical().load32(s.ringPhysical + 16 * i, des0);
        return (des0 & 0x80000000u) != 0;
    }

    // One store replaces the whole word, so the old status is wiped in the same step that hands
    // the descriptor over.
    static void give(Station& s, std::uint32_t i) { s.arena->physical().store32(s.ringPhysical + 16 * i, 0x80000000u); }
};

TEST_F(PacedChip, FramesLeaveInOrderAndTheirDescriptorsComeBack)
{
    for (const char* link : {"link=10half", "link=100full", "pacing=off"}) {
        auto sendWire = join();
        auto hearWire = join();
        Recorder heard;
        hearWire->attach(heard);
        {
            // The station lives in an inner scope, so its chip is gone before the wire it sends
            // on.
            Station s = make(link, *sendWire);
            for (int round = 0; round < 3; ++round) {
                for (std::uint32_t i = 0; i < 4; ++i) give(s, i);
                // The poll demand comes after all four descriptors are handed over, to wake a
                // transmitter that found nothing to send. Four descriptors per round bring the
                // chip back to descriptor 0, so each round starts at the same place.
                s.chip->writeCsr(1, 1);
                const auto limit = std::chrono::steady_clock::now() + 10s;
                for (std::uint32_t i = 0; i < 4; ++i) {
                    while (owned(s, i) && std::chrono::steady_clock::now() < limit) std::this_thread::yield();
                    ASSERT_FALSE(owned(s, i)) << link << " descriptor " << i;
                }
            }
            EXPECT_EQ(s.chip->framesTransmitted(), 12u) << link;
            const auto frames = heard.waitFor(12);
            ASSERT_EQ(frames.size(), 12u) << link;
            for (const auto& f : frames) {
                ASSERT_EQ(f.size(), 1518u);  // with its CRC
                // The buffer holds 1514 bytes and the chip appends four: the CRC is computed over
                // the first 1514, and byte 1514 must be its low byte.
                const std::uint32_t crc = ethernetCrc(std::span(f).first(1514));
                EXPECT_EQ(f[1514], static_cast<std::uint8_t>(crc));
            }
        }
        hearWire->detach(heard);
    }
}

// Several threads hand a chip's paced frames to the wire at once (the pacer and the threads that
// wait for the machine): the frames still reach the wire in the order they were queued.
TEST_F(PacedChip, FramesReachTheWireInTheirOrderWhicheverThreadHandsThemOver)
{
    LoopbackWire wire;
    Recorder heard;
    wire.attach(heard);
    constexpr std::uint32_t kFrames = 3000;
    {
        Station s = make("link=100full", wire);
        std::atomic<bool> done{false};
        std::vector<std::thread> borrowers;
        for (int t = 0; t < 3; ++t) {
            borrowers.emplace_back([&] {
                while (!done) {
                    s.chip->lendPacing();
                    s.chip->sendDuePaced();
                    s.chip->returnPacing();
                }
            });
        }
        const auto limit = std::chrono::steady_clock::now() + 20s;
        for (std::uint32_t n = 0; n < kFrames; ++n) {
            const std::uint32_t i = n % 4;
            while (owned(s, i) && std::chrono::steady_clock::now() < limit) std::this_thread::yield();
            ASSERT_FALSE(owned(s, i)) << "frame " << n;
            s.arena->physical().store32(s.ringPhysical + 16 * i + 4, 0xE1000000u + 60 + n % 1000);
            give(s, i);
            s.chip->writeCsr(1, 1);
        }
        heard.waitFor(kFrames);
        done = true;
        for (auto& t : borrowers) t.join();
    }
    wire.detach(heard);
    const auto frames = heard.waitFor(kFrames);
    ASSERT_EQ(frames.size(), kFrames);
    for (std::uint32_t n = 0; n < kFrames; ++n) ASSERT_EQ(frames[n].size(), 64 + n % 1000) << "frame " << n;
}

// The segment's delivery thread and threads that borrow the receiving take datagrams from one
// socket: the station still gets them in the order they were sent.
TEST_F(SegmentFolder, DatagramsReachTheStationInTheirOrderWhicheverThreadTakesThem)
{
    auto sender = join();
    auto receiver = join();
    Recorder rs, rr;
    sender->attach(rs);
    receiver->attach(rr);
    // Two borrowers, as two adapters' workers of one machine would be.
    std::atomic<bool> done{false};
    std::vector<std::thread> borrowers;
    for (int t = 0; t < 2; ++t) {
        borrowers.emplace_back([&] {
            while (!done) {
                receiver->lendReceiving();
                for (int k = 0; k < 3; ++k) receiver->receiveOne();
                receiver->returnReceiving();
            }
        });
    }
    constexpr int kFrames = 5000;
    for (int n = 0; n < kFrames; ++n) {
        auto frame = frameOf(64, 0);
        frame[0] = static_cast<std::uint8_t>(n);
        frame[1] = static_cast<std::uint8_t>(n >> 8);
        sender->send(rs, frame);
    }
    const auto limit = std::chrono::steady_clock::now() + 20s;
    while (rr.count() + sender->framesDropped() < kFrames && std::chrono::steady_clock::now() < limit) {
        std::this_thread::sleep_for(1ms);
    }
    done = true;
    for (auto& t : borrowers) t.join();
    sender->detach(rs);
    receiver->detach(rr);
    const auto got = rr.waitFor(0);
    ASSERT_GT(got.size(), static_cast<std::size_t>(kFrames / 2));
    int previous = -1;
    for (const auto& f : got) {
        const int n = f[0] | f[1] << 8;
        ASSERT_GT(n, previous);
        previous = n;
    }
}

}  // namespace
}  // namespace drivers

namespace drivers {
namespace {

// The chip has no wire here. Frames are handed to deliverFrame directly on the test's thread, so
// each result can be checked right after the call.
TEST(ReceiveFifo, FramesWaitForADescriptorUntilTheFifoIsFull)
{
    SimSettings settings;
    settings.pacing = false;
    DmaArena arena(8, -1, false);
    std::uint32_t ring = 0, ringPhysical = 0, buffer = 0, bufferPhysical = 0;
    ASSERT_TRUE(arena.allocate(1, ring, ringPhysical));
    ASSERT_TRUE(arena.allocate(1, buffer, bufferPhysical));
    ChipConfig config;
    config.ioBase = 0xE800;
    AdapterChip chip(config, settings, arena.physical(), nullptr);
    // One chained receive descriptor pointing at itself, not yet given to the chip.
    arena.physical().store32(ringPhysical + 4, 0x01000600u);
    arena.physical().store32(ringPhysical + 8, bufferPhysical);
    arena.physical().store32(ringPhysical + 12, ringPhysical);
    chip.writeCsr(3, ringPhysical);
    chip.writeCsr(6, 0x00000042);  // receiver on, promiscuous

    // Builds a frame as it comes off the line: the body filled with the tag, then its CRC low byte
    // first. A body of 996 bytes gives 1000.
    auto frameOf = [](std::size_t body, std::uint8_t tag) {
        std::vector<std::uint8_t> f(body, tag);
        const std::uint32_t crc = ethernetCrc(f);
        for (int i = 0; i < 4; ++i) f.push_back(static_cast<std::uint8_t>(crc >> (8 * i)));
        return f;
    };
    chip.deliverFrame(frameOf(996, 1));  // 1000 bytes wait
    chip.deliverFrame(frameOf(996, 2));  // 2000 bytes wait
    chip.deliverFrame(frameOf(996, 3));  // no room: missed
    EXPECT_EQ(chip.readCsr(8), 1u);

    // Only one descriptor is handed over, so the poll can move just the first waiting frame; the
    // second stays in the FIFO.
    arena.physical().store32(ringPhysical, 0x80000000u);
    chip.writeCsr(2, 1);  // receive poll demand
    std::uint32_t des0 = 0;
    arena.physical().load32(ringPhysical, des0);
    EXPECT_EQ(des0 & 0x80000000u, 0u);
    // The upper half of the word is the frame length including the CRC: 996 + 4.
    EXPECT_EQ(des0 >> 16, 1000u);
    EXPECT_EQ(des0 & 0x8000u, 0u);
    std::array<std::uint8_t, 1> first{};
    arena.physical().read(bufferPhysical, first);
    EXPECT_EQ(first[0], 1);  // in the order they came

    // The second frame goes in as soon as the descriptor is back and the next frame arrives.
    arena.physical().store32(ringPhysical, 0x80000000u);
    chip.deliverFrame(frameOf(60, 4));
    arena.physical().read(bufferPhysical, first);
    EXPECT_EQ(first[0], 2);
    // Four frames were offered but two counted: the third was missed, and the fourth still waits
    // because the second took the only descriptor.
    EXPECT_EQ(chip.framesReceived(), 2u);
    EXPECT_EQ(chip.readCsr(8), 0u);  // the missed count clears when read
}

}  // namespace
}  // namespace drivers
