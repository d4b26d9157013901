// "Establish A New Connection" (dialog 114): the system name, the RPC type and transport of the
// client library, and how the system's internal database is to be built. Only the first method
// (the MIF and expectation files of a folder) can be chosen; the others are shown disabled.
// Controls carry their ids as object names.
#pragma once

#include "workbench/dialog_support.h"
#include <string>
#include <vector>

class QButtonGroup;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace workbench {

class CNewConnectionDlg final : public CHelpDialog {
public:
    explicit CNewConnectionDlg(QWidget* parent);

    // What OK took from the controls.
    std::string systemName, rpcType, transport, directory0, directory1;
    int method = 0;

private:
    void fillTransports(int rpcIndex);
    void chooseMethod(int method);
    void takeControls();

    QLineEdit* name_ = nullptr;
    QComboBox* rpcTypes_ = nullptr;
    QComboBox* transports_ = nullptr;
    QButtonGroup* methods_ = nullptr;
    QLineEdit* dir0_ = nullptr;
    QLineEdit* dir1_ = nullptr;
    QPushButton* ok_ = nullptr;
};

}  // namespace workbench
