// "Scan A Component" (dialog 121): every value that a system's Service Provider holds for one
// component copied into that system's internal database. Controls carry their ids as object
// names.
#pragma once

#include "workbench/dialog_support.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace workbench {

class CScanComponentDlg final : public CHelpDialog {
public:
    explicit CScanComponentDlg(QWidget* parent);

private:
    void confirm();

    QComboBox* systems_ = nullptr;
    QLineEdit* componentId_ = nullptr;
    QPushButton* ok_ = nullptr;
};

}  // namespace workbench
