// The session file's codec and its whole-file read and write.
#include "workbench/session_file.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "platform/paths.h"

namespace workbench {
namespace {

// Converts session settings, a log path and notes to and from a compact binary file. Writing goes
// from encodeSessionFile through this class into a byte buffer, which writeSessionFile puts in a
// temporary file and renames over the target. Reading loads the whole file up to a size limit,
// then decodeSessionFile takes it apart with the Reader. Both directions must agree on the order
// of the fields, because the format holds no names or tags. Failures come back as a status that
// sessionFileErrorText turns into a message.
class Writer {
public:
    void u8(std::uint8_t v) { out_.push_back(v); }
    // Low byte first, whatever the machine's own order: 0x1234 is written as 34 12.
    void u16(std::uint16_t v) {
        u8(static_cast<std::uint8_t>(v & 0xFF));
        u8(static_cast<std::uint8_t>(v >> 8));
    }
    void u32(std::uint32_t v) {
        u16(static_cast<std::uint16_t>(v & 0xFFFF));
        u16(static_cast<std::uint16_t>(v >> 16));
    }
    // The length takes 1, 3 or 7 bytes, with all-ones values announcing the next wider form. 300
    // characters give FF 2C 01 before the text, and 255 must already use the second form because
    // FF is the marker.
    void countedString(const std::string& s) {
        const std::size_t n = s.size();
        if (n < 0xFF) {
            u8(static_cast<std::uint8_t>(n));
        } else if (n < 0xFFFE) {
            u8(0xFF);
            u16(static_cast<std::uint16_t>(n));
        } else {
            u8(0xFF);
            u16(0xFFFF);
            u32(static_cast<std::uint32_t>(n));
        }
        out_.insert(out_.end(), s.begin(), s.end());
    }
    // Moves the buffer out, so this is the writer's last call.
    std::vector<std::uint8_t> take() { return std::move(out_); }

private:
    std::vector<std::uint8_t> out_;
};

// Every read checks the bytes that remain first.
class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    bool u8(std::uint8_t& v) {
        if (remaining() < 1) return false;
        v = bytes_[pos_++];
        return true;
    }
    bool u16(std::uint16_t& v) {
        if (remaining() < 2) return false;
        v = static_cast<std::uint16_t>(bytes_[pos_] | (bytes_[pos_ + 1] << 8));
        pos_ += 2;
        return true;
    }
    bool u32(std::uint32_t& v) {
        std::uint16_t lo = 0, hi = 0;
        // Checks all four bytes first, so a short input does not use up the low half.
        if (remaining() < 4 || !u16(lo) || !u16(hi)) return false;
        v = lo | (static_cast<std::uint32_t>(hi) << 16);
        return true;
    }
    bool countedString(std::string& s) {
        std::uint8_t b = 0;
        if (!u8(b)) return false;
        std::uint32_t n = b;
        if (b == 0xFF) {
            std::uint16_t w = 0;
            if (!u16(w)) return false;
            n = w;
            // A word of 0xFFFF is not a length itself but says that a 32-bit one follows.
            if (w == 0xFFFF && !u32(n)) return false;
        }
        // Checked before anything is copied, so a length larger than the input fails instead of
        // reading past its end.
        if (remaining() < n) return false;
        s.assign(reinterpret_cast<const char*>(bytes_.data() + pos_), n);
        pos_ += n;
        return true;
    }

private:
    // Cannot wrap below zero, because pos_ moves only after a check that enough bytes remain.
    std::size_t remaining() const { return bytes_.size() - pos_; }
    std::span<const std::uint8_t> bytes_;
    std::size_t pos_ = 0;
};

// The inserted path is not scanned again, so a "%1" inside it stays as it is.
std::string withPath(std::string_view text, const std::string& path) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == '1') {
            out += path;
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace

std::vector<std::uint8_t> encodeSessionFile(const SessionFileContents& contents) {
    Writer w;
    // decodeSessionFile knows the current layout by the top two bits of this word; at least one of
    // them must be set.
    w.u16(kSessionRevisionWord);
    for (std::uint16_t word : contents.words) w.u16(word);
    w.countedString(contents.logPath);
    w.countedString(contents.notes);
    return w.take();
}

SessionFileStatus decodeSessionFile(std::span<const std::uint8_t> bytes, SessionFileContents& out) {
    Reader r(bytes);
    SessionFileContents c;
    std::uint16_t first = 0;
    if (!r.u16(first)) return SessionFileStatus::Truncated;
    std::size_t next = 0;
    // With both top bits clear there is no revision word, and the word just read is already the
    // first setting: 0x0005 becomes words[0], while 0x8001 means revision 1.
    if ((first & 0xC000) == 0) {
        c.olderLayout = true;
        c.revision = 0;
        c.words[next++] = first;
    } else {
        c.revision = first & 0x3FFF;
    }
    for (; next < kSessionWordCount; ++next) {
        if (!r.u16(c.words[next])) return SessionFileStatus::Truncated;
    }
    if (!r.countedString(c.logPath) || !r.countedString(c.notes)) return SessionFileStatus::Truncated;
    // out is assigned only after everything was read, so a truncated file leaves the caller's
    // contents alone. Bytes after the notes are ignored.
    out = std::move(c);
    return SessionFileStatus::Ok;
}

// The position in this list is the file format, so a change here needs the same change in
// sessionSettingsFromWords. The settings passed through low() keep only their low 16 bits: 0x10001
// is stored as 1.
std::array<std::uint16_t, kSessionWordCount> sessionWordsOf(const SessionSettingWords& s) {
    auto low = [](std::uint32_t v) { return static_cast<std::uint16_t>(v & 0xFFFF); };
    return {s.DefaultIterationCount, s.DefaultMaxSimultaneous, low(s.DecimalDisplay), low(s.ConfirmUninstalls),
            low(s.ConfirmSessionClosure), low(s.EnableTestLogging), low(s.TruncateLogFile),
            low(s.EngineOptionWord), low(s.DisableAutoAlignment), low(s.ReservedSessionWord),
            low(s.LogVolatileData), low(s.LogResultsToFile), low(s.LogResultsToMonitor)};
}

SessionSettingWords sessionSettingsFromWords(const std::array<std::uint16_t, kSessionWordCount>& w) {
    SessionSettingWords s;
    s.DefaultIterationCount = w[0];
    s.DefaultMaxSimultaneous = w[1];
    s.DecimalDisplay = w[2];
    s.ConfirmUninstalls = w[3];
    s.ConfirmSessionClosure = w[4];
    s.EnableTestLogging = w[5];
    s.TruncateLogFile = w[6];
    s.EngineOptionWord = 1;  // the word read is dropped
    s.DisableAutoAlignment = w[8];
    s.ReservedSessionWord = w[9];
    s.LogVolatileData = w[10];
    s.LogResultsToFile = w[11];
    s.LogResultsToMonitor = w[12];
    return s;
}

SessionFileStatus readSessionFile(const std::string& path, SessionFileContents& out) {
    std::ifstream in(platform::nativePath(path), std::ios::binary);
    if (!in) return SessionFileStatus::CannotOpen;
    std::vector<std::uint8_t> bytes;
    char chunk[65536];
    // The last, partly filled chunk makes read() fail but still counts bytes, so gcount() must be
    // tested as well or the end of the file would be lost.
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
        // Tested before appending, so the buffer does not grow past the limit.
        if (bytes.size() + static_cast<std::size_t>(in.gcount()) > kMaxSessionFileBytes) {
            return SessionFileStatus::TooLarge;
        }
        bytes.insert(bytes.end(), chunk, chunk + in.gcount());
    }
    // Reaching the end of the file also ends the loop; only a real read error sets bad().
    if (in.bad()) return SessionFileStatus::CannotOpen;
    return decodeSessionFile(bytes, out);
}

SessionFileStatus writeSessionFile(const std::string& path, const SessionFileContents& contents) {
    namespace fs = std::filesystem;
    const std::vector<std::uint8_t> bytes = encodeSessionFile(contents);
    const fs::path target(platform::nativePath(path));
    // The process id in the name keeps two processes saving the same session from writing to one
    // temporary file. It lies beside the target, so the rename stays within one folder.
    const fs::path temp = target.string() + ".new" + std::to_string(::getpid());
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) return SessionFileStatus::CannotWrite;
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        out.flush();
        // Writes are buffered, so a full disk may show only after the flush.
        if (!out) {
            out.close();
            std::error_code ignored;
            fs::remove(temp, ignored);
            return SessionFileStatus::CannotWrite;
        }
    }
    std::error_code ec;
    // Until this point the earlier session file is untouched, and a failed save leaves it as it
    // was.
    fs::rename(temp, target, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(temp, ignored);
        return SessionFileStatus::CannotWrite;
    }
    return SessionFileStatus::Ok;
}

std::string sessionFileErrorText(SessionFileStatus status, const std::string& path) {
    switch (status) {
        case SessionFileStatus::Ok: return {};
        case SessionFileStatus::Truncated: return withPath("An attempt was made to access %1 past its end.", path);
        case SessionFileStatus::TooLarge: return withPath("%1\nUnexpected file format.", path);
        case SessionFileStatus::CannotOpen: return withPath("%1\nFailed to open document.", path);
        case SessionFileStatus::CannotWrite: return withPath("%1\nFailed to save document.", path);
        case SessionFileStatus::NamedLikeItsTel:
            return withPath("%1\nA session file cannot take the name of its TEL file.", path);
    }
    // Reached only by a status value outside the listed ones.
    return {};
}

}  // namespace workbench
