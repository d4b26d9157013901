// The message listing of a compile run and the run's highest severity.
#include <algorithm>
#include <cstring>

#include "messages.h"
#include "paged_file.h"

namespace {

// The next byte goes to offset within page; a null file means no listing is open.
struct ListingState {
    MifPagedFile* file = nullptr;
    std::string path;
    uint32_t page = 0;
    uint32_t offset = 0;
    uint32_t highest = 0;
};

ListingState& listing()
{
    static ListingState s;
    return s;
}

// Copies the line into the listing in pieces that end at page boundaries.
int writeLine(const std::string& text)
{
    ListingState& s = listing();
    if (s.file == nullptr) {
        return kMifPagedIoFailure;
    }
    const uint32_t pageSize = MifPageSize();
    std::size_t done = 0;
    while (done < text.size()) {
        if (s.page > 0xFFFFu) {
            return kMifPagedIoFailure;
        }
        uint8_t* p = MifPagePointer(s.file, MifMakePosition(s.page, s.offset), kMifPageDirty);
        if (p == nullptr) {
            return kMifPagedIoFailure;
        }
        // With 512-byte pages and offset 500, a 30-byte line is split into 12 bytes here and 18 on
        // the next page.
        const std::size_t piece = std::min<std::size_t>(text.size() - done, pageSize - s.offset);
        std::memcpy(p, text.data() + done, piece);
        done += piece;
        s.offset += static_cast<uint32_t>(piece);
        // Moving on at once keeps offset below the page size, so the next piece is never empty.
        if (s.offset >= pageSize) {
            ++s.page;
            s.offset = 0;
        }
    }
    return kMifPagedOk;
}

}  // namespace

// Also clears the highest severity, which MifCreateErrFile leaves alone.
void MifResetMessages()
{
    ListingState& s = listing();
    if (s.file != nullptr) {
        MifClosePagedFile(s.file);
    }
    s = ListingState{};
}

int MifCreateErrFile(const std::string& path)
{
    ListingState& s = listing();
    s.file = MifCreatePagedFile(path, 0, "");
    s.path = path;
    s.page = 0;
    s.offset = 0;
    return s.file != nullptr ? kMifPagedOk : kMifPagedIoFailure;
}

int MifCloseErrFile()
{
    ListingState& s = listing();
    if (s.file == nullptr) {
        return kMifPagedIoFailure;
    }
    // The bytes really written: page 2, offset 100 with 512-byte pages gives 1124. Truncating to
    // it cuts the unused rest of the last page.
    const uint64_t length = static_cast<uint64_t>(s.page) * MifPageSize() + s.offset;
    int result = MifTruncatePagedFile(s.file, static_cast<uint32_t>(length));
    if (MifClosePagedFile(s.file) != kMifPagedOk) {
        result = kMifPagedIoFailure;
    }
    s.file = nullptr;
    // Position 0, 0 means no message was written, so the empty listing is removed, after it has
    // been closed.
    if (s.page == 0 && s.offset == 0 && MifRemoveFile(s.path) != kMifPagedOk) {
        result = kMifPagedIoFailure;
    }
    return result;
}

int MifReportMessage(uint32_t line, uint32_t column, MifMessageCode code)
{
    ListingState& s = listing();
    // Raised before writing, so a message counts even if the listing cannot take it.
    s.highest = std::max(s.highest, MifSeverityValue(code));
    const int written = writeLine(MifFormatMessageLine(line, column, code));
    // A fatal message is written first and then ends the run by exception; lower severities return
    // the write result.
    if (MifSeverityValue(code) >= 4000) {
        throw MifFatalStop{4000};
    }
    return written;
}

uint32_t MifHighestSeverity() { return listing().highest; }
