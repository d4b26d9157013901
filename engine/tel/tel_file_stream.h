// Buffered little-endian streams of the TEL file: a writer that remembers its first failure, and
// a reader bounded by the bytes that remain in the file, so no count or size read from the file
// can make it read, or allocate for, more than the file holds.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace dte_tel_file {

// A number of T's size in the file's byte order: on a little-endian host its bytes are already
// the file's; elsewhere they are placed one by one.
template <typename T>
inline void putLittleEndian(std::uint8_t* p, T v)
{
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(p, &v, sizeof v);
    } else {
        for (std::size_t i = 0; i < sizeof v; ++i) {
            p[i] = static_cast<std::uint8_t>(v >> (8 * i));
        }
    }
}

template <typename T>
inline T getLittleEndian(const std::uint8_t* p)
{
    T v = 0;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&v, p, sizeof v);
    } else {
        for (std::size_t i = 0; i < sizeof v; ++i) {
            v = static_cast<T>(v | (static_cast<T>(p[i]) << (8 * i)));
        }
    }
    return v;
}

inline void putU16(std::uint8_t* p, std::uint16_t v) { putLittleEndian(p, v); }
inline void putU32(std::uint8_t* p, std::uint32_t v) { putLittleEndian(p, v); }
inline std::uint16_t getU16(const std::uint8_t* p) { return getLittleEndian<std::uint16_t>(p); }
inline std::uint32_t getU32(const std::uint8_t* p) { return getLittleEndian<std::uint32_t>(p); }

}  // namespace dte_tel_file

// The streams' buffer: its own mapping of memory, so that taking it never makes the heap gather
// what earlier frees left (it is taken once per save or load, beside many small blocks).
class DteTelFileBuffer {
public:
    explicit DteTelFileBuffer(std::size_t size);
    ~DteTelFileBuffer();
    DteTelFileBuffer(const DteTelFileBuffer&) = delete;
    DteTelFileBuffer& operator=(const DteTelFileBuffer&) = delete;
    // Null when no memory could be had.
    std::uint8_t* data() const { return data_; }
    std::size_t size() const { return size_; }

private:
    std::uint8_t* data_ = nullptr;
    std::size_t size_;  // 0 without memory
};

// Writes to an open file descriptor through a buffer; after the first failed write every later
// call does nothing and failed() stays true. The calls are inline while the buffer has room.
class DteTelFileWriter {
public:
    explicit DteTelFileWriter(int fd);
    DteTelFileWriter(const DteTelFileWriter&) = delete;
    DteTelFileWriter& operator=(const DteTelFileWriter&) = delete;

    // Room for n more bytes at the end of the buffer (n at most the buffer's size), to be filled
    // by the caller; null after a failure.
    std::uint8_t* reserve(std::size_t n)
    {
        if (!failed_ && n <= buffer_.size() - used_) {
            std::uint8_t* room = buffer_.data() + used_;
            used_ += n;
            return room;
        }
        return reserveAfterDrain(n);
    }
    void bytes(const void* data, std::size_t n)
    {
        if (!failed_ && n <= buffer_.size() - used_) {
            if (n > 0) {
                std::memcpy(buffer_.data() + used_, data, n);
                used_ += n;
            }
            return;
        }
        bytesInPieces(data, n);
    }
    void u32(std::uint32_t v)
    {
        if (std::uint8_t* room = reserve(4)) {
            dte_tel_file::putU32(room, v);
        }
    }
    // A text as u32 length and its bytes, without a terminating zero.
    void text(const char* text);
    // Writes out what the buffer holds; false when any write failed.
    bool flush();
    void fail() { failed_ = true; }
    bool failed() const { return failed_; }

private:
    bool drain();
    std::uint8_t* reserveAfterDrain(std::size_t n);
    void bytesInPieces(const void* data, std::size_t n);

    int fd_;
    DteTelFileBuffer buffer_;
    std::size_t used_ = 0;
    bool failed_ = false;
};

// Reads an open file descriptor of a known size through a buffer. Every read is checked against
// the bytes that remain; a read past the end, or a file that ends sooner than its size said,
// fails, and after a failure every later read fails too. The buffer never holds bytes past the
// size, and holds none after a failure, so a read that the buffered bytes can serve is checked
// by one comparison, inline.
class DteTelFileReader {
public:
    DteTelFileReader(int fd, std::uint64_t size);
    DteTelFileReader(const DteTelFileReader&) = delete;
    DteTelFileReader& operator=(const DteTelFileReader&) = delete;

    std::uint64_t remaining() const { return failed_ ? 0 : size_ - consumed_; }
    bool atEnd() const { return remaining() == 0; }
    bool failed() const { return failed_; }
    void fail()
    {
        failed_ = true;
        start_ = end_ = 0;
    }

    // The next n bytes (n at most kViewLimit), valid until the next call; null when fewer remain.
    const std::uint8_t* view(std::size_t n)
    {
        if (n != 0 && n <= kViewLimit && n <= end_ - start_) {
            return take(n);
        }
        return viewAfterFill(n);
    }
    bool bytes(void* out, std::size_t n)
    {
        if (n != 0 && n <= end_ - start_) {
            std::memcpy(out, take(n), n);
            return true;
        }
        return bytesInPieces(out, n);
    }
    bool u32(std::uint32_t& v)
    {
        const std::uint8_t* p = view(4);
        if (p == nullptr) {
            return false;
        }
        v = dte_tel_file::getU32(p);
        return true;
    }
    // A count whose entries take at least `minBytes` each: false when the file cannot hold them.
    bool count(std::uint32_t& n, std::size_t minBytes)
    {
        if (!u32(n)) {
            return false;
        }
        if (static_cast<std::uint64_t>(n) * minBytes > remaining()) {
            fail();
            return false;
        }
        return true;
    }

    static constexpr std::size_t kViewLimit = 4096;

private:
    const std::uint8_t* take(std::size_t n)
    {
        const std::uint8_t* p = buffer_.data() + start_;
        start_ += n;
        consumed_ += n;
        return p;
    }
    bool fill(std::size_t n);
    const std::uint8_t* viewAfterFill(std::size_t n);
    bool bytesInPieces(void* out, std::size_t n);

    int fd_;
    std::uint64_t size_;
    std::uint64_t consumed_ = 0;  // bytes handed to the caller
    DteTelFileBuffer buffer_;
    std::size_t start_ = 0;  // first unread byte of the buffer
    std::size_t end_ = 0;    // end of the buffered bytes
    bool failed_ = false;
};
