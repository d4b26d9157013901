// Small helpers shared by the main frame's source files.
#pragma once

#include <QString>
#include <string>

#include "workbench/command_router.h"
#include "workbench/connection_list.h"

class QAction;

namespace workbench::frame_support {

// The string table's text as a Qt string.
QString text(unsigned stringId);
// The name a connection is listed under.
std::string connectionName(const ConnectionEntry& entry);
// An update rule's decision on a menu item or button.
void applyState(QAction* action, const CommandState& state);
// Makes the action stand for the command: its id and its status-line prompt.
void setCommand(QAction* action, unsigned id);

}  // namespace workbench::frame_support
