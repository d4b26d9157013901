// TEL records, steps and TELs (the records are public in engine/dte_tel.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/dte_tel.h"

namespace dte_status {
inline constexpr DteStatus kNotATestScript = 0x60000608;
inline constexpr DteStatus kNotATelOrWizardList = 0x60000609;
inline constexpr DteStatus kTestScriptActive = 0x6000090B;
inline constexpr DteStatus kMallocFailed = 0x60000703;
}  // namespace dte_status

// What a TEL step needs to know of a component of an internal database. The internal database
// answers (DteDbComponentFacts, DteDbGroupKeyIds) unless a test sets a lookup of its own; setting
// null puts the database back.
struct DteComponentFacts {
    bool hasPath = false;
    std::string path;  // the MIF or BIF it was installed from
    bool hasName = false;
    std::string name;
    std::uint32_t groupCount = 0;
};
using DteComponentFactsLookup = bool (*)(DteHandle database, DmiId componentId, DteComponentFacts& facts);
bool DteDbComponentFacts(DteHandle database, DmiId componentId, DteComponentFacts& facts);
void DteSetComponentFactsLookup(DteComponentFactsLookup lookup);
bool DteLookUpComponentFacts(DteHandle database, DmiId componentId, DteComponentFacts& facts);

// How a key list finds a group's key attribute ids, in key order.
using DteGroupKeyIdsLookup = bool (*)(DteHandle database, DmiId componentId, DmiId groupId,
                                      std::vector<DmiId>& keyIds);
bool DteDbGroupKeyIds(DteHandle database, DmiId componentId, DmiId groupId, std::vector<DmiId>& keyIds);
void DteSetGroupKeyIdsLookup(DteGroupKeyIdsLookup lookup);
bool DteLookUpGroupKeyIds(DteHandle database, DmiId componentId, DmiId groupId, std::vector<DmiId>& keyIds);

// Binds each record whose connection id is 0 to the open connection of its number (a record
// whose number names none stays unbound, and its command then finds no connection).
void DteBindTelRecords(DteTelCommand* records);
// The same for every step of a TEL (a run binds its TEL as it starts).
void DteBindTelSteps(DteHandle tel);

// Frees the engine's viewer copy (shut-down).
void DteFreeViewerCopy();
