// Small helpers shared by the main frame's source files: string texts, connection names, and the
// command and state of an action.
#include "main_frame_support.h"

#include <QAction>

#include "resources/string_table.h"
#include "workbench/engine_facade.h"
#include "workbench/shell_events.h"

namespace workbench::frame_support {

QString text(unsigned stringId) { return fromBytes(resources::loadString(stringId)); }

// Prefers the target reported by the engine; an entry without an engine connection shows its
// stored system name.
std::string connectionName(const ConnectionEntry& entry) {
    return entry.engineConnection ? engine().connectionTarget(entry.engineConnection) : entry.systemName;
}

void applyState(QAction* action, const CommandState& state) {
    action->setEnabled(state.enabled);
    // Without checkSet an earlier check mark stays as it was.
    if (state.checkSet) {
        action->setCheckable(true);
        action->setChecked(state.checked);
    }
}

void setCommand(QAction* action, unsigned id) {
    action->setData(id);
    action->setStatusTip(fromBytes(resources::promptStatusText(id)));
}

}  // namespace workbench::frame_support
