// The file types that a connection's Service Provider accepts, asked with DmiGetVersion.
#include <cstdlib>
#include <new>

#include "commands/dmi2_config_commands.h"
#include "engine/dte_connection.h"
#include "engine/dte_queries.h"
#include "queries/query_buffers.h"

const DteFileTypeList* DteSpGetFileTypes(DteRequestBlock* block)
{
    DteKeepFileTypes(nullptr);
    if (block == nullptr || block->connection == nullptr) {
        return nullptr;
    }
    // The call goes to the connection's DMI handle; the block's target is put back afterwards.
    const std::uint32_t target = block->target;
    block->target = DteGetConnectionHandle(block->connection);
    Dmi2GetVersionCmd version(block);
    block->target = target;
    const DmiFileTypeList* listed = version.fileTypes;
    if (listed == nullptr) {
        return nullptr;
    }
    auto* types = new (std::nothrow) DteFileTypeList;
    if (types == nullptr) {
        return nullptr;
    }
    if (listed->count != 0 && listed->list != nullptr) {
        types->types = static_cast<std::uint32_t*>(std::calloc(listed->count, sizeof(std::uint32_t)));
        if (types->types == nullptr) {
            delete types;
            return nullptr;
        }
        for (std::uint32_t i = 0; i < listed->count; ++i) {
            types->types[i] = listed->list[i];
        }
        types->count = listed->count;
    }
    return DteKeepFileTypes(types);
}
