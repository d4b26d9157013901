// The agent's component with the local Service Provider.
#include "agent/registration.h"

#include <cstring>
#include <filesystem>
#include <system_error>

#include "agent/agent_state.h"
#include "agent/ci_callbacks.h"
#include "dmi/dmilink.h"

namespace agent {

namespace {

constexpr DmiId kSpComponentId = 1;
constexpr DmiId kPortIndexGroup = 4;  // the port group, whose attribute 1 is the port's index
constexpr std::uint32_t kAccessPairs = 3;

CiRegistrar& registrar()
{
    // The local static is initialised on the first call and returned by reference, so
    // SetCiRegistrar can replace it for later calls.
    static CiRegistrar r = defaultCiRegistrar();
    return r;
}

// The stated size may count a terminating null, so the text is cut at the first one: size 4 with
// "2.0" and a null gives "2.0". A null string or body gives an empty text.
std::string textOf(const DmiString* s)
{
    if (s == nullptr || s->body == nullptr) return {};
    std::string t(s->body, s->size);
    const std::size_t nul = t.find('\0');
    return nul == std::string::npos ? t : t.substr(0, nul);
}

// A configured folder wins and gets a trailing slash when it lacks one, as BuildMifPath appends
// the file name directly. Otherwise the folder comes from the link to the running executable, or
// is "./" when that link cannot be read.
std::string programFolder()
{
    const std::string& set = agentState().programFolder;
    if (!set.empty()) return set.back() == '/' ? set : set + '/';
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return "./";
    return self.parent_path().string() + '/';
}

// Closes a connection of this attempt and releases its description.
void dropConnection(ConnectionInfo*& connection)
{
    if (connection == nullptr) return;
    // This call still needs the description, so the release comes after it. Clearing the caller's
    // pointer makes a second drop do nothing.
    OpenConnection(connection, nullptr);
    ReleaseConnectionInfo(connection, 0);
    connection = nullptr;
}

}  // namespace

CiRegistrar SetCiRegistrar(const CiRegistrar& r)
{
    const CiRegistrar previous = registrar();
    registrar() = r;
    return previous;
}

std::string BuildMifPath()
{
    const std::string folder = programFolder();
    // The file name has 8 characters and the terminator adds one, so a folder of 250 characters
    // passes (259) and one of 251 does not (260).
    if (folder.size() + std::strlen(kMifFileName) + 1 >= kMaxMifPath) return folder + "?";
    return folder + kMifFileName;
}

// The connection is handed to the agent's state only when the whole attempt succeeds; each failing
// path releases it here, so a retry starts with a new one.
int RegisterWithServiceProvider()
{
    AgentState& s = agentState();
    DmiErrorStatus status = 0;
    ConnectionInfo* connection = NewConnectionInfo("", "local", "", 0, &status);
    if (connection == nullptr || status != 0) {
        ReleaseConnectionInfo(connection, 0);
        return 1;
    }
    std::uint32_t opened = 0;
    if (OpenConnection(connection, &opened) != 0) {
        ReleaseConnectionInfo(connection, 0);
        return 1;
    }

    // Every attempt works with the session it opened itself, never with an earlier one.
    DmiHandle handle = 0;
    DmiComponentList* list = nullptr;
    status = OpenSessionAndFindComponent(handle, list);
    if (handle != 0) {
        s.managementHandle = handle;
        status = InstallAndRegisterComponent(handle, list);
        DmiUnregister(handle);
    }
    ReleaseDmiComponentList(list, 0);

    const bool registered = handle != 0 && status == 0;
    if (!registered) {
        dropConnection(connection);
        return 1;
    }
    // The earlier connection is dropped only now, so a failed attempt leaves it in place.
    dropConnection(s.connection);
    s.connection = connection;
    return 0;
}

DmiErrorStatus OpenSessionAndFindComponent(DmiHandle& handle, DmiComponentList*& list)
{
    AgentState& s = agentState();
    handle = 0;
    list = nullptr;
    const DmiErrorStatus registered = DmiRegister(&handle);
    if (registered != 0) {
        handle = 0;
        return registered;
    }
    DmiString* specLevel = nullptr;
    DmiString* description = nullptr;
    DmiFileTypeList* fileTypes = nullptr;
    if (DmiGetVersion(handle, &specLevel, &description, &fileTypes) == 0) {
        s.specLevel = textOf(specLevel);
        s.description = textOf(description);
    }
    ReleaseDmiString(specLevel, 0);
    ReleaseDmiString(description, 0);
    ReleaseDmiFileTypeList(fileTypes, 0);

    DmiString className{static_cast<std::uint32_t>(std::strlen(kAdapterClassName) + 1),
                        const_cast<char*>(kAdapterClassName)};
    return DmiListComponentsByClass(handle, DMI_NEXT, 0, 0, 0, kSpComponentId, &className, nullptr, &list);
}

DmiErrorStatus InstallAndRegisterComponent(DmiHandle handle, const DmiComponentList* list)
{
    AgentState& s = agentState();
    DmiErrorStatus status = 0;
    DmiFileDataList* files = NewDmiFileDataList(1, 0, nullptr);
    const std::string path = BuildMifPath();
    DmiString* pathString = NewDmiString(static_cast<std::uint32_t>(path.size()), path.c_str(), 0, nullptr);
    if (files == nullptr || files->count < 1 || pathString == nullptr) {
        ReleaseDmiString(pathString, 0);
        ReleaseDmiFileDataList(files, 0);
        return DMIERR_OUT_OF_MEMORY;
    }
    files->list[0].fileType = DMI_MIF_FILE_NAME;
    // From here the path string hangs on the file list, and only the list is released at the end;
    // the failing branch above had to release both.
    files->list[0].fileData = pathString;

    DmiId componentId = 0;
    DmiStringList* errors = nullptr;
    if (list != nullptr && list->count > 0 && list->list != nullptr) {
        // A listed component is reused, the first one if there are several, so the MIF file is
        // handed over only when the class has no component yet.
        componentId = list->list[0].id;
    } else {
        status = DmiAddComponent(handle, files, &componentId, &errors);
    }

    DmiRegisterInfo* info = nullptr;
    if (status == 0) {
        s.componentId = componentId;
        if (BuildRegisterInfo(componentId, info) != 0) {
            status = DMIERR_DIRECT_INTERFACE_NOT_REGISTERED;
        } else {
            DmiHandle ciHandle = 0;
            DmiString* specLevel = nullptr;
            status = registrar().registerCi(info, &ciHandle, &specLevel);
            if (status == 0) {
                // Stored only on success, as UnregisterFromServiceProvider takes a nonzero handle
                // for a live registration.
                s.ciHandle = ciHandle;
                if (specLevel != nullptr) s.specLevel = textOf(specLevel);
            }
            ReleaseDmiString(specLevel, 0);
        }
    }

    ReleaseDmiStringList(errors, 0);
    ReleaseDmiFileDataList(files, 0);
    // The block is released after a successful registration too, so a registrar must not keep
    // pointers into it.
    ReleaseRegisterInfo(info);
    return status;
}

void FillAccessList(DmiAccessDataList& list)
{
    constexpr DmiId groups[kAccessPairs] = {4, 6, 12};
    // Both limits hold: a list with a count of 2 gets groups 4 and 6, and nothing is written past
    // its end.
    for (std::uint32_t i = 0; i < kAccessPairs && i < list.count; ++i) list.list[i] = {groups[i], 0};
}

int BuildRegisterInfo(DmiId componentId, DmiRegisterInfo*& info)
{
    info = nullptr;
    auto* block = static_cast<DmiRegisterInfo*>(AllocLibraryMemory(sizeof(DmiRegisterInfo), 0, nullptr));
    auto* access = static_cast<DmiAccessDataList*>(AllocLibraryMemory(sizeof(DmiAccessDataList), 0, nullptr));
    auto* pairs = static_cast<DmiAccessData*>(AllocLibraryMemory(kAccessPairs * sizeof(DmiAccessData), 0, nullptr));
    if (block == nullptr || access == nullptr || pairs == nullptr) {
        ReleaseLibraryMemory(pairs, 0);
        ReleaseLibraryMemory(access, 0);
        ReleaseLibraryMemory(block, 0);
        return 1;
    }
    std::memset(block, 0, sizeof *block);
    std::memset(access, 0, sizeof *access);
    std::memset(pairs, 0, kAccessPairs * sizeof *pairs);
    block->compId = componentId;
    block->ciGetAttribute = &CiGetAttribute;
    block->ciGetNextAttribute = &CiGetNextAttribute;
    block->ciReserveAttribute = &CiReserveAttribute;
    block->ciReleaseAttribute = &CiReleaseAttribute;
    block->ciSetAttribute = &CiSetAttribute;
    block->ciAddRow = &CiAddRow;
    block->ciDeleteRow = &CiDeleteRow;
    access->count = kAccessPairs;
    access->list = pairs;
    // Needs count and list set first, since it writes through list up to count.
    FillAccessList(*access);
    block->accessList = access;
    info = block;
    return 0;
}

void ReleaseRegisterInfo(DmiRegisterInfo* info)
{
    if (info == nullptr) return;
    if (info->accessList != nullptr) {
        ReleaseLibraryMemory(info->accessList->list, 0);
        ReleaseLibraryMemory(info->accessList, 0);
    }
    ReleaseLibraryMemory(info, 0);
}

bool RegistrationAnswers()
{
    const AgentState& s = agentState();
    DmiHandle handle = 0;
    if (s.componentId == 0 || DmiRegister(&handle) != 0) return false;
    DmiAttributeData firstPort{};
    firstPort.id = 1;
    firstPort.data.type = DMI_DATATYPE_INTEGER;
    firstPort.data.value.integer = 1;
    DmiAttributeValues keys{1, &firstPort};
    DmiDataUnion* value = nullptr;
    const DmiErrorStatus status = DmiGetAttribute(handle, s.componentId, kPortIndexGroup, 1, &keys, &value);
    ReleaseDmiDataUnion(value, 0);
    DmiUnregister(handle);
    // Any answer of the agent's own (a row it does not have included) shows it is still called.
    switch (status) {
    case DMIERR_DIRECT_INTERFACE_NOT_REGISTERED:
    case DMIERR_COMPONENT_NOT_FOUND:
    case DMIERR_GROUP_NOT_FOUND: return false;
    default: return status < DMIERR_RPC_COMM_FAILURE;
    }
}

void UnregisterFromServiceProvider()
{
    AgentState& s = agentState();
    if (s.ciHandle != 0) {
        // The registration is withdrawn before its connection is closed, and the zeroed handle
        // keeps a second call from withdrawing it again.
        registrar().unregisterCi(s.ciHandle);
        s.ciHandle = 0;
    }
    dropConnection(s.connection);
}

}  // namespace agent
