// The strings of a component's added languages: the value a session in a language reads, and
// the translations a set ends.
#include "translations.h"

#include "platform/paths.h"
#include "values.h"

#include <algorithm>

namespace dmispd {

namespace {

bool isText(std::uint32_t type) { return type == DMI_DATATYPE_OCTETSTRING || type == DMI_DATATYPE_DISPLAYSTRING; }

Translation* findTranslation(Component& c, const std::string& language) {
    for (auto& t : c.translations)
        if (platform::equalsNoCase(t.language, language)) return &t;
    return nullptr;
}

// The row of the translated group that has the same key values as the stored row.
Row* matchingRow(Group& translated, const Group& g, std::size_t row) {
    if (g.keys.empty()) return translated.rows.empty() ? nullptr : &translated.rows.front();
    for (auto& candidate : translated.rows) {
        bool same = true;
        for (auto k : g.keys) {
            const int there = attributeIndex(translated, k);
            const int here = attributeIndex(g, k);
            if (there < 0 || here < 0) return nullptr;
            const auto& a = candidate.values[static_cast<std::size_t>(there)];
            const auto& b = g.rows[row].values[static_cast<std::size_t>(here)];
            same = same && a && b && sameValue(*a, *b);
        }
        if (same) return &candidate;
    }
    return nullptr;
}

// The translated cell of a stored one, or null.
std::optional<Value>* translatedCell(Translation& t, const Group& g, std::size_t row, std::size_t attr) {
    auto group = std::find_if(t.groups.begin(), t.groups.end(), [&g](const Group& x) { return x.id == g.id; });
    if (group == t.groups.end()) return nullptr;
    const int at = attributeIndex(*group, g.attributes[attr].id);
    if (at < 0 || group->attributes[static_cast<std::size_t>(at)].type != g.attributes[attr].type) return nullptr;
    Row* r = matchingRow(*group, g, row);
    return r != nullptr ? &r->values[static_cast<std::size_t>(at)] : nullptr;
}

}  // namespace

const Value* translatedValue(const Component& c, const std::string& language, const Group& g,
                             std::size_t row, std::size_t attr) {
    if (!isText(g.attributes[attr].type) || row >= g.rows.size()) return nullptr;
    if (!c.languages.empty() && platform::equalsNoCase(c.languages.front(), language)) return nullptr;
    auto* t = findTranslation(const_cast<Component&>(c), language);
    if (t == nullptr) return nullptr;
    const auto* cell = translatedCell(*t, g, row, attr);
    return cell != nullptr && *cell ? &**cell : nullptr;
}

void dropTranslations(Component& c, const Group& g, std::size_t row, std::size_t attr) {
    if (!isText(g.attributes[attr].type) || row >= g.rows.size()) return;
    for (auto& t : c.translations)
        if (auto* cell = translatedCell(t, g, row, attr)) cell->reset();
}

void keepTranslation(Component& c, const std::string& language, std::vector<Group> groups) {
    removeTranslation(c, language);
    c.translations.push_back(Translation{language, std::move(groups)});
}

void removeTranslation(Component& c, const std::string& language) {
    c.translations.erase(std::remove_if(c.translations.begin(), c.translations.end(),
                                        [&](const Translation& t) { return platform::equalsNoCase(t.language, language); }),
                         c.translations.end());
}

}  // namespace dmispd
