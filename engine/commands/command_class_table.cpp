// The command class family's table: one row per member, chosen by command code.
#include <array>
#include <mutex>

#include "commands/command_class.h"
#include "commands/dmi2_attribute_commands.h"
#include "commands/dmi2_config_commands.h"
#include "commands/dmi2_database_commands.h"
#include "commands/dmi2_list_commands.h"
#include "commands/dmi2_row_commands.h"
#include "engine/dte_tel.h"

namespace {

constexpr DteCommandCode kRegister = 0x1001;
constexpr DteCommandCode kUnregister = 0x1002;

// Members of further command families join this table with one row each.
constexpr std::array kMembers{
    DteClassOf<Dmi2GetVersionCmd>(Dmi2GetVersionCmd::kCode),
    DteClassOf<Dmi2GetConfigCmd>(Dmi2GetConfigCmd::kCode),
    DteClassOf<Dmi2SetConfigCmd>(Dmi2SetConfigCmd::kCode),
    DteClassOf<Dmi2ListComponentsCmd>(Dmi2ListComponentsCmd::kCode),
    DteClassOf<Dmi2ListComponentsByClassCmd>(Dmi2ListComponentsByClassCmd::kCode),
    DteClassOf<Dmi2ListLanguagesCmd>(Dmi2ListLanguagesCmd::kCode),
    DteClassOf<Dmi2ListClassNamesCmd>(Dmi2ListClassNamesCmd::kCode),
    DteClassOf<Dmi2ListGroupsCmd>(Dmi2ListGroupsCmd::kCode),
    DteClassOf<Dmi2ListAttributesCmd>(Dmi2ListAttributesCmd::kCode),
    DteClassOf<Dmi2GetAttributeCmd>(Dmi2GetAttributeCmd::kCode),
    DteClassOf<Dmi2SetAttributeCmd>(Dmi2SetAttributeCmd::kCode),
    DteClassOf<Dmi2GetMultipleCmd>(Dmi2GetMultipleCmd::kCode),
    DteClassOf<Dmi2SetMultipleCmd>(Dmi2SetMultipleCmd::kCode),
    DteClassOf<Dmi2AddRowCmd>(Dmi2AddRowCmd::kCode),
    DteClassOf<Dmi2DeleteRowCmd>(Dmi2DeleteRowCmd::kCode),
    DteClassOf<Dmi2AddComponentCmd>(Dmi2AddComponentCmd::kCode),
    DteClassOf<Dmi2AddLanguageCmd>(Dmi2AddLanguageCmd::kCode),
    DteClassOf<Dmi2AddGroupCmd>(Dmi2AddGroupCmd::kCode),
    DteClassOf<Dmi2DeleteComponentCmd>(Dmi2DeleteComponentCmd::kCode),
    DteClassOf<Dmi2DeleteLanguageCmd>(Dmi2DeleteLanguageCmd::kCode),
    DteClassOf<Dmi2DeleteGroupCmd>(Dmi2DeleteGroupCmd::kCode),
};

struct IntendedBuffer {
    std::mutex mutex;
    std::vector<std::uint32_t> list;
};

IntendedBuffer& intendedBuffer()
{
    static IntendedBuffer buffer;
    return buffer;
}

}  // namespace

const DteCommandClass* DteFindCommandClass(DteCommandCode code)
{
    for (const DteCommandClass& member : kMembers) {
        if (member.code == code) {
            return &member;
        }
    }
    return nullptr;
}

void* DteCreateCommandObject(DteCommandCode code, DteRequestBlock* block, const DteTelCommand* records)
{
    const DteCommandClass* member = DteFindCommandClass(code);
    return member != nullptr ? member->create(block, records) : nullptr;
}

void DteSubmitCommandObject(DteCommandCode code, void* object, DteRequestBlock* block)
{
    const DteCommandClass* member = DteFindCommandClass(code);
    if (member != nullptr && object != nullptr) {
        member->submit(object, block);
    }
}

DmiErrorStatus DteCommandObjectStatus(DteCommandCode code, const void* object)
{
    const DteCommandClass* member = DteFindCommandClass(code);
    return member != nullptr && object != nullptr ? member->status(object) : 0;
}

void DteDestroyCommandObject(DteCommandCode code, void* object)
{
    const DteCommandClass* member = DteFindCommandClass(code);
    if (member != nullptr && object != nullptr) {
        member->destroy(object);
    }
}

const std::uint32_t* DteGetIntendedErrors(const DteTelCommand* command)
{
    IntendedBuffer& buffer = intendedBuffer();
    std::lock_guard lock(buffer.mutex);
    buffer.list.clear();
    if (command == nullptr) {
        return nullptr;
    }
    const DteCommandCode code = command->command;
    if (code == kRegister) {
        buffer.list = {0};
    } else if (code == kUnregister) {
        buffer.list = {0x203, 0};
    } else if (const DteCommandClass* member = DteFindCommandClass(code == 0x2004 ? 0x2003 : code)) {
        buffer.list = member->intendedErrors(command);
    }
    return buffer.list.empty() ? nullptr : buffer.list.data();
}

void DteFreeIntendedErrors()
{
    IntendedBuffer& buffer = intendedBuffer();
    std::lock_guard lock(buffer.mutex);
    std::vector<std::uint32_t>().swap(buffer.list);
}
