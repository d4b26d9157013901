// The command class family's shared frame and request helpers.
#include "commands/dmi2_cmd_base.h"

#include <cstdlib>

#include "dmi/dmistruct.h"
#include "commands/dmi2_config_commands.h"
#include "run/request_block.h"

void Dmi2CmdBase::StoreIntended(const std::vector<DteUserIntendedError>& codes)
{
    intended_.clear();
    intended_.reserve(codes.size() + 1);
    for (DteUserIntendedError code : codes) {
        if (code != 0) {
            intended_.push_back(code);
        }
    }
    intended_.push_back(0);
}

DmiString* DteNewDmiStringFromText(const char* text)
{
    DmiString* made = nullptr;
    return DteSetDmiStringText(&made, text) != 0 ? made : nullptr;
}

void DteAddInvalidKey(DmiAttributeValues** slot)
{
    if (slot == nullptr || *slot == nullptr || (*slot)->count != 1) {
        return;
    }
    DmiAttributeValues* two = DteAllocAttributeValues(2);
    if (two == nullptr) {
        return;
    }
    DmiAttributeValues first{1, two->list};
    DteCopyAttributeValues(&first, *slot);
    two->list[1].id = DteInvalidIdMarker;
    two->list[1].data.type = DMI_DATATYPE_COUNTER;
    two->list[1].data.value.counter = DteInvalidIdMarker;
    two->count = 2;
    DteFreeAttributeValues(*slot, 1);
    *slot = two;
}

void DteSwapValueType(DmiDataUnion* value)
{
    if (value == nullptr) {
        return;
    }
    switch (value->type) {
    case DMI_DATATYPE_COUNTER: value->type = DMI_DATATYPE_GAUGE; break;
    case DMI_DATATYPE_GAUGE:
    case DMI_DATATYPE_INTEGER: value->type = DMI_DATATYPE_COUNTER; break;
    case DMI_DATATYPE_COUNTER64: value->type = DMI_DATATYPE_INTEGER64; break;
    case DMI_DATATYPE_INTEGER64: value->type = DMI_DATATYPE_COUNTER64; break;
    case DMI_DATATYPE_OCTETSTRING: value->type = DMI_DATATYPE_DISPLAYSTRING; break;
    case DMI_DATATYPE_DISPLAYSTRING: value->type = DMI_DATATYPE_OCTETSTRING; break;
    case DMI_DATATYPE_DATE: {
        // The date block is freed; the value word that pointed to it stays as the counter.
        const std::uint32_t word = value->value.counter;
        std::free(value->value.date);
        value->value.counter64 = 0;
        value->value.counter = word;
        value->type = DMI_DATATYPE_COUNTER;
        break;
    }
    default: break;
    }
}

std::uint32_t DteFindUnsupportedFileType(const DteRequestBlock* block)
{
    if (block == nullptr) {
        return 0;
    }
    // DmiGetVersion reads only the block's handle.
    Dmi2GetVersionCmd version(const_cast<DteRequestBlock*>(block));
    if (version.status != 0 || version.fileTypes == nullptr) {
        return 0;
    }
    const DmiFileTypeList& list = *version.fileTypes;
    if (list.count == 0 || list.list == nullptr) {
        return DMI_MIF_FILE_NAME;
    }
    for (std::uint32_t type = DMI_MIF_FILE_NAME; type <= DMI_VENDOR_FORMAT_FILE_DATA; ++type) {
        bool listed = false;
        for (std::uint32_t i = 0; i < list.count && !listed; ++i) {
            listed = list.list[i] == type;
        }
        if (!listed) {
            return type;
        }
    }
    return 0;
}
