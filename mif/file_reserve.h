// Space reserved ahead of the writes of a file that grows towards its end (the token file, the
// BIF's scratch file). Once such a file has grown past 1 MB, the space ahead of its writes is
// reserved in growing steps beyond its length (its length and bytes stay as the writes make
// them), so that the file system takes its blocks a few large pieces at a time instead of one
// block for each one written. Reserving is a hint only: where the file system cannot, the
// writes go on as before. What is left beyond the end is given back before the file is closed.
#pragma once

#include <cstdint>

class MifFileReserve {
public:
    // Before a write that ends at end, into a file whose bytes reach length.
    void ahead(int fd, uint64_t length, uint64_t end);
    // Gives back the space reserved past the file's end (before it is closed).
    void release(int fd);

private:
    bool reserving_ = true;
    uint64_t reserved_ = 0;
};
