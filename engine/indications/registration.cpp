// Handing the indication callbacks to the client library at start-up and stopping their
// delivery at shut-down.
#include "dmi/dmilink.h"
#include "engine/dte_indications.h"

namespace {

// In the order the client library takes them.
constexpr DmiIndicationCallbacks kCallbackTable{DteOnDeliverEvent,   DteOnComponentAdded, DteOnComponentDeleted,
                                                DteOnLanguageAdded,  DteOnLanguageDeleted, DteOnGroupAdded,
                                                DteOnGroupDeleted,   DteOnSubscriptionNotice};

}  // namespace

DteStatus DteRegisterIndications()
{
    const DmiErrorStatus status = SetIndicationCallbacks(&kCallbackTable, 0);
    if (status == 0) {
        StartIndicationDelivery();
    }
    return status;
}

void DteUnregisterIndications() { StopIndicationDelivery(); }
