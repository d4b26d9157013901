// Installing and uninstalling a component on a connection's Service Provider outside any TEL.
#pragma once

#include <cstdint>

#include "dmi/dmitypes.h"

struct DteConnection;

// Sends the MIF by name (asName 1: its path) or as its whole contents; returns the component id
// the Service Provider gave, 0 on failure. The status receives the DMI status, or a failure
// status when nothing could be sent (0x60000704 no connection or path, 0x20D the file cannot be
// read, 0x204 no memory). After a success the connection's browse scan is asked to list again
// (its state has moved back when this returns).
std::uint32_t DteSpInstallComponent(const char* path, DteConnection* connection, DmiErrorStatus* status,
                                    std::uint16_t asName);
// The DMI status of DmiDeleteComponent; 0x60000704 when no connection is given.
DmiErrorStatus DteSpUninstallComponent(std::uint32_t componentId, const DteConnection* connection);
