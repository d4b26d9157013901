// TEL command records and steps: making, deep-copying and freeing them.
#include <cstdlib>
#include <cstring>
#include <new>

#include "dmi/dmistruct.h"
#include "tel/tel_command.h"

namespace {

char* copyText(const char* text, bool& ok)
{
    if (text == nullptr) {
        return nullptr;
    }
    char* copy = strdup(text);
    ok = ok && copy != nullptr;
    return copy;
}

DmiAttributeValues* copyValues(const DmiAttributeValues* source, bool& ok)
{
    if (source == nullptr) {
        return nullptr;
    }
    DmiAttributeValues* copy = DteAllocAttributeValues(source->count);
    if (copy == nullptr || DteCopyAttributeValues(copy, source) == 0) {
        DteFreeAttributeValues(copy, 1);
        ok = false;
        return nullptr;
    }
    return copy;
}

DmiFileDataList* copyFiles(const DmiFileDataList* source, bool& ok)
{
    if (source == nullptr) {
        return nullptr;
    }
    DmiFileDataList* copy = DteAllocFileDataList(source->count);
    if (copy == nullptr || DteCopyFileDataList(copy, source) == 0) {
        DteFreeFileDataList(copy, 1);
        ok = false;
        return nullptr;
    }
    return copy;
}

DteKeyValueList* copyKeyList(const DteKeyValueList* source, bool& ok)
{
    if (source == nullptr) {
        return nullptr;
    }
    auto* copy = new (std::nothrow) DteKeyValueList(*source);
    if (copy == nullptr || (source->values != nullptr && copy->values == nullptr)) {
        delete copy;
        ok = false;
        return nullptr;
    }
    return copy;
}

// Frees what one record owns and clears those fields.
void freeOwned(DteTelCommand& record)
{
    std::free(record.componentPath);
    std::free(record.componentName);
    std::free(record.secondText);
    std::free(record.classOrLanguage);
    record.componentPath = nullptr;
    record.componentName = nullptr;
    record.secondText = nullptr;
    record.classOrLanguage = nullptr;
    DteFreeFileDataList(record.files, 1);
    record.files = nullptr;
    DteFreeAttributeValues(record.values, 1);
    record.values = nullptr;
    delete record.keyList;
    record.keyList = nullptr;
}

}  // namespace

DteTelCommand* DteInitTelCommands(DteTelCommand* array, std::uint16_t n)
{
    if (n == 0) {
        return array;
    }
    // A new array's records start out as DteTelCommand{}; a given array's are made so.
    const bool made = array == nullptr;
    if (made) {
        array = new (std::nothrow) DteTelCommand[n];
        if (array == nullptr) {
            return nullptr;
        }
    }
    for (std::uint16_t i = 0; i < n; ++i) {
        if (!made) {
            array[i] = DteTelCommand{};
        }
        array[i].count = n;
    }
    return array;
}

DteTelCommand* DteNewTelCommand() { return DteInitTelCommands(nullptr, 1); }

std::uint16_t DteCopyTelCommand(DteTelCommand* target, const DteTelCommand* source)
{
    if (target == nullptr || source == nullptr || target == source) {
        return 0;
    }
    freeOwned(*target);
    *target = *source;
    bool ok = true;
    target->componentPath = copyText(source->componentPath, ok);
    target->componentName = copyText(source->componentName, ok);
    target->secondText = copyText(source->secondText, ok);
    target->classOrLanguage = copyText(source->classOrLanguage, ok);
    target->values = copyValues(source->values, ok);
    target->keyList = copyKeyList(source->keyList, ok);
    target->files = copyFiles(source->files, ok);
    return ok ? 1 : 0;
}

void DteFreeTelCommands(DteTelCommand* array, std::uint16_t freeArray)
{
    if (array == nullptr) {
        return;
    }
    const std::uint16_t n = array[0].count == 0 ? 1 : array[0].count;
    for (std::uint16_t i = 0; i < n; ++i) {
        freeOwned(array[i]);
    }
    if (freeArray != 0) {
        delete[] array;
    }
}

DteTelStep* DteNewTelStep(DteTelCommand* commands)
{
    auto* step = new (std::nothrow) DteTelStep;
    if (step != nullptr) {
        step->commands = commands;
    }
    return step;
}

void DteFreeTelStep(DteTelStep* step)
{
    if (step == nullptr) {
        return;
    }
    DteFreeTelCommands(step->commands, 1);
    delete step;
}
