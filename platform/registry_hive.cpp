// The registry's hive: the writer and the bounded reader of its file, and the atomic write under
// the hive's lock.
#include "registry_hive.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <filesystem>
#include <set>

#include "platform/paths.h"

namespace platform::hive {
namespace {

constexpr std::array<std::uint8_t, 4> kMagic = {'V', 'R', 'E', 'G'};
constexpr std::uint32_t kVersion = 1;
// Magic, version, body length and body CRC, 4 bytes each.
constexpr std::size_t kHeaderBytes = 16;
// A record with empty name and data still has three 4-byte fields; decodeKey uses these minimum
// sizes to bound the counts it reads.
constexpr std::size_t kMinValueRecord = 12;  // name length, type, data length
constexpr std::size_t kMinKeyRecord = 12;    // name length, value count, subkey count

// Entry i is the effect of byte i on the CRC, worked out at compile time with the reflected CRC-32
// polynomial, low bit first.
constexpr std::array<std::uint32_t, 256> makeCrcTable() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        for (int bit = 0; bit < 8; ++bit) c = (c & 1u) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[i] = c;
    }
    return table;
}
constexpr auto kCrcTable = makeCrcTable();

std::uint32_t crc32(const std::uint8_t* data, std::size_t size) {
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) c = kCrcTable[(c ^ data[i]) & 0xFFu] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

class Writer {
public:
    // Low byte first whatever the machine's own order: 0x01020304 is stored as 04 03 02 01.
    void u32(std::uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    void raw(const void* data, std::size_t size) {
        const auto* p = static_cast<const std::uint8_t*>(data);
        bytes_.insert(bytes_.end(), p, p + size);
    }
    void text(const std::string& s) {
        u32(static_cast<std::uint32_t>(s.size()));
        raw(s.data(), s.size());
    }
    std::vector<std::uint8_t>& bytes() { return bytes_; }

private:
    std::vector<std::uint8_t> bytes_;
};

// Walks a buffer it does not own, which must outlive it. Each read checks what remains before it
// advances, so pos_ never passes size_ and remaining() cannot wrap.
class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::size_t remaining() const { return size_ - pos_; }
    bool u32(std::uint32_t& v) {
        if (remaining() < 4) return false;
        v = 0;
        for (int i = 0; i < 4; ++i) v |= std::uint32_t{data_[pos_ + i]} << (8 * i);
        pos_ += 4;
        return true;
    }
    bool bytes(std::size_t n, const std::uint8_t*& out) {
        if (remaining() < n) return false;
        out = data_ + pos_;
        pos_ += n;
        return true;
    }
    bool text(std::size_t maxLength, std::string& out) {
        std::uint32_t n = 0;
        const std::uint8_t* p = nullptr;
        if (!u32(n) || n > maxLength || !bytes(n, p)) return false;
        out.assign(reinterpret_cast<const char*>(p), n);
        return true;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

// decodeKey reads the same fields in the same order, so the two must change together. An empty
// root takes 12 bytes, which makes a file of 28.
void encodeKey(Writer& w, const Key& key) {
    w.text(key.name);
    w.u32(static_cast<std::uint32_t>(key.values.size()));
    for (const RegValue& v : key.values) {
        w.text(v.name);
        w.u32(static_cast<std::uint32_t>(v.type));
        w.u32(static_cast<std::uint32_t>(v.data.size()));
        w.raw(v.data.data(), v.data.size());
    }
    w.u32(static_cast<std::uint32_t>(key.subkeys.size()));
    for (const Key& sub : key.subkeys) encodeKey(w, sub);
}

// Names already used in one key, folded to upper case.
bool addUniqueName(std::set<std::string>& seen, const std::string& name) {
    return seen.insert(upperCopy(name)).second;
}

// On false the key may be partly filled, which is why decode parses into a local tree. The depth
// limit also bounds the recursion on a damaged file.
bool decodeKey(Reader& r, Key& key, std::size_t depth, bool isRoot) {
    if (depth > kMaxKeyDepth) return false;
    if (!r.text(kMaxKeyNameLength, key.name)) return false;
    // Only the root is nameless. Another nameless key, or one with '\' in its name, could not be
    // reached by any path.
    if (isRoot ? !key.name.empty() : key.name.empty()) return false;
    if (key.name.find('\\') != std::string::npos) return false;

    std::uint32_t valueCount = 0;
    // An impossible count is refused before the loop: 100 remaining bytes hold at most 100 / 12 =
    // 8 values.
    if (!r.u32(valueCount) || valueCount > r.remaining() / kMinValueRecord) return false;
    std::set<std::string> seen;
    for (std::uint32_t i = 0; i < valueCount; ++i) {
        RegValue v;
        std::uint32_t type = 0;
        std::uint32_t length = 0;
        const std::uint8_t* data = nullptr;
        if (!r.text(kMaxValueNameLength, v.name) || !r.u32(type) || !r.u32(length) ||
            !r.bytes(length, data))
            return false;
        // Of two names that differ only in case, lookups would find just the first.
        if (!addUniqueName(seen, v.name)) return false;
        v.type = static_cast<RegType>(type);
        v.data.assign(data, data + length);
        key.values.push_back(std::move(v));
    }

    std::uint32_t subkeyCount = 0;
    if (!r.u32(subkeyCount) || subkeyCount > r.remaining() / kMinKeyRecord) return false;
    seen.clear();
    for (std::uint32_t i = 0; i < subkeyCount; ++i) {
        Key sub;
        if (!decodeKey(r, sub, depth + 1, false)) return false;
        if (!addUniqueName(seen, sub.name)) return false;
        key.subkeys.push_back(std::move(sub));
    }
    return true;
}

bool writeAll(int fd, const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    // Closes now and reports whether the close succeeded.
    bool close() {
        // Cleared first so that the destructor does not close the same number again, which by then
        // may belong to another open file.
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

// The rename is a change to the folder, so the folder is synced too for it to survive a power
// loss. A failure is not reported, as the new hive is already in place.
void syncFolder(const std::string& path) {
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    const FileDescriptor dir(
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0) ::fsync(dir.get());
}

}  // namespace

std::vector<std::uint8_t> encode(const Key& root) {
    Writer payload;
    encodeKey(payload, root);
    const std::vector<std::uint8_t>& body = payload.bytes();
    Writer file;
    file.raw(kMagic.data(), kMagic.size());
    file.u32(kVersion);
    file.u32(static_cast<std::uint32_t>(body.size()));
    file.u32(crc32(body.data(), body.size()));
    file.raw(body.data(), body.size());
    return std::move(file.bytes());
}

RegStatus decode(const std::uint8_t* data, std::size_t size, Key& root) {
    Reader header(data, size);
    const std::uint8_t* magic = nullptr;
    std::uint32_t version = 0;
    std::uint32_t length = 0;
    std::uint32_t crc = 0;
    if (!header.bytes(kMagic.size(), magic) || !std::equal(kMagic.begin(), kMagic.end(), magic) ||
        !header.u32(version) || version != kVersion || !header.u32(length) || !header.u32(crc))
        return RegStatus::BadDatabase;
    // The header was read in full, so size is at least 16 and the subtraction cannot wrap. Missing
    // and extra bytes are both refused.
    if (length != size - kHeaderBytes) return RegStatus::BadDatabase;
    const std::uint8_t* body = data + kHeaderBytes;
    if (crc32(body, length) != crc) return RegStatus::BadDatabase;
    Reader r(body, length);
    Key parsed;
    if (!decodeKey(r, parsed, 0, true) || r.remaining() != 0) return RegStatus::BadDatabase;
    root = std::move(parsed);
    return RegStatus::Ok;
}

RegStatus loadFile(const std::string& path, Key& root) {
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        // A file that does not exist yet counts as an empty root, so the first change can create
        // it.
        if (errno == ENOENT) {
            root = Key{};
            return RegStatus::Ok;
        }
        return RegStatus::CantRead;
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return RegStatus::CantRead;
    if (!S_ISREG(st.st_mode)) return RegStatus::CantRead;
    if (st.st_size < 0 || static_cast<std::uint64_t>(st.st_size) > kMaxHiveBytes + kHeaderBytes)
        return RegStatus::BadDatabase;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(st.st_size));
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd.get(), bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return RegStatus::CantRead;
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    if (got != bytes.size()) return RegStatus::BadDatabase;  // shrank while being read
    return decode(bytes.data(), bytes.size(), root);
}

RegStatus saveFile(const std::string& path, const Key& root) {
    const std::vector<std::uint8_t> bytes = encode(root);
    // The same limit as in loadFile, so a hive too large to load again does not replace the
    // current one.
    if (bytes.size() > kMaxHiveBytes + kHeaderBytes) return RegStatus::CantWrite;
    // Writers of one hive share this fixed name, so the caller must hold the WriteLock.
    const std::string fresh = path + ".new";
    FileDescriptor fd(::open(fresh.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    if (fd.get() < 0) return RegStatus::CantWrite;
    const bool written = writeAll(fd.get(), bytes.data(), bytes.size()) && ::fsync(fd.get()) == 0;
    // The close stands first so that it happens even after a failed write; the rename runs only
    // when both went well. As the data is synced by then, the hive's name does not come to point
    // at unfinished contents, and on failure the old hive stays.
    if (!fd.close() || !written || ::rename(fresh.c_str(), path.c_str()) != 0) {
        ::unlink(fresh.c_str());
        return RegStatus::CantWrite;
    }
    syncFolder(path);
    return RegStatus::Ok;
}

WriteLock::WriteLock(const std::string& hivePath) {
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::path(hivePath).parent_path();
    if (!folder.empty()) std::filesystem::create_directories(folder, ec);
    // The lock sits on a file of its own, since a lock on the hive itself would stay with the old
    // file once saveFile renames a new one over it.
    const std::string lockPath = hivePath + ".lock";
    // Close-on-exec matters here: a started program that inherited the descriptor would keep the
    // lock after this object is gone.
    fd_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0) return;
    // Waits without a time limit for another holder, and a signal only restarts the wait. After
    // any other error fd_ is -1, so the destructor has nothing to close.
    while (::flock(fd_, LOCK_EX) != 0) {
        if (errno != EINTR) {
            ::close(fd_);
            fd_ = -1;
            return;
        }
    }
}

WriteLock::~WriteLock() {
    if (fd_ >= 0) ::close(fd_);  // closing releases the lock
}

}  // namespace platform::hive
