// Resource-form file filters in Qt's form.
#include "workbench/file_filters.h"

#include <vector>

namespace workbench {
namespace {

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

}  // namespace

std::string qtFileFilter(std::string_view resourceFilter) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (start <= resourceFilter.size()) {
        const std::size_t bar = resourceFilter.find('|', start);
        const std::size_t end = bar == std::string_view::npos ? resourceFilter.size() : bar;
        parts.push_back(resourceFilter.substr(start, end - start));
        if (bar == std::string_view::npos) break;
        start = bar + 1;
    }
    std::string out;
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
        const std::string_view name = trimmed(parts[i]);
        if (name.empty() && parts[i + 1].empty()) break;
        std::string patterns(trimmed(parts[i + 1]));
        for (char& c : patterns) {
            if (c == ';') c = ' ';
        }
        if (!out.empty()) out += ";;";
        out.append(name);
        // A name that already shows its patterns ("VELT Session Files (*.SSN)") is kept as it is.
        const std::string shown = " (" + patterns + ")";
        if (name.size() < shown.size() || name.substr(name.size() - shown.size()) != shown) out += shown;
    }
    return out;
}

}  // namespace workbench
