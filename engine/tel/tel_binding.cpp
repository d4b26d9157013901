// Binding TEL records to their connection: a record names its connection by number as the tester
// chose it, and is bound to that connection's id when its step is made or its run starts, so that
// closing a connection (which renumbers the later ones) never sends it to another Service Provider.
#include "connections/connection.h"
#include "engine/dte_connection.h"
#include "engine/dte_handle.h"
#include "tel/tel_command.h"

void DteBindTelRecords(DteTelCommand* records)
{
    if (records == nullptr) {
        return;
    }
    const std::uint16_t n = records[0].count == 0 ? 1 : records[0].count;
    for (std::uint16_t i = 0; i < n; ++i) {
        DteTelCommand& record = records[i];
        if (record.connectionId == 0) {
            const DteConnectionRef c = DteAcquireConnectionByNumber(record.connectionNumber);
            record.connectionId = DteConnectionId(c.get());
        }
    }
}

void DteBindTelSteps(DteHandle tel)
{
    if (DteGetHandleType(tel) != dte_handle_type::kTel) {
        return;
    }
    std::uint32_t key = 0;
    for (void* data = DteHandleFirst(tel, &key); data != nullptr; data = DteHandleNext(tel, &key)) {
        DteBindTelRecords(static_cast<DteTelStep*>(data)->commands);
    }
}
