// The window queries' buffers (module state in one place) and their freeing at shut-down.
#include "queries/query_buffers.h"

#include <array>
#include <cstdlib>

#include "commands/command_class.h"
#include "dmi/dmistruct.h"
#include "queries/info_records.h"
#include "startup/startup_steps.h"

namespace {

void freeValueRecord(DteValueRecord* value)
{
    if (value != nullptr) {
        DteFreeDataUnion(value->value, 1);
        std::free(value->reserved);
        delete value;
    }
}

void freeRowKeys(DteRowKeyCopies* keys) { delete keys; }

void freeFileTypes(DteFileTypeList* types)
{
    if (types != nullptr) {
        std::free(types->types);
        delete types;
    }
}

struct Buffers {
    DteComponentInfo* component = nullptr;
    DteGroupInfo* group = nullptr;
    DteAttributeInfo* attribute = nullptr;
    DteValueRecord* value = nullptr;
    DteRowKeyCopies* rowKeys = nullptr;
    DteComponentInfo* candidateComponents = nullptr;
    std::uint32_t candidateComponentCount = 0;
    DteGroupInfo* candidateGroups = nullptr;
    std::uint32_t candidateGroupCount = 0;
    std::array<std::uint32_t, kDteCandidateCommandSlots> candidateCommands{};
    DteFileTypeList* fileTypes = nullptr;
};

Buffers& buffers()
{
    static Buffers kept;
    return kept;
}

template <typename T, typename Free>
T* replace(T*& slot, T* next, Free free)
{
    free(slot);
    slot = next;
    return next;
}

}  // namespace

DteRowKeyCopies::~DteRowKeyCopies() { DteFreeAttributeValues(values, 1); }

const DteComponentInfo* DteKeepComponentInfo(DteComponentInfo* info)
{
    return replace(buffers().component, info, DteFreeComponentInfo);
}

const DteGroupInfo* DteKeepGroupInfo(DteGroupInfo* info) { return replace(buffers().group, info, DteFreeGroupInfo); }

const DteAttributeInfo* DteKeepAttributeInfo(DteAttributeInfo* info)
{
    return replace(buffers().attribute, info, DteFreeAttributeInfo);
}

const DteValueRecord* DteKeepValueRecord(DteValueRecord* value) { return replace(buffers().value, value, freeValueRecord); }

void* const* DteKeepRowKeyValues(DteRowKeyCopies* keys)
{
    DteRowKeyCopies* kept = replace(buffers().rowKeys, keys, freeRowKeys);
    return kept != nullptr ? kept->pointers.data() : nullptr;
}

void DteFreeCandidateComponents(DteComponentInfo* entries, std::uint32_t count)
{
    for (std::uint32_t i = 0; entries != nullptr && i < count; ++i) {
        std::free(entries[i].name);
        std::free(entries[i].classes);
    }
    delete[] entries;
}

void DteFreeCandidateGroups(DteGroupInfo* entries, std::uint32_t count)
{
    for (std::uint32_t i = 0; entries != nullptr && i < count; ++i) {
        DteFreeKeyEntries(entries[i].keys, entries[i].keyCount);
        std::free(entries[i].name);
        std::free(entries[i].className);
    }
    delete[] entries;
}

const DteComponentInfo* DteKeepCandidateComponents(DteComponentInfo* entries, std::uint32_t count)
{
    Buffers& b = buffers();
    DteFreeCandidateComponents(b.candidateComponents, b.candidateComponentCount);
    b.candidateComponents = entries;
    b.candidateComponentCount = entries != nullptr ? count : 0;
    return entries;
}

const DteGroupInfo* DteKeepCandidateGroups(DteGroupInfo* entries, std::uint32_t count)
{
    Buffers& b = buffers();
    DteFreeCandidateGroups(b.candidateGroups, b.candidateGroupCount);
    b.candidateGroups = entries;
    b.candidateGroupCount = entries != nullptr ? count : 0;
    return entries;
}

std::uint32_t* DteCandidateCommandBuffer()
{
    Buffers& b = buffers();
    b.candidateCommands.fill(0);
    return b.candidateCommands.data();
}

const DteFileTypeList* DteKeepFileTypes(DteFileTypeList* types) { return replace(buffers().fileTypes, types, freeFileTypes); }

void DteFreeQueryBuffers()
{
    DteKeepComponentInfo(nullptr);
    DteKeepGroupInfo(nullptr);
    DteKeepAttributeInfo(nullptr);
    DteKeepCandidateGroups(nullptr, 0);
    buffers().candidateCommands.fill(0);
    DteFreeIntendedErrors();
    DteKeepCandidateComponents(nullptr, 0);
    DteKeepRowKeyValues(nullptr);
    DteKeepValueRecord(nullptr);
    DteKeepFileTypes(nullptr);
}
