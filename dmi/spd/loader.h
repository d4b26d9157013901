// Loading a component from a MIF into the SP's database model: the text is compiled by the
// MIF compiler in the SP's private work folder and the compiled component is read back.
#pragma once

#include "dmispd/model.h"

#include <string>
#include <vector>

namespace dmispd {

struct LoadedComponent {
    bool ok = false;
    Component component;              // id 0, no languages; groups with their rows
    std::vector<std::string> errors;  // the compiler's messages when the text was refused
};

// Not re-entrant: callers load one component at a time.
LoadedComponent loadComponentFromMif(const std::string& mifText, const std::string& workDir);

}  // namespace dmispd
