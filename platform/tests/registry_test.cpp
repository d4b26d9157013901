// The registry: keys and values round trip, names without case, missing keys and malformed paths,
// corrupt and hostile hives, concurrent writers, a writer killed mid-write, and the hive's place.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/registry.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// The hive sits in a "sub" folder that SetUp doesn't create, so the first successful write has to
// make it.
class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X characters in place, so this must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/velt-registry-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder_ = pattern;
        hive_ = (folder_ / "sub" / "registry.hive").string();
    }
    void TearDown() override { fs::remove_all(folder_); }

    // A missing hive gives an empty vector here, the same as an empty file.
    std::vector<std::uint8_t> hiveBytes() const {
        std::ifstream in(hive_, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // An ofstream doesn't create folders, so a Registry write must have made "sub" before this is
    // called.
    void writeHive(const std::vector<std::uint8_t>& bytes) const {
        std::ofstream out(hive_, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    fs::path folder_;
    std::string hive_;
};

TEST_F(RegistryTest, KeysAndValuesRoundTrip) {
    Registry reg(hive_);
    EXPECT_EQ(reg.openKey("SOFTWARE"), RegStatus::NotFound);  // no hive file yet: empty root
    EXPECT_EQ(reg.openKey(""), RegStatus::Ok);
    ASSERT_EQ(reg.createKey("SOFTWARE\\Vendor\\Product"), RegStatus::Ok);
    ASSERT_EQ(reg.createKey("SOFTWARE\\Vendor\\Other"), RegStatus::Ok);
    EXPECT_EQ(reg.openKey("SOFTWARE\\Vendor"), RegStatus::Ok);

    ASSERT_EQ(reg.setString("SOFTWARE\\Vendor\\Product", "Name", "ovagent.exe"), RegStatus::Ok);
    const std::uint32_t dword = 0x01020304;
    ASSERT_EQ(reg.setValue("SOFTWARE\\Vendor\\Product", "Count", RegType::Dword, &dword, 4), RegStatus::Ok);

    // A REG_SZ holds its text and the NUL.
    RegValue v;
    ASSERT_EQ(reg.queryValue("SOFTWARE\\Vendor\\Product", "Name", v), RegStatus::Ok);
    EXPECT_EQ(v.type, RegType::String);
    // The explicit length 12 keeps the NUL: 11 characters and the terminator. Without it the
    // string would stop at 11.
    const std::string expected("ovagent.exe\0", 12);
    EXPECT_EQ(std::string(v.data.begin(), v.data.end()), expected);
    std::string text;
    ASSERT_EQ(reg.queryString("SOFTWARE\\Vendor\\Product", "Name", text), RegStatus::Ok);
    EXPECT_EQ(text, "ovagent.exe");
    // Asking for text where the value is a Dword reports NotFound, not a type error.
    EXPECT_EQ(reg.queryString("SOFTWARE\\Vendor\\Product", "Count", text), RegStatus::NotFound);

    // Buffer form: size only, too small, enough.
    std::uint32_t size = 0;
    RegType type = RegType::None;
    // With a null buffer the call succeeds and just reports the size needed.
    EXPECT_EQ(reg.queryValue("SOFTWARE\\Vendor\\Product", "Name", &type, nullptr, &size), RegStatus::Ok);
    EXPECT_EQ(size, 12u);
    std::array<std::uint8_t, 80> buffer{};
    // 5 is below the 12 bytes needed, so the call returns MoreData and sets size to 12.
    size = 5;
    EXPECT_EQ(reg.queryValue("SOFTWARE\\Vendor\\Product", "Name", &type, buffer.data(), &size),
              RegStatus::MoreData);
    EXPECT_EQ(size, 12u);
    // size is both input and output and now holds 12, so it is set back to the buffer's 80 before
    // the next call.
    size = static_cast<std::uint32_t>(buffer.size());
    EXPECT_EQ(reg.queryValue("SOFTWARE\\Vendor\\Product", "Count", &type, buffer.data(), &size), RegStatus::Ok);
    EXPECT_EQ(type, RegType::Dword);
    EXPECT_EQ(size, 4u);
    // The number 0x01020304 is stored with its lowest byte first, so 04 leads and 01 ends.
    EXPECT_EQ(buffer[0], 0x04);
    EXPECT_EQ(buffer[3], 0x01);

    std::vector<std::string> subkeys;
    ASSERT_EQ(reg.enumSubkeys("SOFTWARE\\Vendor", subkeys), RegStatus::Ok);
    // Subkeys come back in the order they were created, not sorted.
    EXPECT_EQ(subkeys, (std::vector<std::string>{"Product", "Other"}));
    std::vector<RegValue> values;
    ASSERT_EQ(reg.enumValues("SOFTWARE\\Vendor\\Product", values), RegStatus::Ok);
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[0].name, "Name");
    EXPECT_EQ(values[1].name, "Count");

    // Replacing keeps one value; deleting removes it.
    ASSERT_EQ(reg.setString("SOFTWARE\\Vendor\\Product", "Name", "x"), RegStatus::Ok);
    ASSERT_EQ(reg.enumValues("SOFTWARE\\Vendor\\Product", values), RegStatus::Ok);
    // Still two values: the replaced Name and the untouched Count.
    EXPECT_EQ(values.size(), 2u);
    EXPECT_EQ(reg.deleteValue("SOFTWARE\\Vendor\\Product", "Name"), RegStatus::Ok);
    EXPECT_EQ(reg.deleteValue("SOFTWARE\\Vendor\\Product", "Name"), RegStatus::NotFound);

    // A key with subkeys stays; its leaves go first.
    EXPECT_EQ(reg.deleteKey("SOFTWARE", "Vendor"), RegStatus::AccessDenied);
    EXPECT_EQ(reg.deleteKey("SOFTWARE\\Vendor", "Product"), RegStatus::Ok);
    EXPECT_EQ(reg.deleteKey("SOFTWARE\\Vendor", "Product"), RegStatus::NotFound);
    EXPECT_EQ(reg.deleteKey("SOFTWARE\\Vendor", "Other"), RegStatus::Ok);
    EXPECT_EQ(reg.deleteKey("SOFTWARE", "Vendor"), RegStatus::Ok);
    EXPECT_EQ(reg.openKey("SOFTWARE\\Vendor"), RegStatus::NotFound);

    // Everything is in the file: a second object reads the same tree.
    Registry again(hive_);
    EXPECT_EQ(again.openKey("SOFTWARE"), RegStatus::Ok);
    // The write goes to the ".new" file and is renamed over the hive, so a finished write leaves
    // no such file behind.
    EXPECT_FALSE(fs::exists(hive_ + ".new"));
}

TEST_F(RegistryTest, NamesAreCaseInsensitiveAndKeepTheirFirstCase) {
    Registry reg(hive_);
    ASSERT_EQ(reg.createKey("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunServices"), RegStatus::Ok);
    // Creating a key that exists in another case succeeds and adds nothing, as the single subkey
    // listed below shows.
    ASSERT_EQ(reg.createKey("software\\MICROSOFT\\windows\\currentversion\\runservices"), RegStatus::Ok);
    std::vector<std::string> subkeys;
    ASSERT_EQ(reg.enumSubkeys("Software\\Microsoft\\Windows\\CurrentVersion", subkeys), RegStatus::Ok);
    EXPECT_EQ(subkeys, std::vector<std::string>{"RunServices"});

    ASSERT_EQ(reg.setString("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunServices", "ORVA DMI 2.0", "a"),
              RegStatus::Ok);
    ASSERT_EQ(reg.setString("software\\microsoft\\windows\\currentversion\\runservices", "orva dmi 2.0", "b"),
              RegStatus::Ok);
    std::vector<RegValue> values;
    ASSERT_EQ(reg.enumValues("SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION\\RUNSERVICES", values), RegStatus::Ok);
    ASSERT_EQ(values.size(), 1u);
    // The second setString changed the data to "b" but kept the name from the first.
    EXPECT_EQ(values[0].name, "ORVA DMI 2.0");
    std::string text;
    EXPECT_EQ(reg.queryString("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunServices", "Orva Dmi 2.0", text),
              RegStatus::Ok);
    EXPECT_EQ(text, "b");
    EXPECT_EQ(reg.deleteKey("SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION", "RUNSERVICES"), RegStatus::Ok);
}

TEST_F(RegistryTest, MissingKeysAndMalformedPathsChangeNothing) {
    Registry reg(hive_);
    EXPECT_EQ(reg.setString("SOFTWARE\\Missing", "v", "x"), RegStatus::NotFound);
    EXPECT_FALSE(fs::exists(hive_));  // nothing written for a key that is not there
    ASSERT_EQ(reg.createKey("A"), RegStatus::Ok);
    // Taken after one good write, so the comparison at the end shows that the refused calls left
    // the file as it was.
    const auto before = hiveBytes();

    const std::string longName(kMaxKeyNameLength + 1, 'k');
    // An empty part in the middle, at the start or at the end of a path is malformed, and so is a
    // name one character over the limit. setString gives InvalidParameter for them and not
    // NotFound, so a bad path is told apart from a missing key.
    for (const std::string& bad : {std::string("A\\\\B"), std::string("\\A"), std::string("A\\"), longName}) {
        EXPECT_EQ(reg.createKey(bad), RegStatus::InvalidParameter) << bad;
        EXPECT_EQ(reg.setString(bad, "v", "x"), RegStatus::InvalidParameter) << bad;
    }
    // The second argument is a single key name, not a path, so a separator in it is refused.
    EXPECT_EQ(reg.deleteKey("A", "B\\C"), RegStatus::InvalidParameter);
    // Two empty names mean the root, which can't be deleted.
    EXPECT_EQ(reg.deleteKey("", ""), RegStatus::AccessDenied);
    EXPECT_EQ(reg.deleteValue("A", "none"), RegStatus::NotFound);
    EXPECT_EQ(hiveBytes(), before);
}

// Hand-made hive bytes for hostile files.
struct HiveBuilder {
    std::vector<std::uint8_t> body;
    // Writes the lowest byte first whatever the host's byte order: 1 becomes 01 00 00 00.
    void u32(std::uint32_t v) {
        for (int i = 0; i < 4; ++i) body.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    // Text is its length and then its bytes, with no NUL: "k" becomes 01 00 00 00 6B.
    void text(const std::string& s) {
        u32(static_cast<std::uint32_t>(s.size()));
        body.insert(body.end(), s.begin(), s.end());
    }
    // The common reflected CRC-32, worked out bit by bit. It is written out here apart from the
    // hive code, so a mistake in that code's checksum can't cancel itself out in the test.
    static std::uint32_t crc(const std::vector<std::uint8_t>& bytes) {
        std::uint32_t c = 0xFFFFFFFFu;
        for (std::uint8_t b : bytes) {
            c ^= b;
            for (int k = 0; k < 8; ++k) c = (c & 1u) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        }
        return ~c;
    }
    // Puts a 16 byte header before the body: the four letters, the number 1, the body's size and
    // its checksum. The checksum covers the body alone, so it must be computed once the body is
    // complete.
    std::vector<std::uint8_t> file() const {
        HiveBuilder h;
        h.body = {'V', 'R', 'E', 'G'};
        h.u32(1);
        h.u32(static_cast<std::uint32_t>(body.size()));
        h.u32(crc(body));
        h.body.insert(h.body.end(), body.begin(), body.end());
        return h.body;
    }
};

TEST_F(RegistryTest, CorruptOrHostileHiveIsRefusedAndLeftAlone) {
    Registry reg(hive_);
    ASSERT_EQ(reg.createKey("SOFTWARE\\Key"), RegStatus::Ok);
    ASSERT_EQ(reg.setString("SOFTWARE\\Key", "Value", "some text"), RegStatus::Ok);
    const std::vector<std::uint8_t> good = hiveBytes();

    // Every truncation and every single flipped byte is refused.
    for (std::size_t n = 0; n < good.size(); ++n) {
        writeHive(std::vector<std::uint8_t>(good.begin(), good.begin() + static_cast<long>(n)));
        EXPECT_EQ(reg.openKey("SOFTWARE"), RegStatus::BadDatabase) << "length " << n;
        std::vector<std::uint8_t> flipped = good;
        // Flipping one bit is sure to change the byte, whether it lies in the header or the body.
        flipped[n] ^= 0x40;
        writeHive(flipped);
        EXPECT_EQ(reg.openKey("SOFTWARE"), RegStatus::BadDatabase) << "byte " << n;
    }
    // Extra bytes after a complete hive are refused too, so the size must match exactly.
    std::vector<std::uint8_t> longer = good;
    longer.push_back(0);
    writeHive(longer);
    EXPECT_EQ(reg.openKey("SOFTWARE"), RegStatus::BadDatabase);

    // Well-checksummed but hostile payloads.
    std::vector<std::vector<std::uint8_t>> hostile;
    {
        HiveBuilder h;  // the root claims four billion values
        // A key is laid out as its name, its value count and values, then its subkey count and
        // subkeys. The root's name is empty.
        h.text("");
        // The file ends right after this count, so a decoder that set aside memory for it up front
        // would ask for far too much.
        h.u32(0xFFFFFFFFu);
        hostile.push_back(h.file());
    }
    {
        HiveBuilder h;  // a value name longer than the file
        h.text("");
        h.u32(1);
        h.u32(0x7FFFFFFFu);
        hostile.push_back(h.file());
    }
    {
        HiveBuilder h;  // keys nested deeper than the limit
        h.text("");
        h.u32(0);
        // Runs kMaxKeyDepth + 2 times, enough to pass the limit: a limit of 3 would give 5 nested
        // keys.
        for (std::size_t depth = 0; depth <= kMaxKeyDepth + 1; ++depth) {
            h.u32(1);  // one subkey
            h.text("k");
            h.u32(0);
        }
        // Gives the innermost key no subkeys. The outer keys have one subkey each, so nothing more
        // is owed and depth is the sole fault in the file.
        h.u32(0);
        hostile.push_back(h.file());
    }
    {
        HiveBuilder h;  // two subkeys whose names differ only in case
        h.text("");
        h.u32(0);
        h.u32(2);
        // Lookups ignore case, so with both names in the tree one of the two keys could not be
        // reached.
        for (const char* name : {"Dup", "DUP"}) {
            h.text(name);
            h.u32(0);
            h.u32(0);
        }
        hostile.push_back(h.file());
    }
    {
        HiveBuilder h;  // a named root
        h.text("root");
        h.u32(0);
        h.u32(0);
        hostile.push_back(h.file());
    }
    for (std::size_t i = 0; i < hostile.size(); ++i) {
        writeHive(hostile[i]);
        // The empty path opens the root, which succeeds on a sound hive, so a failure here comes
        // from reading the file and not from a missing key.
        EXPECT_EQ(reg.openKey(""), RegStatus::BadDatabase) << "hostile case " << i;
        // A change on a refused hive writes nothing over it.
        EXPECT_EQ(reg.createKey("NEW"), RegStatus::BadDatabase);
        EXPECT_EQ(hiveBytes(), hostile[i]);
    }
}

TEST_F(RegistryTest, ConcurrentWritersLoseNoUpdate) {
    Registry reg(hive_);
    ASSERT_EQ(reg.createKey("K"), RegStatus::Ok);
    constexpr int kPerThread = 15;
    auto writer = [this](char tag) {
        // Each thread has its own object, so the updates have to be kept apart by the lock on the
        // file and not by anything inside one Registry.
        Registry own(hive_);
        for (int i = 0; i < kPerThread; ++i)
            EXPECT_EQ(own.setString("K", std::string(1, tag) + std::to_string(i), "v"), RegStatus::Ok);
    };
    std::thread a(writer, 'a');
    std::thread b(writer, 'b');
    a.join();
    b.join();
    std::vector<RegValue> values;
    ASSERT_EQ(reg.enumValues("K", values), RegStatus::Ok);
    // The names a0 to a14 and b0 to b14 make 30 values. If two read-modify-write rounds
    // overlapped, the later save would drop the other's value and the count would fall short.
    EXPECT_EQ(values.size(), 2u * kPerThread);
}

TEST_F(RegistryTest, WriterKilledMidWriteLeavesAReadableHive) {
    Registry reg(hive_);
    ASSERT_EQ(reg.createKey("K"), RegStatus::Ok);
    // A large value makes each write take longer, which raises the chance that the kill lands
    // inside one.
    const std::string big(256 * 1024, 'x');
    const std::string other(256 * 1024, 'y');
    ASSERT_EQ(reg.setString("K", "V", big), RegStatus::Ok);

    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child loops until it is killed or its pipe fails, and must not return into the test
    // runner it was forked from. _exit also skips the exit handlers and buffers copied from the
    // parent.
    if (child == 0) {
        ::close(fds[0]);
        Registry own(hive_);
        for (unsigned i = 0;; ++i) {
            // The hive already holds big, so the first round writes other and from then on each
            // write changes the data.
            own.setString("K", "V", (i % 2) ? big : other);
            const char tick = 't';
            if (::write(fds[1], &tick, 1) != 1) ::_exit(0);
        }
    }
    ::close(fds[1]);
    char ticks[3];
    std::size_t got = 0;
    // A read may return fewer bytes than asked for, hence the loop. The parent has closed its own
    // write end, so if the child dies early the read returns 0 instead of blocking.
    while (got < sizeof ticks) {
        const ssize_t n = ::read(fds[0], ticks + got, sizeof ticks - got);
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::kill(child, SIGKILL);  // most likely in the middle of the next write
    // Waiting makes sure the child is gone, and its lock with it, before the hive is read and
    // written again.
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(fds[0]);

    std::string text;
    ASSERT_EQ(reg.queryString("K", "V", text), RegStatus::Ok);
    // Either whole value is right, depending on when the kill came; a mixture or a cut text is
    // not.
    EXPECT_TRUE(text == big || text == other);
    ASSERT_EQ(reg.setString("K", "After", "ok"), RegStatus::Ok);  // a leftover new file is no obstacle
    ASSERT_EQ(reg.queryString("K", "After", text), RegStatus::Ok);
    EXPECT_EQ(text, "ok");
}

TEST(RegistryLocation, VariableOrDataFolder) {
    // The values are copied because a later setenv or unsetenv may invalidate the pointer from
    // getenv. The pointers themselves then serve only to tell set from unset.
    const char* saved = std::getenv("VELT_REGISTRY");
    const std::string savedValue = saved ? saved : "";
    const char* savedData = std::getenv("XDG_DATA_HOME");
    const std::string savedDataValue = savedData ? savedData : "";

    ::setenv("VELT_REGISTRY", "/some/where/hive.bin", 1);
    EXPECT_EQ(defaultHivePath(), "/some/where/hive.bin");
    ::unsetenv("VELT_REGISTRY");
    ::setenv("XDG_DATA_HOME", "/data", 1);
    // With VELT_REGISTRY unset, the path is built below the data folder.
    EXPECT_EQ(defaultHivePath(), "/data/velt2/registry.hive");

    // No else is needed here, since the variable was already unset above.
    if (saved) ::setenv("VELT_REGISTRY", savedValue.c_str(), 1);
    if (savedData)
        ::setenv("XDG_DATA_HOME", savedDataValue.c_str(), 1);
    else
        ::unsetenv("XDG_DATA_HOME");
}

}  // namespace
}  // namespace platform
