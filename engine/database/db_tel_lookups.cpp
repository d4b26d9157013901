// What TEL steps and key lists look up in an internal database: a component's path, name and
// group count, and a group's key attribute ids, copied under the database's read guard.
#include <new>

#include "database/database.h"
#include "tel/tel_command.h"

namespace {

std::string textOf(const DmiString& s)
{
    if (s.body == nullptr) {
        return {};
    }
    std::string text(s.body, s.size);
    if (const auto nul = text.find('\0'); nul != std::string::npos) {
        text.resize(nul);
    }
    return text;
}

}  // namespace

bool DteDbComponentFacts(DteHandle database, DmiId componentId, DteComponentFacts& facts)
{
    DteDbReadGuard guard(database);
    const DteComponentRecord* record = DteDbComponent(database, componentId);
    if (record == nullptr) {
        return false;
    }
    try {
        facts.hasPath = record->sourcePath != nullptr;
        facts.path = facts.hasPath ? std::string(record->sourcePath) : std::string();
        facts.hasName = record->name != nullptr;
        facts.name = facts.hasName ? textOf(*record->name) : std::string();
    } catch (const std::bad_alloc&) {
        return false;
    }
    facts.groupCount = record->groupCount;
    return true;
}

bool DteDbGroupKeyIds(DteHandle database, DmiId componentId, DmiId groupId, std::vector<DmiId>& keyIds)
{
    DteDbReadGuard guard(database);
    const DteGroupRecord* group = DteDbGroup(database, componentId, groupId);
    if (group == nullptr) {
        return false;
    }
    keyIds.clear();
    if (group->keyIds != nullptr) {
        keyIds.assign(group->keyIds, group->keyIds + group->keyCount);
    }
    return true;
}
