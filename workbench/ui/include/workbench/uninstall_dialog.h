// "Uninstall A Component..." (dialog 103): a component of one system removed from its Service
// Provider's database, its internal database or both. Controls carry their ids as object names.
#pragma once

#include "workbench/dialog_support.h"
#include <cstdint>
#include <string>

class QButtonGroup;
class QComboBox;

namespace workbench {

class CUninstallComponentDlg final : public CHelpDialog {
public:
    CUninstallComponentDlg(QWidget* parent, int choice);

    int choice() const { return choice_; }
    void* connection() const { return connection_; }

private:
    void chooseSystem(int index);
    void setChoice(int choice);
    // Lists the components the choice offers; the one with the id stays chosen when listed.
    void fillComponents(std::uint32_t keepId = 0);
    void confirm();
    // 1 when done (the dialog closes), 0 when the dialog stays open.
    int uninstallSelected();

    int choice_ = 0;
    void* connection_ = nullptr;
    QComboBox* systems_ = nullptr;
    QComboBox* components_ = nullptr;
    QButtonGroup* choices_ = nullptr;
};

}  // namespace workbench
