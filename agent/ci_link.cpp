// Component-interface registration through the client library.
#include "agent/registration.h"
#include "dmi/dmilink.h"

namespace agent {

CiRegistrar defaultCiRegistrar() { return {&DmiRegisterCi, &DmiUnregisterCi}; }

}  // namespace agent
