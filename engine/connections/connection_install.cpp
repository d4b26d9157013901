// Installing and uninstalling a component on a connection's Service Provider outside any TEL
// (the install and uninstall dialogs), through the DmiAddComponent and DmiDeleteComponent
// command classes.
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "browse/scan_control.h"
#include "commands/dmi2_database_commands.h"
#include "run/command_cell.h"
#include "dmi/dmilink.h"
#include "dmi/dmistruct.h"
#include "engine/dte_install.h"
#include "run/request_block.h"

namespace {

constexpr DmiErrorStatus kNullPointer = 0x60000704;

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// The whole file as a DmiString of exactly its size; null when it cannot be read.
DmiString* fileContents(const char* path)
{
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path, "rb"));
    if (!file || std::fseek(file.get(), 0, SEEK_END) != 0) {
        return nullptr;
    }
    const long size = std::ftell(file.get());
    if (size < 0 || static_cast<unsigned long>(size) > 0xFFFFFFFEu || std::fseek(file.get(), 0, SEEK_SET) != 0) {
        return nullptr;
    }
    auto* s = static_cast<DmiString*>(std::calloc(1, sizeof(DmiString)));
    if (s == nullptr) {
        return nullptr;
    }
    s->body = static_cast<char*>(std::malloc(static_cast<std::size_t>(size) + 1));
    if (s->body == nullptr ||
        std::fread(s->body, 1, static_cast<std::size_t>(size), file.get()) != static_cast<std::size_t>(size)) {
        DteFreeDmiString(s);
        return nullptr;
    }
    s->body[size] = '\0';
    s->size = static_cast<std::uint32_t>(size);
    return s;
}

}  // namespace

std::uint32_t DteSpInstallComponent(const char* path, DteConnection* connection, DmiErrorStatus* status,
                                    std::uint16_t asName)
{
    const auto report = [status](DmiErrorStatus value) {
        if (status != nullptr) {
            *status = value;
        }
    };
    if (connection == nullptr || path == nullptr) {
        report(kNullPointer);
        return 0;
    }
    DmiFileDataList* files = DteAllocFileDataList(1);
    if (files == nullptr) {
        report(DMIERR_OUT_OF_MEMORY);
        return 0;
    }
    files->list[0].fileType = asName != 0 ? DMI_MIF_FILE_NAME : DMI_MIF_FILE_DATA;
    if (asName != 0) {
        DteSetDmiStringText(&files->list[0].fileData, path);
    } else {
        files->list[0].fileData = fileContents(path);
    }
    if (files->list[0].fileData == nullptr) {
        DteFreeFileDataList(files, 1);
        report(asName != 0 ? DMIERR_OUT_OF_MEMORY : DMIERR_FILE_ERROR);
        return 0;
    }
    DteRequestBlock request;
    request.target = connection->dmiHandle.load();
    request.command = Dmi2AddComponentCmd::kCode;
    request.files = files;
    const Dmi2AddComponentCmd add(&request);
    DteFreeRequestBlock(&request, kDteFreeAllMembers);
    report(add.status);
    if (add.status != 0) {
        return 0;
    }
    // The browse cache is listed again at once: the Service Provider's indication of the new
    // component comes later, and an aligned install into the internal database that follows
    // must wait for a scan that lists it.
    DteRequestBrowseRescan(connection);
    return add.componentId;
}

DmiErrorStatus DteSpUninstallComponent(std::uint32_t componentId, const DteConnection* connection)
{
    if (connection == nullptr) {
        return kNullPointer;
    }
    DteRequestBlock request;
    request.target = connection->dmiHandle.load();
    request.command = Dmi2DeleteComponentCmd::kCode;
    request.componentId = componentId;
    return Dmi2DeleteComponentCmd(&request).status;
}
