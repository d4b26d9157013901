// Expectation files: an .EXP beside a component's MIF (else of the MIF's file name in the current
// folder), written in MIF syntax with an identity of its own, whose tables add persistence, time-
// outs, initial values, numeric ranges, allowed strings and dates and expected table rows to the
// component's attributes. It is compiled to a .BXP, read, and the BXP removed again; the
// compiler's listing stays beside the EXP.
//
// Runs inside an install, on a component record no database holds yet.
#pragma once

#include "database/db_records.h"
#include "mif/bif.h"

namespace dte_status {
inline constexpr DteStatus kExpectationInvalid = 0x60000802;
inline constexpr DteStatus kExpectationNoRows = 0x60000803;
inline constexpr DteStatus kExpectationBadGroup = 0x60000804;
inline constexpr DteStatus kExpectationBadAttribute = 0x60000805;
inline constexpr DteStatus kExpectationBadRange = 0x60000806;
}  // namespace dte_status

// 0 applied (or the record has no source path); 0x60000501 no record; 0x60000801 no expectation
// file; 0x60000802 the file does not compile or is no expectation file (wrong identity);
// 0x60000803 a table without rows; 0x60000804 a group id the component lacks; 0x60000805 an
// attribute id the group lacks, a column the table does not have, or a value of the wrong type;
// 0x60000806 a faulty range; 0x60000703 no memory. The first faulty table ends the work; what the
// tables before it set stays.
DteStatus DteLoadExpectationFile(DteComponentRecord* record);

// The tables of an opened BXP applied to the record (identity checked first).
DteStatus DteApplyExpectationImage(const BifImage& image, DteComponentRecord& record);
