// Saving a TEL as a TEL file: every step's records, each followed by its parts (the layout is in
// tel/tel_file_format.h). The bytes go to a new file beside the target, which replaces the
// target only when all of them are written.
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>

#include "engine/dte_tel_file.h"
#include "platform/paths.h"
#include "pool/handle_table.h"
#include "tel/tel_command.h"
#include "tel/tel_file_format.h"
#include "tel/tel_file_stream.h"
#include "tel/tel_file_values.h"

using namespace dte_tel_file;

namespace {

std::uint32_t presence(const void* part) { return part != nullptr ? 1 : 0; }

void writeRecord(DteTelFileWriter& out, const DteTelCommand& r, std::uint16_t count)
{
    std::uint8_t* p = out.reserve(kRecordSize);
    if (p == nullptr) {
        return;
    }
    std::memset(p, 0, kRecordSize);
    putU32(p + kTag, kDteTelCommandTag);
    putU16(p + kCount, count);
    putU16(p + kRepeat, r.repeat);
    putU32(p + kConnectionNumber, r.connectionNumber);
    putU32(p + kPathPresent, presence(r.componentPath));
    putU32(p + kNamePresent, presence(r.componentName));
    putU32(p + kGroupCount, r.groupCount);
    putU32(p + kReserved1, r.reserved1);
    putU32(p + kRequestMode, r.requestMode);
    putU32(p + kSetMode, r.setMode);
    putU32(p + kValuesPresent, presence(r.values));
    putU32(p + kMaxCount, r.maxCount);
    p[kGetPragma] = r.getPragma;
    p[kGetDescription] = r.getDescription;
    putU32(p + kCommand, r.command);
    putU32(p + kComponentId, r.componentId);
    putU32(p + kDbComponentId, r.dbComponentId);
    putU32(p + kGroupId, r.groupId);
    putU32(p + kAttributeId, r.attributeId);
    putU32(p + kFlags, r.flags);
    putU32(p + kReserved2, r.reserved2);
    putU32(p + kKeyCount, r.keyCount);
    putU32(p + kIntendedError, r.userIntendedError);
    putU32(p + kRow, r.row);
    putU32(p + kRowAtCreation, r.rowAtCreation);
    putU32(p + kSecondTextPresent, presence(r.secondText));
    putU32(p + kClassTextPresent, presence(r.classOrLanguage));
    putU32(p + kKeyListPresent, presence(r.keyList));
    putU32(p + kFileListPresent, presence(r.files));
}

void writeFiles(DteTelFileWriter& out, const DmiFileDataList& files)
{
    const std::uint32_t count = files.list != nullptr ? files.count : 0;
    out.u32(count);
    for (std::uint32_t i = 0; i < count && !out.failed(); ++i) {
        const DmiFileDataInfo& entry = files.list[i];
        const bool data = entry.fileData != nullptr && entry.fileData->body != nullptr;
        out.u32(entry.fileType);
        out.u32(data ? entry.fileData->size : 0);
        if (data) {
            out.bytes(entry.fileData->body, entry.fileData->size);
        }
    }
}

// The parts that follow a record, in the file's order, each only when the record holds it.
void writeParts(DteTelFileWriter& out, const DteTelCommand& r)
{
    if (r.componentPath != nullptr) {
        out.text(r.componentPath);
    }
    if (r.componentName != nullptr) {
        out.text(r.componentName);
    }
    if (r.values != nullptr) {
        DteWriteTelValues(out, *r.values, false);
    }
    if (r.secondText != nullptr) {
        out.text(r.secondText);
    }
    if (r.classOrLanguage != nullptr) {
        out.text(r.classOrLanguage);
    }
    if (r.keyList != nullptr) {
        r.keyList->Write(out);
    }
    if (r.files != nullptr) {
        writeFiles(out, *r.files);
    }
}

// A step is written as its first record's count of records (at least the first one).
void writeStep(DteTelFileWriter& out, const DteTelStep& step)
{
    const DteTelCommand* records = step.commands;
    const std::uint16_t n = records[0].count == 0 ? 1 : records[0].count;
    for (std::uint16_t i = 0; i < n && !out.failed(); ++i) {
        writeRecord(out, records[i], i == 0 ? n : 0);
        writeParts(out, records[i]);
    }
}

// Writes every step in TEL order (the caller holds the list's lock); a step without commands
// stops the writer with its status.
DteStatus writeSteps(DteKeyedList& list, DteTelFileWriter& out)
{
    DteStatus status = kDteSuccess;
    list.forEach([&](DteListCell& cell) {
        const auto* step = static_cast<const DteTelStep*>(cell.data);
        if (status != kDteSuccess || out.failed()) {
            return;
        }
        if (step == nullptr || step->commands == nullptr) {
            status = dte_status::kTelNoCommands;
            return;
        }
        writeStep(out, *step);
    });
    return status;
}

// A new file beside the target, made with the permissions a new target would get; -1 when none
// can be made.
int openFresh(const std::string& target, std::string& fresh)
{
    static std::atomic<std::uint32_t> serial{0};
    for (int attempt = 0; attempt < 16; ++attempt) {
        fresh = target + ".~" + std::to_string(::getpid()) + "-" + std::to_string(serial.fetch_add(1));
        const int fd = ::open(fresh.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    return -1;
}

}  // namespace

DteStatus DteSaveTelFile(DteHandle tel, const char* path)
{
    if (path == nullptr) {
        return dte_status::kTelNoPath;
    }
    auto list = DteLookupHandle(tel);
    if (!list || list->type() != dte_handle_type::kTel) {
        return dte_status::kNotATestScript;
    }
    // The TEL stays locked while it is written, so no step changes under the writer.
    std::lock_guard guard(list->lock());
    if (list->count() == 0) {
        return dte_status::kListEmpty;
    }
    std::uint32_t firstKey = 0;
    const auto* first = static_cast<const DteTelStep*>(list->first(firstKey));
    if (first == nullptr || first->commands == nullptr) {
        return dte_status::kTelNoCommands;
    }
    const std::string target = platform::nativePath(path);
    std::string fresh;
    const int fd = openFresh(target, fresh);
    if (fd < 0) {
        return dte_status::kTelOpenFailed;
    }
    DteStatus status = kDteSuccess;
    {
        DteTelFileWriter out(fd);
        status = writeSteps(*list, out);
        if (!out.flush() && status == kDteSuccess) {
            status = dte_status::kTelWriteFailed;
        }
    }
    if (::close(fd) != 0 && status == kDteSuccess) {
        status = dte_status::kTelWriteFailed;
    }
    if (status != kDteSuccess || ::rename(fresh.c_str(), target.c_str()) != 0) {
        ::unlink(fresh.c_str());
        return status != kDteSuccess ? status : dte_status::kTelWriteFailed;
    }
    return kDteSuccess;
}
