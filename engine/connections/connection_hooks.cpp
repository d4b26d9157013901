// Where a connection meets a module that comes later: its indication subscription, which moves
// to its module when that module arrives.
#include "connections/connection.h"

// The indication subscription of a remote connection that wants indications.
void DteSubscribeIndications(DteConnection&) {}
void DteUnsubscribeIndications(DteConnection&) {}
