// What the service's command files share: the current time as a DMI date, and the check that a
// language text is well formed.
#include "service_support.h"

#include <cctype>
#include <cstdio>
#include <ctime>
#include <vector>

namespace dmispd::support {

std::string nowAsDmiDate() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[96];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d%02d%02d%02d.000000+000", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf;
}

bool wellFormedLanguage(const std::string& l) {
    std::vector<std::string> parts(1);
    for (char c : l) {
        if (c == '|')
            parts.emplace_back();
        else
            parts.back() += c;
    }
    if (parts.size() != 3) return false;
    for (const auto& p : parts)
        if (p.empty()) return false;
    for (int i = 0; i < 2; ++i)
        for (char c : parts[i])
            if (!std::isalpha(static_cast<unsigned char>(c))) return false;
    for (char c : parts[2])
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_' && c != '.') return false;
    return true;
}

}  // namespace dmispd::support
