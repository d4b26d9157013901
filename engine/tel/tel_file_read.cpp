// Reading a TEL file into a new TEL (the layout is in tel/tel_file_format.h). Every count and
// size is checked against the bytes that remain before anything is allocated for it, and the
// TEL is handed out only when the whole file has been read: a file that fails anywhere leaves
// nothing behind.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "dmi/dmistruct.h"
#include "engine/dte_tel_file.h"
#include "platform/paths.h"
#include "pool/handle_table.h"
#include "tel/tel_command.h"
#include "tel/tel_file_format.h"
#include "tel/tel_file_reader.h"
#include "tel/tel_file_stream.h"
#include "tel/tel_file_values.h"

using namespace dte_tel_file;

namespace {

// Which parts follow a record.
struct Presence {
    bool path = false;
    bool name = false;
    bool values = false;
    bool secondText = false;
    bool classText = false;
    bool keyList = false;
    bool files = false;
};

// The record's fields; its parts are read after it. False when the tag is not a record's.
bool decodeRecord(const std::uint8_t* p, DteTelCommand& r, Presence& has)
{
    if (getU32(p + kTag) != kDteTelCommandTag) {
        return false;
    }
    r.tag = kDteTelCommandTag;
    r.count = getU16(p + kCount);
    r.repeat = getU16(p + kRepeat);
    r.connectionNumber = getU32(p + kConnectionNumber);
    r.connectionId = 0;
    has.path = getU32(p + kPathPresent) != 0;
    has.name = getU32(p + kNamePresent) != 0;
    r.groupCount = getU32(p + kGroupCount);
    r.reserved1 = getU32(p + kReserved1);
    r.requestMode = getU32(p + kRequestMode);
    r.setMode = getU32(p + kSetMode);
    has.values = getU32(p + kValuesPresent) != 0;
    r.maxCount = getU32(p + kMaxCount);
    r.getPragma = p[kGetPragma];
    r.getDescription = p[kGetDescription];
    r.command = getU32(p + kCommand);
    r.componentId = getU32(p + kComponentId);
    r.dbComponentId = getU32(p + kDbComponentId);
    r.groupId = getU32(p + kGroupId);
    r.attributeId = getU32(p + kAttributeId);
    r.flags = getU32(p + kFlags);
    r.reserved2 = getU32(p + kReserved2);
    r.keyCount = getU32(p + kKeyCount);
    const std::uint32_t intended = getU32(p + kIntendedError);
    r.userIntendedError = intended == kIntendedErrorNone ? 0 : intended;
    r.row = getU32(p + kRow);
    r.rowAtCreation = getU32(p + kRowAtCreation);
    has.secondText = getU32(p + kSecondTextPresent) != 0;
    has.classText = getU32(p + kClassTextPresent) != 0;
    has.keyList = getU32(p + kKeyListPresent) != 0;
    has.files = getU32(p + kFileListPresent) != 0;
    return true;
}

// A text part, with a terminating zero added; null when the file cannot hold it.
bool readText(DteTelFileReader& in, char*& text)
{
    std::uint32_t n = 0;
    if (!in.count(n, 1)) {
        return false;
    }
    text = static_cast<char*>(std::malloc(static_cast<std::size_t>(n) + 1));
    if (text == nullptr || !in.bytes(text, n)) {
        std::free(text);
        text = nullptr;
        in.fail();
        return false;
    }
    text[n] = '\0';
    return true;
}

bool readFileEntry(DteTelFileReader& in, DmiFileDataInfo& entry)
{
    std::uint32_t size = 0;
    if (!in.u32(entry.fileType) || !in.count(size, 1)) {
        return false;
    }
    // An entry without data has size 0.
    return size == 0 || (entry.fileData = DteReadTelBytes(in, size)) != nullptr;
}

DmiFileDataList* readFiles(DteTelFileReader& in)
{
    std::uint32_t count = 0;
    if (!in.count(count, kMinFileEntryBytes)) {
        return nullptr;
    }
    DmiFileDataList* files = DteAllocFileDataList(count);
    if (files == nullptr) {
        in.fail();
        return nullptr;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        if (!readFileEntry(in, files->list[i])) {
            DteFreeFileDataList(files, 1);
            return nullptr;
        }
    }
    return files;
}

// The parts that follow a record, in the file's order; false when the file cannot hold one (the
// record then owns what was read, and its owner frees it).
bool readParts(DteTelFileReader& in, DteTelCommand& r, const Presence& has)
{
    if ((has.path && !readText(in, r.componentPath)) || (has.name && !readText(in, r.componentName))) {
        return false;
    }
    if (has.values && (r.values = DteReadTelValues(in, false)) == nullptr) {
        return false;
    }
    if ((has.secondText && !readText(in, r.secondText)) || (has.classText && !readText(in, r.classOrLanguage))) {
        return false;
    }
    if (has.keyList) {
        r.keyList = new (std::nothrow) DteKeyValueList;
        if (r.keyList == nullptr || r.keyList->Read(in) != 0) {
            in.fail();
            return false;
        }
    }
    return !has.files || (r.files = readFiles(in)) != nullptr;
}

// One record (its bytes already viewed) and its parts into r, shown to the hook.
bool readRecordAt(DteTelFileReader& in, const std::uint8_t* bytes, DteTelCommand& r, const DteTelRecordHook* hook)
{
    Presence has;
    if (!decodeRecord(bytes, r, has)) {
        in.fail();
        return false;
    }
    if (!readParts(in, r, has)) {
        return false;
    }
    if (hook != nullptr) {
        hook->visit(hook->context, r);
    }
    return true;
}

// One step: its first record (whose count, 0 taken as 1, gives its records) and the others, read
// straight into the step's array. The count is checked against what remains before the array is
// made; a record that fails leaves what it read to the step, which is freed whole.
DteTelStep* readStep(DteTelFileReader& in, const DteTelRecordHook* hook)
{
    const std::uint8_t* bytes = in.view(kRecordSize);
    if (bytes == nullptr || getU32(bytes + kTag) != kDteTelCommandTag) {
        in.fail();
        return nullptr;
    }
    const std::uint16_t count = getU16(bytes + kCount);
    const std::uint16_t n = count == 0 ? 1 : count;
    if (static_cast<std::uint64_t>(n - 1) * kRecordSize > in.remaining()) {
        in.fail();
        return nullptr;
    }
    DteTelCommand* array = DteInitTelCommands(nullptr, n);
    DteTelStep* step = array != nullptr ? DteNewTelStep(array) : nullptr;
    if (step == nullptr) {
        delete[] array;
        in.fail();
        return nullptr;
    }
    // The first record keeps the count n: the step is freed by it whatever the file said.
    const bool first = readRecordAt(in, bytes, array[0], hook);
    array[0].count = n;
    if (!first) {
        DteFreeTelStep(step);
        return nullptr;
    }
    for (std::uint16_t i = 1; i < n; ++i) {
        bytes = in.view(kRecordSize);
        if (bytes == nullptr || !readRecordAt(in, bytes, array[i], hook)) {
            in.fail();
            DteFreeTelStep(step);
            return nullptr;
        }
    }
    return step;
}

// Opens the file (its name found without regard to case when it is not there as given); -1
// when there is none or it is not a regular file.
int openTelFile(const char* path, std::uint64_t& size)
{
    const std::optional<std::string> found = platform::findNoCase(path);
    const std::string native = found ? *found : platform::nativePath(path);
    const int fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) {
        ::close(fd);
        return -1;
    }
    size = static_cast<std::uint64_t>(st.st_size);
    return fd;
}

// True when the file can be a TEL file at all: it begins with the number 20.
bool beginsWithTag(int fd)
{
    std::uint8_t head[4];
    const ssize_t got = ::pread(fd, head, sizeof head, 0);
    return got == static_cast<ssize_t>(sizeof head) && getU32(head) == kDteTelCommandTag;
}

void freeSteps(void* const* steps, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i) {
        DteFreeTelStep(static_cast<DteTelStep*>(steps[i]));
    }
}

// Reads every step, then hands them all to the TEL at once (the TEL's lock taken once); a status
// for the first failure, which leaves the TEL empty and frees what was read.
DteStatus readSteps(DteTelFileReader& in, DteKeyedList& tel, const DteTelRecordHook* hook)
{
    std::vector<void*> steps;
    try {
        steps.reserve(static_cast<std::size_t>(in.remaining() / kRecordSize));  // a step takes a record at least
    } catch (const std::bad_alloc&) {
        return dte_status::kMallocFailed;
    }
    while (!in.atEnd()) {
        DteTelStep* step = readStep(in, hook);
        if (step == nullptr) {
            freeSteps(steps.data(), steps.size());
            return dte_status::kTelReadFailed;
        }
        steps.push_back(step);
    }
    const std::size_t appended = tel.appendAll(steps.data(), steps.size());
    if (appended < steps.size()) {
        freeSteps(steps.data() + appended, steps.size() - appended);
        return dte_status::kMallocFailed;
    }
    return kDteSuccess;
}

}  // namespace

DteHandle DteReadTelFile(const char* path, DteStatus* status)
{
    DteStatus ignored = 0;
    return DteReadTelFileWith(path, status != nullptr ? *status : ignored, nullptr);
}

DteHandle DteReadTelFileWith(const char* path, DteStatus& result, const DteTelRecordHook* hook)
{
    result = kDteSuccess;
    if (path == nullptr) {
        return 0;
    }
    std::uint64_t size = 0;
    const int fd = openTelFile(path, size);
    if (fd < 0) {
        return 0;
    }
    DteHandle tel = 0;
    if (beginsWithTag(fd)) {
        tel = DteCreateTel();
        auto list = DteLookupHandle(tel);
        if (!list) {
            result = dte_status::kMallocFailed;
            tel = 0;
        } else {
            DteTelFileReader in(fd, size);
            result = readSteps(in, *list, hook);
        }
        if (result != kDteSuccess && tel != 0) {
            DteDestroyTel(tel);
            tel = 0;
        }
    }
    ::close(fd);
    return tel;
}
