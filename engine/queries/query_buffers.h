// The engine buffers of the window queries, one per kind of answer: each keeps the last answer of
// its kind until the next call of that kind or shut-down. Keeping a new answer frees the one
// before. Window thread only, like the queries.
#pragma once

#include <cstdint>
#include <vector>

#include "dmi/dmitypes.h"
#include "engine/dte_info_records.h"
#include "engine/dte_queries.h"

const DteComponentInfo* DteKeepComponentInfo(DteComponentInfo* info);
const DteGroupInfo* DteKeepGroupInfo(DteGroupInfo* info);
const DteAttributeInfo* DteKeepAttributeInfo(DteAttributeInfo* info);
// A value record whose value (a DmiDataUnion made with DteResetDataUnion) the buffer owns.
const DteValueRecord* DteKeepValueRecord(DteValueRecord* value);
// Copies of a row's key values and the pointers into them.
struct DteRowKeyCopies {
    DteRowKeyCopies() = default;
    DteRowKeyCopies(const DteRowKeyCopies&) = delete;
    DteRowKeyCopies& operator=(const DteRowKeyCopies&) = delete;
    ~DteRowKeyCopies();

    DmiAttributeValues* values = nullptr;  // owned
    std::vector<void*> pointers;
};
void* const* DteKeepRowKeyValues(DteRowKeyCopies* keys);
// Arrays of entries, ended by an entry with id 0 (components) or group id 0 (groups).
const DteComponentInfo* DteKeepCandidateComponents(DteComponentInfo* entries, std::uint32_t count);
const DteGroupInfo* DteKeepCandidateGroups(DteGroupInfo* entries, std::uint32_t count);
// The commands list: a buffer of kDteCandidateCommandSlots words, cleared.
std::uint32_t* DteCandidateCommandBuffer();
const DteFileTypeList* DteKeepFileTypes(DteFileTypeList* types);
// Frees the candidate arrays' entries (as kept above).
void DteFreeCandidateComponents(DteComponentInfo* entries, std::uint32_t count);
void DteFreeCandidateGroups(DteGroupInfo* entries, std::uint32_t count);
