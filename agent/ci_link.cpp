// Component-interface registration through the client library, when the library offers it.
#include "agent/registration.h"
#include "dmi/dmilink.h"

namespace agent {

namespace {

#if defined(AGENT_DMILINK_HAS_CI)
constexpr bool kLibraryRegistersCi = true;
DmiErrorStatus libraryRegister(DmiRegisterInfo* info, DmiHandle* ciHandle, DmiString** specLevel)
{
    return DmiRegisterCi(info, ciHandle, specLevel);
}
DmiErrorStatus libraryUnregister(DmiHandle ciHandle) { return DmiUnregisterCi(ciHandle); }
#else
// A client library without component-interface registration: nothing can be registered.
constexpr bool kLibraryRegistersCi = false;
DmiErrorStatus libraryRegister(DmiRegisterInfo*, DmiHandle* ciHandle, DmiString** specLevel)
{
    if (ciHandle != nullptr) *ciHandle = 0;
    if (specLevel != nullptr) *specLevel = nullptr;
    return DMIERR_DIRECT_INTERFACE_NOT_REGISTERED;
}
DmiErrorStatus libraryUnregister(DmiHandle) { return DMIERR_DIRECT_INTERFACE_NOT_REGISTERED; }
#endif

}  // namespace

CiRegistrar defaultCiRegistrar() { return {&libraryRegister, &libraryUnregister}; }

bool ClientLibraryRegistersCi() { return kLibraryRegistersCi; }

}  // namespace agent
