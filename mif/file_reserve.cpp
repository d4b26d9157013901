// Space reserved ahead of a growing file's writes, and given back past its end.
#include "file_reserve.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace {

constexpr uint64_t kReserveFrom = 1u << 20;
constexpr uint64_t kReserveStepMost = 16u << 20;

}  // namespace

void MifFileReserve::ahead(int fd, uint64_t length, uint64_t end)
{
    if (!reserving_ || end <= reserved_ || end < kReserveFrom) {
        return;
    }
    const uint64_t from = std::max(reserved_, length);
    const uint64_t to = end + std::min(end, kReserveStepMost);
    if (::fallocate(fd, FALLOC_FL_KEEP_SIZE, static_cast<off_t>(from), static_cast<off_t>(to - from)) != 0) {
        reserving_ = false;
        return;
    }
    reserved_ = to;
}

void MifFileReserve::release(int fd)
{
    if (reserved_ == 0) {
        return;
    }
    // Cutting a file to its own length frees the blocks past it and changes nothing else.
    struct stat info {};
    if (fstat(fd, &info) == 0 && static_cast<uint64_t>(info.st_size) < reserved_) {
        (void)::ftruncate(fd, info.st_size);
    }
    reserved_ = 0;
}
