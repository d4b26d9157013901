// The TEL file reader with a hook that sees every record once it and its parts are read, in
// file order: the load binds records there, while each is still at hand.
#pragma once

#include "engine/dte_types.h"

struct DteTelCommand;

struct DteTelRecordHook {
    void (*visit)(void* context, DteTelCommand& record);
    void* context;
};

// As DteReadTelFile; the hook (when given) is called for each record of a file that may still
// fail later, so it must change nothing but the record until the read has succeeded.
DteHandle DteReadTelFileWith(const char* path, DteStatus& status, const DteTelRecordHook* hook);
