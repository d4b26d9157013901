// The internal database of a connection as the windows change it: installing a component from
// its MIF or BIF file (with the component's expectation file), uninstalling it, aligning internal
// component ids with the Service Provider's, and deleting a whole database.
//
// Every connection owns two databases of one shape: its internal database and its browse cache
// (DteGetConnectionDatabase, DteGetConnectionBrowseCache). One install, uninstall or database
// deletion runs at a time, whichever thread asks; a second one from the windows is refused with
// 0x6000052D ("Component installation system already active").
#pragma once

#include <cstdint>

#include "engine/dte_types.h"

struct DteConnection;

namespace dte_status {
inline constexpr DteStatus kInstallActive = 0x6000052D;
inline constexpr DteStatus kDatabaseNotFound = 0x60000521;
inline constexpr DteStatus kNotADatabase = 0x60000523;
inline constexpr DteStatus kNoBifAndNoCompile = 0x60000A03;
inline constexpr DteStatus kCompiledButNoBif = 0x60000A05;
inline constexpr DteStatus kExpectationNotFound = 0x60000801;
}  // namespace dte_status

// Installs the component of a MIF or BIF file into the connection's internal database.
//
// The compiled form is the file beside the path with the extension BIF, or BEQ when the path
// contains "REQ" in any case; it is found without regard to case. The MIF is compiled only when
// no such file opens, and the file compiled for the install is removed afterwards (one that was
// there before stays). The component's expectation file is applied (a faulty one is reported by
// its status 0x60000802-0x60000806 while the component stays installed). With auto-alignment off
// the component gets the id after the database's last one and counts as installed; with it on it
// takes the id of the Service Provider's component of the same name and group count (waiting for
// the connection's browse scan to list components and groups), else the largest id + 1, not
// installed. Browser updates are posted on channel 2. The new id goes to *componentId when given.
// Statuses: 0; 0x6000052D another install runs; 0x60000D03 no connection or path; 0x60000606
// the database cannot be made; 0x60000523 the connection's database is no database; 0x60000A03
// no BIF and the MIF does not compile; 0x60000A05 compiled but no BIF opens; 0x60000703 no
// memory; the loaders' 0x600005xx codes for a faulty BIF (nothing is installed then).
DteStatus DteDbInstallComponent(const char* path, DteConnection* connection, std::uint32_t* componentId);

// Removes the component from the connection's internal database and posts the component-removed
// update for it (also when it was not there). 1 when it was there and is removed; 0 otherwise,
// and 0 without anything done while another install, uninstall or deletion runs.
std::uint16_t DteDbUninstallComponent(std::uint32_t componentId, DteConnection* connection);

// Frees every component of a database and its handle: 0; 0x6000052D while an install,
// uninstall or deletion runs; 0x60000521 for a handle that is no database.
DteStatus DteDeleteDatabase(DteHandle database);

// The auto-alignment switch (default 0); a set while an install runs is ignored.
void DteSetAutoAlignment(std::uint16_t on);
std::uint16_t DteGetAutoAlignment();

// Gives the internal components that are not installed the ids of same-named Service Provider
// components with the same group count (the first free match in browse-cache order), the
// others the ids after the largest; sorts the database by id. 0, 0x60000703 when memory failed
// (no id changed), or 0x60000523 when the connection has no internal database.
DteStatus DteDbAlignComponentIds(DteConnection* connection);
