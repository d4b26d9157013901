// Registered message numbers, the program's file version text, the fields of the templates'
// document strings, and the help library's file.
#include "workbench/shell_support.h"

#include <cstdio>
#include <mutex>
#include <vector>

#include "platform/paths.h"

namespace workbench {
namespace {

std::mutex gMessageLock;
std::vector<std::string> gMessageNames;
std::string gHelpFile;

}  // namespace

// The number is 0xC000 plus the name's index, so entries must never be removed or reordered. A
// name differing only in case gets the earlier number back.
unsigned registerMessage(std::string_view name) {
    std::lock_guard<std::mutex> lock(gMessageLock);
    for (std::size_t i = 0; i < gMessageNames.size(); ++i) {
        if (platform::equalsNoCase(gMessageNames[i], name)) return 0xC000u + static_cast<unsigned>(i);
    }
    gMessageNames.emplace_back(name);
    return 0xC000u + static_cast<unsigned>(gMessageNames.size() - 1);
}

std::string formatFileVersion(std::uint32_t ms, std::uint32_t ls) {
    char text[64];
    std::snprintf(text, sizeof text, "%d.%d.%d.%d", static_cast<int>(ms >> 16), static_cast<int>(ms & 0xFFFF),
                  static_cast<int>(ls >> 16), static_cast<int>(ls & 0xFFFF));
    return text;
}

// Field index 2 of "a\nb\nc" skips two newlines and yields "c"; with too few newlines the result
// is empty.
std::string docStringField(std::string_view docStrings, DocStringField field) {
    int index = static_cast<int>(field);
    std::size_t start = 0;
    while (index-- > 0) {
        const std::size_t nl = docStrings.find('\n', start);
        if (nl == std::string_view::npos) return {};
        start = nl + 1;
    }
    const std::size_t end = docStrings.find('\n', start);
    return std::string(docStrings.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
}

int hintlibFunction2(const std::string& helpFile, int) {
    gHelpFile = helpFile;
    return 0;
}

const std::string& hintlibHelpFile() { return gHelpFile; }

}  // namespace workbench
