// DmiAddComponent, DmiAddLanguage, DmiAddGroup, DmiDeleteComponent, DmiDeleteLanguage and
// DmiDeleteGroup as members of the command class family: what each sends, keeps and may be told
// to get wrong. Their SP-log lines are in dmi2_database_log.cpp.
#include "commands/dmi2_database_commands.h"

#include "commands/dmi2_intended_effects.h"
#include "dmi/dmilink.h"
#include "dmi/dmistruct.h"
#include "engine/dte_request.h"
#include "engine/dte_tel.h"

namespace {

using namespace dte_intended;

constexpr std::uint32_t kNoSuchFileType = 19;

DteUserIntendedError intendedOf(const DteTelCommand* records) { return records != nullptr ? records[0].userIntendedError : 0; }

// 0x203 the handle and 0x102 the component (those of the block).
void applyIds(DteRequestBlock* block, DteUserIntendedError code, bool component)
{
    if (block == nullptr) {
        return;
    }
    if (code == kIllegalHandle) {
        block->target = DteInvalidIdMarker;
    } else if (component && code == kComponentNotFound) {
        block->componentId = DteInvalidIdMarker;
    }
}

// The offered list of an add command: 0x20d only when a file entry is of a name type.
std::vector<std::uint32_t> addOffered(const DteTelCommand* command, bool component, bool unlisted)
{
    std::vector<std::uint32_t> list{kIllegalHandle};
    if (component) {
        list.push_back(kComponentNotFound);
    }
    if (command != nullptr && DteHasNameTypeFile(command->files)) {
        list.push_back(kFileError);
    }
    list.push_back(kInvalidFileType);
    if (unlisted) {
        list.push_back(kFileTypeNotSupported);
    }
    list.push_back(0);
    return list;
}

}  // namespace

// ---- what the add commands share ----

Dmi2AddCmdBase::Dmi2AddCmdBase() : context(GetMemoryContext(0)) {}

Dmi2AddCmdBase::~Dmi2AddCmdBase() { ReleaseErrors(); }

void Dmi2AddCmdBase::ReleaseErrors()
{
    ReleaseDmiStringList(errors, context);
    errors = nullptr;
}

void Dmi2AddCmdBase::ApplyFileError(DteRequestBlock* block, DteUserIntendedError code, bool unlisted)
{
    if (block == nullptr) {
        return;
    }
    if (code == kFileError) {
        DteIllegalFileNames(block->files);
    } else if (code == kInvalidFileType) {
        DteSetFirstFileType(block->files, kNoSuchFileType);
    } else if (unlisted && code == kFileTypeNotSupported && block->files != nullptr && block->files->count > 0) {
        // A type the Service Provider does not list; when it lists every one there is, the
        // command is not sent (its log says so) rather than sent with a type that is no file type.
        const std::uint32_t type = DteFindUnsupportedFileType(block);
        if (type != 0) {
            DteSetFirstFileType(block->files, type);
        } else {
            noUnlistedType_ = true;
        }
    }
}

// ---- DmiAddComponent ----

Dmi2AddComponentCmd::Dmi2AddComponentCmd(DteRequestBlock* block, const DteTelCommand* records)
{
    ApplyIntendedError(block, records);
    Submit(block);
}

Dmi2AddComponentCmd::Dmi2AddComponentCmd(DteRequestBlock* block) { Submit(block); }

void Dmi2AddComponentCmd::Submit(DteRequestBlock* block)
{
    ReleaseErrors();
    componentId = 0;
    if (noUnlistedType_) {
        status = kDteNoUnlistedFileType;
        return;
    }
    status = DmiAddComponent(block != nullptr ? block->target : 0, block != nullptr ? block->files : nullptr, &componentId,
                             &errors);
}

void Dmi2AddComponentCmd::ApplyIntendedError(DteRequestBlock* block, const DteTelCommand* records)
{
    const DteUserIntendedError code = intendedOf(records);
    StoreIntended(code);
    applyIds(block, code, false);
    ApplyFileError(block, code, true);
}

std::vector<std::uint32_t> Dmi2AddComponentCmd::IntendedErrors(const DteTelCommand* command)
{
    return addOffered(command, false, true);
}

// ---- DmiAddLanguage ----

Dmi2AddLanguageCmd::Dmi2AddLanguageCmd(DteRequestBlock* block, const DteTelCommand* records)
{
    ApplyIntendedError(block, records);
    Submit(block);
}

void Dmi2AddLanguageCmd::Submit(DteRequestBlock* block)
{
    ReleaseErrors();
    if (noUnlistedType_) {
        status = kDteNoUnlistedFileType;
        return;
    }
    status = DmiAddLanguage(block != nullptr ? block->target : 0, block != nullptr ? block->files : nullptr,
                            block != nullptr ? block->componentId : 0, &errors);
}

void Dmi2AddLanguageCmd::ApplyIntendedError(DteRequestBlock* block, const DteTelCommand* records)
{
    const DteUserIntendedError code = intendedOf(records);
    StoreIntended(code);
    applyIds(block, code, true);
    ApplyFileError(block, code, true);
}

std::vector<std::uint32_t> Dmi2AddLanguageCmd::IntendedErrors(const DteTelCommand* command)
{
    return addOffered(command, true, true);
}

// ---- DmiAddGroup ----

Dmi2AddGroupCmd::Dmi2AddGroupCmd(DteRequestBlock* block, const DteTelCommand* records)
{
    ApplyIntendedError(block, records);
    Submit(block);
}

void Dmi2AddGroupCmd::Submit(DteRequestBlock* block)
{
    ReleaseErrors();
    groupId = 0;
    status = DmiAddGroup(block != nullptr ? block->target : 0, block != nullptr ? block->files : nullptr,
                         block != nullptr ? block->componentId : 0, &groupId, &errors);
}

void Dmi2AddGroupCmd::ApplyIntendedError(DteRequestBlock* block, const DteTelCommand* records)
{
    const DteUserIntendedError code = intendedOf(records);
    StoreIntended(code);
    applyIds(block, code, true);
    ApplyFileError(block, code, false);
}

std::vector<std::uint32_t> Dmi2AddGroupCmd::IntendedErrors(const DteTelCommand* command)
{
    return addOffered(command, true, false);
}

// ---- DmiDeleteComponent ----

Dmi2DeleteComponentCmd::Dmi2DeleteComponentCmd(DteRequestBlock* block, const DteTelCommand* records)
{
    ApplyIntendedError(block, records);
    Submit(block);
}

Dmi2DeleteComponentCmd::Dmi2DeleteComponentCmd(DteRequestBlock* block) { Submit(block); }

void Dmi2DeleteComponentCmd::Submit(DteRequestBlock* block)
{
    status = DmiDeleteComponent(block != nullptr ? block->target : 0, block != nullptr ? block->componentId : 0);
}

void Dmi2DeleteComponentCmd::ApplyIntendedError(DteRequestBlock* block, const DteTelCommand* records)
{
    const DteUserIntendedError code = intendedOf(records);
    StoreIntended(code);
    applyIds(block, code, true);
    if (block != nullptr && code == kCannotUninstallSp) {
        block->componentId = 1;  // the Service Provider's own component
    }
}

std::vector<std::uint32_t> Dmi2DeleteComponentCmd::IntendedErrors(const DteTelCommand*)
{
    return {kIllegalHandle, kComponentNotFound, kCannotUninstallSp, 0};
}

// ---- DmiDeleteLanguage ----

Dmi2DeleteLanguageCmd::Dmi2DeleteLanguageCmd(DteRequestBlock* block, const DteTelCommand* records)
{
    ApplyIntendedError(block, records);
    Submit(block);
}

void Dmi2DeleteLanguageCmd::Submit(DteRequestBlock* block)
{
    status = DmiDeleteLanguage(block != nullptr ? block->target : 0, block != nullptr ? block->language : nullptr,
                               block != nullptr ? block->componentId : 0);
}

void Dmi2DeleteLanguageCmd::ApplyIntendedError(DteRequestBlock* block, const DteTelCommand* records)
{
    const DteUserIntendedError code = intendedOf(records);
    StoreIntended(code);
    applyIds(block, code, true);
}

std::vector<std::uint32_t> Dmi2DeleteLanguageCmd::IntendedErrors(const DteTelCommand*)
{
    return {kIllegalHandle, kComponentNotFound, 0};
}

// ---- DmiDeleteGroup ----

Dmi2DeleteGroupCmd::Dmi2DeleteGroupCmd(DteRequestBlock* block, const DteTelCommand* records)
{
    ApplyIntendedError(block, records);
    Submit(block);
}

void Dmi2DeleteGroupCmd::Submit(DteRequestBlock* block)
{
    status = DmiDeleteGroup(block != nullptr ? block->target : 0, block != nullptr ? block->componentId : 0,
                            block != nullptr ? block->groupId : 0);
}

void Dmi2DeleteGroupCmd::ApplyIntendedError(DteRequestBlock* block, const DteTelCommand* records)
{
    const DteUserIntendedError code = intendedOf(records);
    StoreIntended(code);
    applyIds(block, code, true);
    if (block == nullptr) {
        return;
    }
    if (code == kGroupNotFound) {
        block->groupId = DteInvalidIdMarker;
    } else if (code == kCannotUninstallGroup) {
        block->groupId = 1;
    }
}

std::vector<std::uint32_t> Dmi2DeleteGroupCmd::IntendedErrors(const DteTelCommand*)
{
    return {kIllegalHandle, kComponentNotFound, kGroupNotFound, kCannotUninstallGroup, 0};
}
