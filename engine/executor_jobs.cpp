// The jobs an executor runs: one command cell, or one connection's browse scan.
#include "thread_pool.h"

void DteExecuteCommand(void* cell)
{
    if (cell == nullptr) {
        return;
    }
}

void DteRunBrowseScan(void* connection)
{
    if (connection == nullptr) {
        return;
    }
}
