// Request blocks: initialising and freeing their members by mask.
#include "run/request_block.h"

#include <new>

#include "dmi/dmistruct.h"

DteRequestBlock* DteInitRequestBlock(DteRequestBlock* block)
{
    if (block == nullptr) {
        return new (std::nothrow) DteRequestBlock;
    }
    *block = DteRequestBlock{};
    return block;
}

void DteFreeRequestBlock(DteRequestBlock* block, std::int32_t mask)
{
    if (block == nullptr) {
        return;
    }
    if ((mask & kDteFreeFiles) != 0) {
        DteFreeFileDataList(block->files, 1);
        block->files = nullptr;
    }
    if ((mask & kDteFreeLanguage) != 0) {
        DteFreeDmiString(block->language);
        block->language = nullptr;
    }
    if ((mask & kDteFreeKeyList) != 0) {
        DteFreeAttributeValues(block->keyList, 1);
        block->keyList = nullptr;
    }
    if ((mask & kDteFreeClassName) != 0) {
        DteFreeDmiString(block->className);
        block->className = nullptr;
    }
    if ((mask & kDteFreeAttributeIds) != 0) {
        DteFreeAttributeIds(block->attributeIds, 1);
        block->attributeIds = nullptr;
    }
    if ((mask & kDteFreeRowData) != 0) {
        DteFreeMultiRowData(block->rowData, 1);
        block->rowData = nullptr;
    }
    if ((mask & kDteFreeRowRequest) != 0) {
        DteFreeMultiRowRequest(block->rowRequest, 1);
        block->rowRequest = nullptr;
    }
    if (mask < 0) {
        delete block;
    }
}
