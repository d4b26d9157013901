// The list members of the command class family: what each sends, keeps and may be told to get
// wrong. Their SP-log lines are in dmi2_list_log.cpp, the browse scan's readers in
// dmi2_list_readers.cpp.
#include "commands/dmi2_list_commands.h"

#include "dmi/dmilink.h"
#include "engine/dte_tel.h"
#include "run/request_block.h"

namespace {

// How far into the request a list command's intended error may reach.
enum class ListDepth { Component, Group, Attribute };

DteUserIntendedError intendedOf(const DteTelCommand* records) { return records != nullptr ? records[0].userIntendedError : 0; }

// 0x203 the handle, 0x102 the component; groups and attributes also 0x104 the group; attributes
// also 0x100 the attribute. Other codes change nothing.
void corruptRequest(DteRequestBlock* block, DteUserIntendedError code, ListDepth depth)
{
    if (block == nullptr) {
        return;
    }
    switch (code) {
    case dte_intended::kIllegalHandle: block->target = DteInvalidIdMarker; break;
    case dte_intended::kComponentNotFound: block->componentId = DteInvalidIdMarker; break;
    case dte_intended::kGroupNotFound:
        if (depth != ListDepth::Component) {
            block->groupId = DteInvalidIdMarker;
        }
        break;
    case dte_intended::kAttributeNotFound:
        if (depth == ListDepth::Attribute) {
            block->attributeId = DteInvalidIdMarker;
        }
        break;
    default: break;
    }
}

constexpr std::uint32_t kRequestModeFirst = 1;

bool asksFirst(const DteTelCommand* command) { return command != nullptr && command->requestMode == kRequestModeFirst; }

// The block's two u16 flags, passed widened.
DmiBoolean widened(std::uint16_t flag) { return flag; }

}  // namespace

// ---- DmiListComponents ----

Dmi2ListComponentsCmd::Dmi2ListComponentsCmd(DteRequestBlock* block, const DteTelCommand* records)
    : context(GetMemoryContext(0))
{
    ApplyIntendedError(block, records);
    Submit(block);
}

Dmi2ListComponentsCmd::Dmi2ListComponentsCmd() : context(GetMemoryContext(0)) {}

Dmi2ListComponentsCmd::~Dmi2ListComponentsCmd() { ReleaseDmiComponentList(reply, context); }

void Dmi2ListComponentsCmd::Submit(DteRequestBlock* block)
{
    ReleaseDmiComponentList(reply, context);
    reply = nullptr;
    const DteRequestBlock none;
    const DteRequestBlock& b = block != nullptr ? *block : none;
    status = DmiListComponents(b.target, b.requestMode, b.maxCount, widened(b.getPragma), widened(b.getDescription),
                               b.componentId, &reply);
}

void Dmi2ListComponentsCmd::ApplyIntendedError(DteRequestBlock* block, const DteTelCommand* records)
{
    const DteUserIntendedError code = intendedOf(records);
    StoreIntended(code);
    corruptRequest(block, code, ListDepth::Component);
}

std::vector<std::uint32_t> Dmi2ListComponentsCmd::IntendedErrors(const DteTelCommand*)
{
    return {dte_intended::kIllegalHandle, dte_intended::kComponentNotFound, 0};
}

// ---- DmiListComponentsByClass ----

Dmi2ListComponentsByClassCmd::Dmi2ListComponentsByClassCmd(DteRequestBlock* block, const DteTelCommand* records)
    : context(GetMemoryContext(0))
{
    ApplyIntendedError(block, records);
    Submit(block);
}

Dmi2ListComponentsByClassCmd::~Dmi2ListComponentsByClassCmd() { ReleaseDmiComponentList(reply, context); }

void Dmi2ListComponentsByClassCmd::Submit(DteRequestBlock* block)
{
    ReleaseDmiComponentList(reply, context);
    reply = nullptr;
    const DteRequestBlock none;
    const DteRequestBlock& b = block != nullptr ? *block : none;
    status = DmiListComponentsByClass(b.target, b.requestMode, b.maxCount, widened(b.getPragma),
                                      widened(b.getDescription), b.componentId, b.className, b.keyList, &reply);
}

void Dmi2ListComponentsByClassCmd::ApplyIntendedError(DteRequestBlock* block, const DteTelCommand* records)
{
    const DteUserIntendedError code = intendedOf(records);
    StoreIntended(code);
    corruptRequest(block, code, ListDepth::Component);
}

std::vector<std::uint32_t> Dmi2ListComponentsByClassCmd::IntendedErrors(const DteTelCommand*)
{
    return {dte_intended::kIllegalHandle, dte_intended::kComponentNotFound, 0};
}

// ---- DmiListLanguages ----

Dmi2ListLanguagesCmd::Dmi2ListLanguagesCmd(DteRequestBlock* block, const DteTelCommand* records)
    : context(GetMemoryContext(0))
{
    ApplyIntendedError(block, records);
    Submit(block);
}

Dmi2ListLanguagesCmd::~Dmi2ListLanguagesCmd() { ReleaseDmiStringList(reply, context); }

void Dmi2ListLanguagesCmd::Submit(DteRequestBlock* block)
{
    ReleaseDmiStringList(reply, context);
    reply = nullptr;
    const DteRequestBlock none;
    const DteRequestBlock& b = block != nullptr ? *block : none;
    status = DmiListLanguages(b.target, b.maxCount, b.componentId, &reply);
}

void Dmi2ListLanguagesCmd::ApplyIntendedError(DteRequestBlock* block, const DteTelCommand* records)
{
    const DteUserIntendedError code = intendedOf(records);
    StoreIntended(code);
    corruptRequest(block, code, ListDepth::Component);
}

std::vector<std::uint32_t> Dmi2ListLanguagesCmd::IntendedErrors(const DteTelCommand*)
{
    return {dte_intended::kIllegalHandle, dte_intended::kComponentNotFound, 0};
}

// ---- DmiListClassNames ----

Dmi2ListClassNamesCmd::Dmi2ListClassNamesCmd(DteRequestBlock* block, const DteTelCommand* records)
    : context(GetMemoryContext(0))
{
    ApplyIntendedError(block, records);
    Submit(block);
}

Dmi2ListClassNamesCmd::~Dmi2ListClassNamesCmd() { ReleaseDmiClassNameList(reply, context); }

void Dmi2ListClassNamesCmd::Submit(DteRequestBlock* block)
{
    ReleaseDmiClassNameList(reply, context);
    reply = nullptr;
    const DteRequestBlock none;
    const DteRequestBlock& b = block != nullptr ? *block : none;
    status = DmiListClassNames(b.target, b.maxCount, b.componentId, &reply);
}

void Dmi2ListClassNamesCmd::ApplyIntendedError(DteRequestBlock* block, const DteTelCommand* records)
{
    const DteUserIntendedError code = intendedOf(records);
    StoreIntended(code);
    corruptRequest(block, code, ListDepth::Component);
}

std::vector<std::uint32_t> Dmi2ListClassNamesCmd::IntendedErrors(const DteTelCommand* command)
{
    return Dmi2ListLanguagesCmd::IntendedErrors(command);
}

// ---- DmiListGroups ----

Dmi2ListGroupsCmd::Dmi2ListGroupsCmd(DteRequestBlock* block, const DteTelCommand* records)
    : context(GetMemoryContext(0))
{
    ApplyIntendedError(block, records);
    Submit(block);
}

Dmi2ListGroupsCmd::Dmi2ListGroupsCmd() : context(GetMemoryContext(0)) {}

Dmi2ListGroupsCmd::~Dmi2ListGroupsCmd() { ReleaseDmiGroupList(reply, context); }

void Dmi2ListGroupsCmd::Submit(DteRequestBlock* block)
{
    ReleaseDmiGroupList(reply, context);
    reply = nullptr;
    const DteRequestBlock none;
    const DteRequestBlock& b = block != nullptr ? *block : none;
    status = DmiListGroups(b.target, b.requestMode, b.maxCount, widened(b.getPragma), widened(b.getDescription),
                           b.componentId, b.groupId, &reply);
}

void Dmi2ListGroupsCmd::ApplyIntendedError(DteRequestBlock* block, const DteTelCommand* records)
{
    const DteUserIntendedError code = intendedOf(records);
    StoreIntended(code);
    corruptRequest(block, code, ListDepth::Group);
}

// A group id is not read in request mode First, so a wrong one is not offered there.
std::vector<std::uint32_t> Dmi2ListGroupsCmd::IntendedErrors(const DteTelCommand* command)
{
    std::vector<std::uint32_t> list{dte_intended::kIllegalHandle, dte_intended::kComponentNotFound};
    if (!asksFirst(command)) {
        list.push_back(dte_intended::kGroupNotFound);
    }
    list.push_back(0);
    return list;
}

// ---- DmiListAttributes ----

Dmi2ListAttributesCmd::Dmi2ListAttributesCmd(DteRequestBlock* block, const DteTelCommand* records)
    : context(GetMemoryContext(0))
{
    ApplyIntendedError(block, records);
    Submit(block);
}

Dmi2ListAttributesCmd::Dmi2ListAttributesCmd() : context(GetMemoryContext(0)) {}

Dmi2ListAttributesCmd::~Dmi2ListAttributesCmd() { ReleaseDmiAttributeList(reply, context); }

void Dmi2ListAttributesCmd::Submit(DteRequestBlock* block)
{
    ReleaseDmiAttributeList(reply, context);
    reply = nullptr;
    const DteRequestBlock none;
    const DteRequestBlock& b = block != nullptr ? *block : none;
    status = DmiListAttributes(b.target, b.requestMode, b.maxCount, widened(b.getPragma), widened(b.getDescription),
                               b.componentId, b.groupId, b.attributeId, &reply);
}

void Dmi2ListAttributesCmd::ApplyIntendedError(DteRequestBlock* block, const DteTelCommand* records)
{
    const DteUserIntendedError code = intendedOf(records);
    StoreIntended(code);
    corruptRequest(block, code, ListDepth::Attribute);
}

// An attribute id is not read in request mode First, so a wrong one is not offered there.
std::vector<std::uint32_t> Dmi2ListAttributesCmd::IntendedErrors(const DteTelCommand* command)
{
    std::vector<std::uint32_t> list{dte_intended::kIllegalHandle, dte_intended::kComponentNotFound,
                                    dte_intended::kGroupNotFound};
    if (!asksFirst(command)) {
        list.push_back(dte_intended::kAttributeNotFound);
    }
    list.push_back(0);
    return list;
}
