// The logger's blocks: a cell's SP input and output, the DmiRegister and DmiUnregister that the
// logger performs itself, and the warning for a command whose connection does not exist.
#pragma once

struct DteCommandCell;

// Writes the cell's block (performing DmiRegister and DmiUnregister); `perform` false passes
// those two without performing them (the run was stopped). The log file is opened when needed;
// the logger closes it, writing the pass's blocks out, before it finishes the pass's cells.
void DteLogCellBlock(DteCommandCell* cell, bool perform);
void DteLogCellWarning(const DteCommandCell* cell);
