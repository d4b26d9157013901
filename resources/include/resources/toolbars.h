// Toolbar button sets and the accelerator table of the main window.
#pragma once

#include <span>

namespace resources {

// Command ids of a button set (toolbar id 2-6) in button order, 0 for a separator; empty for
// other ids. Sets 5 and 6 are the same.
std::span<const unsigned> toolbarButtons(unsigned toolbarId);

// The separator of set 4 that makes room for the connection combo.
inline constexpr int kComboEntryIndex = 7;
inline constexpr int kComboWidth = 150;

enum class AccelModifier { None, Ctrl, Shift };

struct AcceleratorDef {
    AccelModifier modifier;
    const char* key;  // key name as the key-sequence parser reads it ("N", "F1")
    unsigned command;
};

// The one accelerator table (resource 2).
std::span<const AcceleratorDef> accelerators();

}  // namespace resources
