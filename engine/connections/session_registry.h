// The session registry: the connections that DmiRegister commands of a running TEL opened, so
// that a later DmiUnregister finds and closes them. Each cell is keyed by its connection's id,
// holds the connection (and its reference) and carries the session's state in its state word.
#pragma once

#include <cstdint>

#include "engine/dte_types.h"
#include "pool/keyed_list.h"

struct DteConnection;

inline constexpr std::uint32_t kDteSessionRegistering = 1;
inline constexpr std::uint32_t kDteSessionRegistered = 2;
inline constexpr std::uint32_t kDteSessionExamined = 3;
inline constexpr std::uint32_t kDteSessionUnregistered = 4;

// The registry's list (type 0xA00B), for walks under its lock.
DteKeyedList& DteSessionRegistry();
// Appends the session with the state word; the registry takes over the caller's reference
// (DteConstructConnection's). On failure the connection is destroyed and the status returned.
DteStatus DteRegistryAppend(DteConnection* session, std::uint32_t state);
void DteRegistrySetState(const DteConnection* session, std::uint32_t state);
std::uint32_t DteRegistryState(const DteConnection* session);
// Walks the registry in order: each session in state 2 is examined (state 3); the first whose
// node equals the given texts is the match and keeps state 3, the others go back to 2. Null when
// none matches. The match stays alive while it is in the registry.
DteConnection* DteRegistryClaimMatch(const char* target, const char* rpcType, const char* transport);
// State 4: takes the session out of the registry and destroys it (unregistering a handle it
// still has).
void DteRegistryRemove(DteConnection* session);
// Destroys every session and empties the registry (shut-down).
void DteDestroySessions();
std::uint32_t DteSessionCount();
