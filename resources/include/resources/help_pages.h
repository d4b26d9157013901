// The workbench's help pages, one per context number.
#pragma once

#include <string_view>

namespace resources {

inline constexpr unsigned kHelpContents = 0;
inline constexpr unsigned kHelpGlossary = 500;
inline constexpr unsigned kHelpDmtfContact = 501;
inline constexpr unsigned kHelpUsingHelp = 0xFFFF;

// The page (simple rich text) of a context; a short "no topic" page for unknown contexts.
std::string_view helpPage(unsigned context);

// True when a page of its own exists for the context.
bool hasHelpPage(unsigned context);

}  // namespace resources
