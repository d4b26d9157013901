// The agent's component with the local Service Provider: adding it from orva.mif when its class
// is not listed, registering the component interface for groups 4, 6 and 12, and withdrawing
// that registration at shut-down.
#pragma once

#include <string>

#include "dmi/dmitypes.h"

namespace agent {

inline constexpr const char* kAdapterClassName = "ORVA|Network Adapter 802 Port|001";
inline constexpr const char* kMifFileName = "orva.mif";
inline constexpr std::size_t kMaxMifPath = 260;

// How the component interface reaches the Service Provider. The default calls the client
// library; tests may put their own in place.
struct CiRegistrar {
    DmiErrorStatus (*registerCi)(DmiRegisterInfo* info, DmiHandle* ciHandle, DmiString** specLevel);
    DmiErrorStatus (*unregisterCi)(DmiHandle ciHandle);
};
CiRegistrar defaultCiRegistrar();
// Puts a registrar in place; returns the previous one.
CiRegistrar SetCiRegistrar(const CiRegistrar& registrar);

// 0 registered, 1 not (the caller retries).
int RegisterWithServiceProvider();
// Opens a management session (handle is 0 when none opened) and lists the components of the
// adapter's class after the SP's own component 1.
DmiErrorStatus OpenSessionAndFindComponent(DmiHandle& handle, DmiComponentList*& list);
// Adds the component when the list holds none, then registers the component interface.
DmiErrorStatus InstallAndRegisterComponent(DmiHandle handle, const DmiComponentList* list);
// 0 built, 1 when an allocation failed; release with ReleaseRegisterInfo.
int BuildRegisterInfo(DmiId componentId, DmiRegisterInfo*& info);
void ReleaseRegisterInfo(DmiRegisterInfo* info);
// (4, 0), (6, 0), (12, 0): the three groups, each whole.
void FillAccessList(DmiAccessDataList& list);
void UnregisterFromServiceProvider();
// True while the Service Provider still calls this agent for its component: a get of the first
// port's index reaches the agent's own callback. False when the SP lost the registration, the
// component, or cannot be reached.
bool RegistrationAnswers();

// The program's folder followed by "orva.mif"; "?" instead when that path would not fit.
std::string BuildMifPath();

}  // namespace agent
