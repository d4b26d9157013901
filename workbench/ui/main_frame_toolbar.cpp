// CMainFrame's toolbar: the button set for the active child window, the button states, and the
// connection combo.
#include "workbench/main_frame.h"

#include "main_frame_support.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QShortcut>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>
#include <algorithm>

#include "platform/paths.h"
#include "resources/command_ids.h"
#include "resources/help_pages.h"
#include "resources/menus.h"
#include "resources/string_table.h"
#include "resources/toolbars.h"
#include "workbench/child_frames.h"
#include "workbench/documents.h"
#include "workbench/engine_facade.h"
#include "workbench/please_wait.h"
#include "workbench/shell_dialogs.h"
#include "workbench/shell_events.h"
#include "workbench/shell_globals.h"
#include "workbench/shell_rules.h"
#include "workbench/toolbar_images.h"
#include "workbench/velt_app.h"

namespace workbench {

using namespace frame_support;

// ---- toolbar -------------------------------------------------------------------------------

void CMainFrame::setButtonSet(unsigned toolbarId) {
    // The pointer must be cleared with the box, because the next set may have no combo and the
    // other methods test combo_ before using it.
    if (combo_) {
        delete combo_;  // its action leaves the toolbar with it
        combo_ = nullptr;
    }
    for (QAction* a : toolbar_->actions()) {
        toolbar_->removeAction(a);
        delete a;
    }
    const std::span<const unsigned> set = resources::toolbarButtons(toolbarId);
    for (std::size_t i = 0; i < set.size(); ++i) {
        const unsigned id = set[i];
        // Tested before the separator case, so this slot becomes the combo whatever id the table
        // holds there.
        if (toolbarId == 4 && static_cast<int>(i) == resources::kComboEntryIndex) {
            combo_ = new QComboBox(toolbar_);
            combo_->setObjectName(QStringLiteral("1000"));
            combo_->setFixedWidth(resources::kComboWidth);
            combo_->setMaxVisibleItems(8);
            // activated is sent for a user's choice only, so filling the box or setting its index
            // from code starts no command.
            QObject::connect(combo_, &QComboBox::activated, this, [this](int index) {
                if (!combo_) return;
                const unsigned command = combo_->itemData(index).toUInt();
                // Posted rather than routed, so the command runs after the combo's signal has
                // returned, and is held back like other commands during a blocking call.
                QCoreApplication::postEvent(this, new CommandEvent(command));
            });
            toolbar_->addWidget(combo_);
            continue;
        }
        if (id == 0) {
            toolbar_->addSeparator();
            continue;
        }
        auto* a = new QAction(toolbarImage(id), fromBytes(resources::promptToolTip(id)), toolbar_);
        setCommand(a, id);
        a->setToolTip(fromBytes(resources::promptToolTip(id)));
        QObject::connect(a, &QAction::triggered, this, [this, id] { routeCommand(id); });
        toolbar_->addAction(a);
    }
}

// Returns -1 only if set 4 came up without its combo, otherwise 0.
int CMainFrame::OnUpdateToolbar(unsigned toolbarId) {
    if (toolbarId == currentToolbarId_) return 0;
    // Recorded before the range check: an id outside 2 to 6 leaves the old buttons in place, but
    // the next request for their set differs from the recorded id and rebuilds them.
    currentToolbarId_ = toolbarId;
    if (toolbarId < 2 || toolbarId > 6) return 0;
    setButtonSet(toolbarId);
    if (toolbarId == 4) {
        if (!combo_) return -1;
        FillConnectionCombo(0);
        if (combo_->count() > 0) combo_->setCurrentIndex(0);
    }
    toolbar_->update();
    updateToolbarButtons();
    return 0;
}

void CMainFrame::updateToolbarButtons() {
    // The idle timer keeps firing inside the wait loop of a blocking call; the states are not
    // queried until that call is over.
    if (!toolbar_ || BlockingCallActive()) return;
    for (QAction* a : toolbar_->actions()) {
        if (const unsigned id = actionCommandId(a)) applyState(a, commandState(id));
    }
}

// Lists the connections, then the "new" entry, each with its command id as item data. Index -1
// asks for the last connection: with three connections that is index 2, while the "new" entry sits
// at 3. With no connection it stays -1, nothing is selected and the result is 0. Returns the
// selected entry's command id.
unsigned CMainFrame::FillConnectionCombo(int index) {
    if (!combo_) return 0;
    combo_->clear();
    CVeltApp* app = CVeltApp::instance();
    if (app) {
        for (const ConnectionEntry& entry : app->connections().entries()) {
            combo_->addItem(fromBytes(connectionName(entry)), entry.commandId);
        }
    }
    combo_->addItem(text(resources::sid::kComboNew), cmd::kNewConnection);
    if (index == -1) index = static_cast<int>(app ? app->connections().count() : 0) - 1;
    comboIndex_ = index;
    combo_->setCurrentIndex(index);
    return index >= 0 && index < combo_->count() ? combo_->itemData(index).toUInt() : 0;
}

// Selects the first entry whose text matches without regard to case; if none does, the selection
// stays.
void CMainFrame::SelectConnectionInCombo(const std::string& systemName) {
    if (!combo_) return;
    const int n = combo_->count();
    for (int k = 0; k < n; ++k) {
        // The search starts at index 1 and wraps round: four entries are tried in the order 1, 2,
        // 3, 0. An empty box never gets here, so n is not 0.
        const int i = (1 + k) % n;
        if (platform::equalsNoCase(toBytes(combo_->itemText(i)), systemName)) {
            comboIndex_ = i;
            combo_->setCurrentIndex(i);
            return;
        }
    }
}

}  // namespace workbench
