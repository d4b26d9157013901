// The TEL file's buffered writer and bounded reader.
#include "tel/tel_file_stream.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace {

constexpr std::size_t kBufferSize = 1 << 18;

}  // namespace

DteTelFileBuffer::DteTelFileBuffer(std::size_t size) : size_(size)
{
    void* mapped = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    data_ = mapped != MAP_FAILED ? static_cast<std::uint8_t*>(mapped) : nullptr;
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
    used_ = 0;
    return !failed_;
}

std::uint8_t* DteTelFileWriter::reserve(std::size_t n)
{
    if (failed_ || n > buffer_.size()) {
        failed_ = true;
        return nullptr;
    }
    if (buffer_.size() - used_ < n && !drain()) {
        return nullptr;
    }
    std::uint8_t* room = buffer_.data() + used_;
    used_ += n;
    return room;
}

void DteTelFileWriter::bytes(const void* data, std::size_t n)
{
    const auto* p = static_cast<const std::uint8_t*>(data);
    while (n > 0 && !failed_) {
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

void DteTelFileWriter::u32(std::uint32_t v)
{
    if (std::uint8_t* room = reserve(4)) {
        dte_tel_file::putU32(room, v);
    }
}

void DteTelFileWriter::text(const char* text)
{
    const std::size_t n = text != nullptr ? std::strlen(text) : 0;
    if (n > 0xFFFFFFFFu) {
        failed_ = true;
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

// Makes n bytes (n <= the buffer's size, n <= remaining) available from start_.
bool DteTelFileReader::fill(std::size_t n)
{
    if (end_ - start_ >= n) {
        return true;
    }
    std::memmove(buffer_.data(), buffer_.data() + start_, end_ - start_);
    end_ -= start_;
    start_ = 0;
    while (end_ < n) {
        const ssize_t got = ::read(fd_, buffer_.data() + end_, buffer_.size() - end_);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            failed_ = true;  // the file is shorter than its size said, or cannot be read
            return false;
        }
        end_ += static_cast<std::size_t>(got);
    }
    return true;
}

const std::uint8_t* DteTelFileReader::view(std::size_t n)
{
    if (failed_ || n > kViewLimit || n > remaining()) {
        failed_ = true;
        return nullptr;
    }
    if (!fill(n)) {
        return nullptr;
    }
    const std::uint8_t* p = buffer_.data() + start_;
    start_ += n;
    consumed_ += n;
    return p;
}

bool DteTelFileReader::bytes(void* out, std::size_t n)
{
    if (failed_ || n > remaining()) {
        failed_ = true;
        return false;
    }
    auto* p = static_cast<std::uint8_t*>(out);
    while (n > 0) {
        const std::size_t piece = std::min(n, buffer_.size());
        if (!fill(piece)) {
            return false;
        }
        std::memcpy(p, buffer_.data() + start_, piece);
        start_ += piece;
        consumed_ += piece;
        p += piece;
        n -= piece;
    }
    return true;
}

bool DteTelFileReader::u32(std::uint32_t& v)
{
    const std::uint8_t* p = view(4);
    if (p == nullptr) {
        return false;
    }
    v = dte_tel_file::getU32(p);
    return true;
}

bool DteTelFileReader::count(std::uint32_t& n, std::size_t minBytes)
{
    if (!u32(n)) {
        return false;
    }
    if (static_cast<std::uint64_t>(n) * minBytes > remaining()) {
        failed_ = true;
        return false;
    }
    return true;
}
