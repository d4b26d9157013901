// The strings of a component's added languages: which value a session in a language reads,
// and how a set of a value ends the translations of that value.
#pragma once

#include "dmispd/model.h"

#include <cstddef>
#include <string>

namespace dmispd {

// The value the language's strings give for the attribute of that row of the component's group,
// or null when the language brings none (then the stored value stands).
const Value* translatedValue(const Component& c, const std::string& language, const Group& g,
                             std::size_t row, std::size_t attr);

// A set of that cell replaces what every language said of it.
void dropTranslations(Component& c, const Group& g, std::size_t row, std::size_t attr);

// Keeps the groups of a language's file as that language's strings (replacing earlier ones).
void keepTranslation(Component& c, const std::string& language, std::vector<Group> groups);
void removeTranslation(Component& c, const std::string& language);

}  // namespace dmispd
