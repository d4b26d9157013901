// The base of the connection, install, uninstall and scan dialogs: a modal dialog without a
// title-bar help button whose context-help request (F1, What's This) is taken and does nothing.
#pragma once

#include <QDialog>

namespace workbench {

class CQuietHelpDialog : public QDialog {
public:
    explicit CQuietHelpDialog(QWidget* parent);

protected:
    bool event(QEvent* e) override;
};

}  // namespace workbench
