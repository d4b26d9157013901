// DmiGetVersion, DmiGetConfig and DmiSetConfig as members of the command class family.
#include "commands/dmi2_config_commands.h"

#include "dmi/dmilink.h"
#include "dmi/dmistruct.h"
#include "commands/dmi2_log_frame.h"
#include "run/request_block.h"
#include "splog/sp_log.h"
#include "engine/dte_tel.h"

namespace {

DteUserIntendedError intendedOf(const DteTelCommand* records) { return records != nullptr ? records[0].userIntendedError : 0; }

// Only 0x203 corrupts the block of these commands.
void applyIllegalHandle(DteRequestBlock* block, DteUserIntendedError code)
{
    if (code == dte_intended::kIllegalHandle && block != nullptr) {
        block->target = DteInvalidIdMarker;
    }
}

const char* fileTypeText(std::uint32_t type)
{
    static constexpr const char* kTexts[] = {
        "        DMI MIF file name",        "        DMI MIF file contents",
        "        SNMP mapping file name",   "        SNMP mapping file contents",
        "        DMI GROUP file name",      "        DMI Group file contents",
        "        Vendor-format data file name", "        Vendor-formst data file contents",
    };
    return type >= 2 && type <= 9 ? kTexts[type - 2] : nullptr;
}

}  // namespace

// ---- DmiGetVersion ----

Dmi2GetVersionCmd::Dmi2GetVersionCmd(DteRequestBlock* block, const DteTelCommand* records) : context(GetMemoryContext(0))
{
    ApplyIntendedError(block, records);
    Submit(block);
}

Dmi2GetVersionCmd::Dmi2GetVersionCmd(DteRequestBlock* block) : context(GetMemoryContext(0)) { Submit(block); }

Dmi2GetVersionCmd::~Dmi2GetVersionCmd() { Release(); }

void Dmi2GetVersionCmd::Release()
{
    ReleaseDmiString(specLevel, context);
    ReleaseDmiString(description, context);
    ReleaseDmiFileTypeList(fileTypes, context);
    specLevel = nullptr;
    description = nullptr;
    fileTypes = nullptr;
}

void Dmi2GetVersionCmd::Submit(DteRequestBlock* block)
{
    Release();
    status = DmiGetVersion(block != nullptr ? block->target : 0, &specLevel, &description, &fileTypes);
}

void Dmi2GetVersionCmd::ApplyIntendedError(DteRequestBlock* block, const DteTelCommand* records)
{
    const DteUserIntendedError code = intendedOf(records);
    StoreIntended(code);
    applyIllegalHandle(block, code);
}

std::vector<std::uint32_t> Dmi2GetVersionCmd::IntendedErrors(const DteTelCommand*) { return {dte_intended::kIllegalHandle, 0}; }

void Dmi2GetVersionCmd::LogInput(const DteRequestBlock* block, const DteConnection* connection) const
{
    DteLogInputHead("DmiGetVersion", block, connection);
    DteLogInputTail(IntendedList());
}

void Dmi2GetVersionCmd::LogOutput() const
{
    DteLogOutputHead(status);
    DteLogLine("  dmiSpecLevel:  ");
    DteLogDmiString(specLevel, 4);
    DteLogLine("  description:  ");
    DteLogDmiString(description, 4);
    DteLogLine("  fileTypes:");
    DteLogLine("    [DmiFileTypeList]");
    if (fileTypes != nullptr) {
        DteLogFormat("      File Types Count: %u  ", fileTypes->count);
        DteLogBlankLine();
        for (std::uint32_t i = 0; fileTypes->list != nullptr && i < fileTypes->count; ++i) {
            DteLogLine("      [DmiFileType]");
            if (const char* text = fileTypeText(fileTypes->list[i])) {
                DteLogLine(text);
            }
            DteLogBlankLine();
        }
    } else {
        DteLogLine("      File Types Count: 0  ");
        DteLogLine("      <No File Types Supported>");
    }
    DteLogLine("  end fileTypes");
    DteLogOutputTail();
}

// ---- DmiGetConfig ----

Dmi2GetConfigCmd::Dmi2GetConfigCmd(DteRequestBlock* block, const DteTelCommand* records) : context(GetMemoryContext(0))
{
    ApplyIntendedError(block, records);
    Submit(block);
}

Dmi2GetConfigCmd::~Dmi2GetConfigCmd() { ReleaseDmiString(language, context); }

void Dmi2GetConfigCmd::Submit(DteRequestBlock* block)
{
    ReleaseDmiString(language, context);
    language = nullptr;
    status = DmiGetConfig(block != nullptr ? block->target : 0, &language);
}

void Dmi2GetConfigCmd::ApplyIntendedError(DteRequestBlock* block, const DteTelCommand* records)
{
    const DteUserIntendedError code = intendedOf(records);
    StoreIntended(code);
    applyIllegalHandle(block, code);
}

std::vector<std::uint32_t> Dmi2GetConfigCmd::IntendedErrors(const DteTelCommand*) { return {dte_intended::kIllegalHandle, 0}; }

void Dmi2GetConfigCmd::LogInput(const DteRequestBlock* block, const DteConnection* connection) const
{
    DteLogInputHead("DmiGetConfig", block, connection);
    DteLogInputTail(IntendedList());
}

void Dmi2GetConfigCmd::LogOutput() const
{
    DteLogOutputHead(status);
    DteLogLine("  language:  ");
    DteLogDmiString(language, 4);
    DteLogOutputTail();
}

// ---- DmiSetConfig ----

Dmi2SetConfigCmd::Dmi2SetConfigCmd(DteRequestBlock* block, const DteTelCommand* records)
{
    ApplyIntendedError(block, records);
    Submit(block);
}

void Dmi2SetConfigCmd::Submit(DteRequestBlock* block)
{
    status = DmiSetConfig(block != nullptr ? block->target : 0, block != nullptr ? block->language : nullptr);
}

void Dmi2SetConfigCmd::ApplyIntendedError(DteRequestBlock* block, const DteTelCommand* records)
{
    const DteUserIntendedError code = intendedOf(records);
    StoreIntended(code);
    applyIllegalHandle(block, code);
    if (block == nullptr || block->language == nullptr) {
        return;
    }
    if (code == dte_intended::kNullLanguage) {
        DteFreeDmiString(block->language);
        block->language = nullptr;
    } else if (code == dte_intended::kIllFormedLanguage) {
        DteFreeDmiString(block->language);
        block->language = DteNewDmiStringFromText(DteIllegalString);
    }
}

std::vector<std::uint32_t> Dmi2SetConfigCmd::IntendedErrors(const DteTelCommand*)
{
    return {dte_intended::kIllegalHandle, dte_intended::kNullLanguage, dte_intended::kIllFormedLanguage, 0};
}

void Dmi2SetConfigCmd::LogInput(const DteRequestBlock* block, const DteConnection* connection) const
{
    DteLogInputHead("DmiSetConfig", block, connection);
    DteLogBlankLine();
    DteLogLine("  language");
    DteLogDmiString(block != nullptr ? block->language : nullptr, 4);
    DteLogInputTail(IntendedList());
}

void Dmi2SetConfigCmd::LogOutput() const
{
    DteLogOutputHead(status);
    DteLogBlankLine();
    DteLogOutputTail();
}
