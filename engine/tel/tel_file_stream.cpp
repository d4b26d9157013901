// The TEL file's buffered writer and bounded reader.
#include "tel/tel_file_stream.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace {

// 1 << 18 is 262144 bytes. It must stay at least kViewLimit (4096), because fill can't make more
// bytes available than the buffer holds.
constexpr std::size_t kBufferSize = 1 << 18;

}  // namespace

DteTelFileBuffer::DteTelFileBuffer(std::size_t size) : size_(size)
{
    void* mapped = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    // mmap reports failure as MAP_FAILED, which isn't null, so it is turned into the null that the
    // streams' constructors test for.
    data_ = mapped != MAP_FAILED ? static_cast<std::uint8_t*>(mapped) : nullptr;
    if (data_ == nullptr) {
        size_ = 0;
    }
}

DteTelFileBuffer::~DteTelFileBuffer()
{
    if (data_ != nullptr) {
        ::munmap(data_, size_);
    }
}

DteTelFileWriter::DteTelFileWriter(int fd) : fd_(fd), buffer_(kBufferSize), failed_(buffer_.data() == nullptr) {}

bool DteTelFileWriter::drain()
{
    std::size_t done = 0;
    // write may take fewer bytes than it was given, so the loop goes on from done until all of
    // used_ is out; an interrupted call is simply repeated.
    while (!failed_ && done < used_) {
        const ssize_t n = ::write(fd_, buffer_.data() + done, used_ - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            failed_ = true;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    // The buffer counts as empty even after a failure: what could not be written is dropped, not
    // kept for another try.
    used_ = 0;
    return !failed_;
}

std::uint8_t* DteTelFileWriter::reserveAfterDrain(std::size_t n)
{
    // A request larger than the whole buffer is a failure, not split, since the caller needs one
    // contiguous block.
    if (failed_ || n > buffer_.size() || !drain()) {
        failed_ = true;
        return nullptr;
    }
    used_ = n;
    return buffer_.data();
}

void DteTelFileWriter::bytesInPieces(const void* data, std::size_t n)
{
    const auto* p = static_cast<const std::uint8_t*>(data);
    while (n > 0 && !failed_) {
        // Draining only when full leaves the last piece in the buffer until a later drain or
        // flush. With an empty buffer, 300000 bytes go out as 262144 written and 37856 still held.
        if (used_ == buffer_.size() && !drain()) {
            return;
        }
        const std::size_t piece = std::min(n, buffer_.size() - used_);
        std::memcpy(buffer_.data() + used_, p, piece);
        used_ += piece;
        p += piece;
        n -= piece;
    }
}

void DteTelFileWriter::text(const char* text)
{
    const std::size_t n = text != nullptr ? std::strlen(text) : 0;
    // The length is stored in 32 bits, so a longer text would be cut to a wrong length.
    if (n > 0xFFFFFFFFu) {
        failed_ = true;
        return;
    }
    if (!failed_ && 4 + n <= buffer_.size() - used_) {
        std::uint8_t* room = buffer_.data() + used_;
        dte_tel_file::putU32(room, static_cast<std::uint32_t>(n));
        std::memcpy(room + 4, text, n);
        used_ += 4 + n;
        return;
    }
    u32(static_cast<std::uint32_t>(n));
    bytes(text, n);
}

bool DteTelFileWriter::flush() { return drain(); }

DteTelFileReader::DteTelFileReader(int fd, std::uint64_t size)
    : fd_(fd), size_(size), buffer_(kBufferSize), failed_(buffer_.data() == nullptr)
{
}

// Makes n bytes (n <= the buffer's size, n <= remaining) available from start_, reading no byte
// past the file's size.
bool DteTelFileReader::fill(std::size_t n)
{
    if (end_ - start_ >= n) {
        return true;
    }
    // Moving the unread bytes to the front overwrites what earlier views pointed at, which is why
    // a view lasts only until the next call.
    std::memmove(buffer_.data(), buffer_.data() + start_, end_ - start_);
    end_ -= start_;
    start_ = 0;
    // Bytes still in the file, neither handed out nor buffered: with size 300000, consumed_ 262100
    // and 44 buffered, 37856.
    const std::uint64_t unread = size_ - consumed_ - end_;
    const std::size_t room = buffer_.size() - end_;
    const std::size_t want = unread < room ? static_cast<std::size_t>(unread) : room;
    std::size_t got = 0;
    // Each read asks for all that fits, but the loop stops once n bytes are there, so a short read
    // is no failure.
    while (end_ < n) {
        const ssize_t piece = ::read(fd_, buffer_.data() + end_, want - got);
        if (piece < 0 && errno == EINTR) {
            continue;
        }
        if (piece <= 0) {
            fail();  // the file is shorter than its size said, or cannot be read
            return false;
        }
        end_ += static_cast<std::size_t>(piece);
        got += static_cast<std::size_t>(piece);
    }
    return true;
}

const std::uint8_t* DteTelFileReader::viewAfterFill(std::size_t n)
{
    // failed_ is tested by itself because remaining() is 0 after a failure, and a request for 0
    // bytes would pass the other tests.
    if (failed_ || n > kViewLimit || n > remaining()) {
        fail();
        return nullptr;
    }
    return fill(n) ? take(n) : nullptr;
}

bool DteTelFileReader::bytesInPieces(void* out, std::size_t n)
{
    if (failed_ || n > remaining()) {
        fail();
        return false;
    }
    auto* p = static_cast<std::uint8_t*>(out);
    while (n > 0) {
        const std::size_t piece = std::min(n, buffer_.size());
        if (!fill(piece)) {
            return false;
        }
        std::memcpy(p, take(piece), piece);
        p += piece;
        n -= piece;
    }
    return true;
}
