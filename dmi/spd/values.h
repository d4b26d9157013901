// Values between the wire's structures and the database, and the key rules of rows.
#pragma once

#include "dmi/dmitypes.h"
#include "dmi/wire.h"
#include "dmispd/model.h"

#include <optional>
#include <string>
#include <vector>

namespace dmispd {

Value fromUnion(const DmiDataUnion& u);
// The value as a union on the wire.
void writeValue(dmi::wire::Writer& w, const Value& v);
// A text as a string that counts its NUL; an absent text as null.
void writeText(dmi::wire::Writer& w, const std::optional<std::string>& t);
// A DmiString's text without one trailing NUL.
std::string textOf(const DmiString* s);

// Equality of a stored value and a given one; DisplayStrings compare without a trailing NUL.
bool sameValue(const Value& a, const Value& b);

// A value's byte size is within the attribute's maximum (a DisplayString may add its NUL).
bool fitsMaxSize(const Attribute& a, const Value& v);
// A string longer than the attribute's maximum is cut to it (a DisplayString keeps its NUL).
void cutToMaxSize(const Attribute& a, Value& v);
// The value is one of an enumerated attribute's values (always true when it has none).
bool inEnumeration(const Attribute& a, const Value& v);

// Checks a non-empty key list against the group's keys: count, ids and types (0x105).
DmiErrorStatus checkKeys(const Group& g, const DmiAttributeValues& keys);
// The row whose key values equal the list's, or -1.
int findRow(const Group& g, const DmiAttributeValues& keys);
// The key values of a row, in key order.
bool rowKeysEqual(const Group& g, const Row& a, const Row& b);

// The '|'-separated fields of a class string ("DMTF|ComponentID|1.0"); at least one.
std::vector<std::string> classFields(const std::string& text);

// Component and group info records on the wire.
void writeComponentInfo(dmi::wire::Writer& w, const Component& c, bool pragma, bool description,
                        bool exact);
void writeGroupInfo(dmi::wire::Writer& w, const Group& g, bool pragma, bool description);
// A group whose rows its instrumentation holds: no stored rows and instrumented keys.
bool rowsInstrumented(const Group& g);
// Why an attribute cannot be read at all (0: it can).
DmiErrorStatus readable(const Attribute& a);
// The row a request names: keyless groups have their one row; keyed groups need a valid key
// list (none names the first row).
DmiErrorStatus rowByKeys(const Group& g, const DmiAttributeValues* keys, std::size_t& row);

}  // namespace dmispd
