// The logger's mirror step: a successful database-changing command changes the internal
// database of its connection in the same way.
#include <cstring>
#include <string>

#include "connections/notify_channel.h"
#include "database/database.h"
#include "engine/dte_request.h"
#include "engine/dte_tel.h"
#include "platform/paths.h"
#include "run/run_state.h"

namespace {

constexpr DteCommandCode kAddRow = 0x3005;
constexpr DteCommandCode kDeleteRow = 0x3006;
constexpr DteCommandCode kAddComponent = 0x4001;
constexpr DteCommandCode kDeleteComponent = 0x4004;
constexpr DteCommandCode kDeleteGroup = 0x4006;
constexpr DteStatus kAddingComponentText = 0x60000D05;
constexpr DteStatus kBlankText = 0x60000D06;

// The file the record's first install entry names, with the run's data-file directory in front
// of a bare file name (as the executor sent it); empty when there is none.
std::string installPath(const DteTelCommand* records)
{
    if (records == nullptr || records[0].files == nullptr || records[0].files->count == 0 ||
        records[0].files->list == nullptr || records[0].files->list[0].fileData == nullptr) {
        return {};
    }
    const DmiString& data = *records[0].files->list[0].fileData;
    if (data.body == nullptr) {
        return {};
    }
    const void* nul = std::memchr(data.body, '\0', data.size);
    std::string name(data.body, nul != nullptr ? static_cast<const char*>(nul) - data.body : data.size);
    const bool bare = name.find_first_of("\\/") == std::string::npos;
    const std::string directory = DteDataFileDirectory();
    return bare && !directory.empty() && !name.empty() ? platform::joinPath(directory, name) : name;
}

}  // namespace

void DteMirrorCommand(DteCommandCode code, DteConnection* connection, const DteRequestBlock* request,
                      const DteTelCommand* records)
{
    if (connection == nullptr || request == nullptr) {
        return;
    }
    switch (code) {
    case kAddComponent: {
        DtePostInfoText(kAddingComponentText);
        const std::string path = installPath(records);
        if (!path.empty()) {
            DteDbMirrorAddComponent(path.c_str(), connection, nullptr);
        }
        DtePostInfoText(kBlankText);
        break;
    }
    case kAddRow: DteDbAddRow(connection, request); break;
    case kDeleteRow: DteDbDeleteRow(connection, request); break;
    case kDeleteComponent:
        DteDbMirrorDeleteComponent(request->componentId, connection);
        DtePostComponentRemoved(connection, 0, request->componentId);
        break;
    case kDeleteGroup: DteDbDeleteGroup(connection, request); break;
    default: break;
    }
}
