// Pictures of the programs' windows for the README. A window is saved as NAME.png in the folder
// that VELT_SCREENSHOT_DIR names (scripts/screenshots sets it); without it nothing is written.
#pragma once

#include <string>

class QWidget;

namespace acceptance {

// Saves what the window shows now (its own painting, as QWidget::grab renders it), with a colour
// table when it has at most 256 colours, which keeps the files small; false when it could not
// be saved.
bool snap(QWidget* window, const std::string& name);

}  // namespace acceptance
