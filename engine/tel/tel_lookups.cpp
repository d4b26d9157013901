// The lookups that TEL steps and key lists make in an internal database (the database answers
// unless a test sets its own).
#include <atomic>

#include "tel/tel_command.h"

namespace {
std::atomic<DteComponentFactsLookup> componentFacts{&DteDbComponentFacts};
std::atomic<DteGroupKeyIdsLookup> groupKeyIds{&DteDbGroupKeyIds};
}  // namespace

void DteSetComponentFactsLookup(DteComponentFactsLookup lookup)
{
    componentFacts.store(lookup != nullptr ? lookup : &DteDbComponentFacts);
}

bool DteLookUpComponentFacts(DteHandle database, DmiId componentId, DteComponentFacts& facts)
{
    const DteComponentFactsLookup lookup = componentFacts.load();
    return database != 0 && lookup != nullptr && lookup(database, componentId, facts);
}

void DteSetGroupKeyIdsLookup(DteGroupKeyIdsLookup lookup)
{
    groupKeyIds.store(lookup != nullptr ? lookup : &DteDbGroupKeyIds);
}

bool DteLookUpGroupKeyIds(DteHandle database, DmiId componentId, DmiId groupId, std::vector<DmiId>& keyIds)
{
    const DteGroupKeyIdsLookup lookup = groupKeyIds.load();
    return database != 0 && lookup != nullptr && lookup(database, componentId, groupId, keyIds);
}
