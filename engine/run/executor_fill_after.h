// What the executor does after a set has run (the "after the command" column of its fill table):
// a successful set's values go into the internal database, a failed set shows its status on the
// progress dialog. The rescan after DmiAddComponent belongs to the browse scan (browse/).
#pragma once

struct DteCommandCell;

// On the executor's thread, with the cell's command object, request and connection in place.
void DteAfterCommand(DteCommandCell& cell);
