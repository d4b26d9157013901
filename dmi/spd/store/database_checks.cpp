// The checks a loaded database passes before the SP serves it: ids, keys, row widths and values.
#include "database_checks.h"

#include "dmi/dmitypes.h"

namespace dmispd {

namespace {

bool isText(std::uint32_t t) { return t == DMI_DATATYPE_OCTETSTRING || t == DMI_DATATYPE_DISPLAYSTRING; }

// Ids ascend without repeats and are never 0.
template <typename T>
bool ascendingIds(const std::vector<T>& items) {
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i].id == 0 || (i > 0 && items[i - 1].id >= items[i].id)) return false;
    return true;
}

bool checkValue(const Attribute& a, const Value& v) {
    if (v.type != a.type) return false;
    if (isText(v.type) && !v.bytes) return false;
    if (v.type == DMI_DATATYPE_DATE && !v.date) return false;
    return true;
}

bool checkGroup(const Group& g, std::string& error) {
    const std::string where = "group " + std::to_string(g.id);
    if (!ascendingIds(g.attributes)) {
        error = where + " has attribute ids out of order";
        return false;
    }
    for (const auto& a : g.attributes) {
        if (a.access < DMI_READ_ONLY || a.access > DMI_UNSUPPORTED || a.storage > DMI_SPECIFIC || a.type == 0 ||
            a.type > DMI_DATATYPE_DATE || (a.initial && !checkValue(a, *a.initial))) {
            error = where + " attribute " + std::to_string(a.id) + " is not well formed";
            return false;
        }
    }
    for (std::size_t i = 0; i < g.keys.size(); ++i) {
        if (attributeIndex(g, g.keys[i]) < 0) {
            error = where + " names key " + std::to_string(g.keys[i]) + ", which is no attribute of it";
            return false;
        }
        for (std::size_t j = 0; j < i; ++j)
            if (g.keys[j] == g.keys[i]) {
                error = where + " names key " + std::to_string(g.keys[i]) + " twice";
                return false;
            }
    }
    for (std::size_t r = 0; r < g.rows.size(); ++r) {
        const Row& row = g.rows[r];
        if (row.values.size() != g.attributes.size()) {
            error = where + " row " + std::to_string(r + 1) + " holds " + std::to_string(row.values.size()) +
                    " values for " + std::to_string(g.attributes.size()) + " attributes";
            return false;
        }
        for (std::size_t k = 0; k < row.values.size(); ++k)
            if (row.values[k] && !checkValue(g.attributes[k], *row.values[k])) {
                error = where + " row " + std::to_string(r + 1) + " holds a value of the wrong type for attribute " +
                        std::to_string(g.attributes[k].id);
                return false;
            }
    }
    return true;
}

bool checkGroups(const std::vector<Group>& groups, std::string& error) {
    if (!ascendingIds(groups)) {
        error = "its group ids are out of order";
        return false;
    }
    for (const auto& g : groups)
        if (!checkGroup(g, error)) return false;
    return true;
}

}  // namespace

bool checkDatabase(const Database& db, std::string& error) {
    if (!ascendingIds(db.components)) {
        error = "its component ids are out of order";
        return false;
    }
    for (const auto& c : db.components) {
        std::string what;
        bool whole = !c.languages.empty() && checkGroups(c.groups, what);
        if (c.languages.empty()) what = "it has no language";
        for (const auto& t : c.translations) {
            if (!whole) break;
            whole = !t.language.empty() && checkGroups(t.groups, what);
            if (whole) continue;
            what = "its strings of " + t.language + ": " + what;
        }
        if (!whole) {
            error = "component " + std::to_string(c.id) + ": " + what;
            return false;
        }
    }
    return true;
}

}  // namespace dmispd
