// The toolbar's button images (16 by 15), drawn for each command.
#pragma once

#include <QIcon>

namespace workbench {

QIcon toolbarImage(unsigned commandId);
// The icon of the main window (resource 2) and of the child windows (3-6).
QIcon resourceIcon(unsigned resourceId);

}  // namespace workbench
