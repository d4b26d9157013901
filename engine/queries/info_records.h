// Making and freeing the info records that the database queries and the browse readers hand to
// the windows, from the records of a database.
#pragma once

#include "engine/dte_info_records.h"

struct DteComponentRecord;
struct DteGroupRecord;
struct DteAttributeRecord;

// A NUL-terminated heap copy (std::free) of a string's bytes; null for no string. `failed` is
// set when a string could not be copied.
char* DteInfoText(const DmiString* string, bool& failed);

// The internal database's info records: every field the record has, its flag words copied.
// Null when out of memory. The component's class list holds the class names of its groups in
// group order; `classesCut` is set when a class name could not be copied (the list ends there).
DteComponentInfo* DteMakeComponentInfo(const DteComponentRecord& component, bool& classesCut);
DteGroupInfo* DteMakeGroupInfo(DmiId componentId, const DteGroupRecord& group);
DteAttributeInfo* DteMakeAttributeInfo(DmiId componentId, DmiId groupId, const DteAttributeRecord& attribute);

// The browse cache's info records: no classes, no counts of attributes and rows, the keys by id
// only, every flag word 3.
DteComponentInfo* DteMakeBrowseComponentInfo(const DteComponentRecord& component);
DteGroupInfo* DteMakeBrowseGroupInfo(DmiId componentId, const DteGroupRecord& group);
DteAttributeInfo* DteMakeBrowseAttributeInfo(DmiId componentId, DmiId groupId, const DteAttributeRecord& attribute);

// Each frees the record and everything it holds; null does nothing.
void DteFreeComponentInfo(DteComponentInfo* info);
void DteFreeGroupInfo(DteGroupInfo* info);
void DteFreeAttributeInfo(DteAttributeInfo* info);
// Frees the texts of `count` key entries and the entries.
void DteFreeKeyEntries(DteKeyEntry* keys, std::uint32_t count);
