// The browse readers: the windows read a Service Provider's database from the connection's
// browse cache, which the connection's browse scan fills (components, then their groups, then
// their attributes). A reader first waits, polling, while the scan has not yet passed the level
// it reads; a scan that failed or ended never makes it wait.
//
// Each reader takes a request block with the connection and the component, group and attribute
// ids (Next: the record after the block's id of its level). The answer stays the engine's until
// the next read of its kind; null when nothing is found (the block's status is then unchanged).
// On success the block's status is 0, its cursor the component id and the id of the level read
// the record's. Called from the window thread.
#pragma once

#include <cstdint>

#include "engine/dte_info_records.h"
#include "engine/dte_request.h"

// The states of a connection's browse scan.
namespace dte_scan_state {
inline constexpr std::uint32_t kNotStarted = 256;  // a scan entered here builds a new cache
inline constexpr std::uint32_t kStarting = 257;
inline constexpr std::uint32_t kComponents = 512;  // also where a rescan is entered
inline constexpr std::uint32_t kGroups = 768;
inline constexpr std::uint32_t kAttributes = 1024;
inline constexpr std::uint32_t kFailed = 3584;     // set by the scan, or from outside to stop it
inline constexpr std::uint32_t kComplete = 3840;   // set by the scan, or from outside to stop it
inline constexpr std::uint32_t kDone = 3841;       // no scan runs
}  // namespace dte_scan_state

struct DteConnection;

// The connection's scan state (kDone for no connection).
std::uint32_t DteGetBrowseScanState(const DteConnection* connection);

const DteComponentInfo* DteBrowseFirstComponent(DteRequestBlock* block);
const DteComponentInfo* DteBrowseNextComponent(DteRequestBlock* block);
const DteComponentInfo* DteBrowseFindComponent(DteRequestBlock* block);
const DteGroupInfo* DteBrowseFirstGroup(DteRequestBlock* block);
const DteGroupInfo* DteBrowseNextGroup(DteRequestBlock* block);
const DteGroupInfo* DteBrowseFindGroup(DteRequestBlock* block);
const DteAttributeInfo* DteBrowseFirstAttribute(DteRequestBlock* block);
const DteAttributeInfo* DteBrowseNextAttribute(DteRequestBlock* block);
const DteAttributeInfo* DteBrowseFindAttribute(DteRequestBlock* block);

// Frees the three answers of the browse readers (shut-down).
void DteFreeBrowseBuffers();
