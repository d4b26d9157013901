// "Install A Component" (dialog 102): the system, the database (the Service Provider's, the
// internal one or both) and the MIF file for each side; and RunInstallDialog, the main frame's
// install command. Controls carry their ids as object names.
#pragma once

#include "workbench/dialog_support.h"
#include <string>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace workbench {

// The folder of the MIF last chosen with "&Browse..." (empty at the start of the program).
extern std::string LastMifDirectory;

class CInstallComponentDlg final : public CHelpDialog {
public:
    CInstallComponentDlg(QWidget* parent, int systemIndex, int choice);

    int systemIndex() const { return systemIndex_; }
    int choice() const { return choice_; }
    std::string localPath() const;
    std::string remotePath() const;

private:
    void setChoice(int choice);
    void sameLocationToggled(bool on);
    void browse();
    void confirm();

    int systemIndex_ = 0;
    int choice_ = 0;
    QComboBox* systems_ = nullptr;
    QButtonGroup* choices_ = nullptr;
    QCheckBox* sameLocation_ = nullptr;
    QLineEdit* remote_ = nullptr;
    QLineEdit* local_ = nullptr;
    QPushButton* browse_ = nullptr;
};

// The install command: the dialog on the first system with the Service Provider's database,
// then the install. The result of InstallComponent, 0 when cancelled; the system index, the
// choice and (with result 1) the installed local path are given back.
int RunInstallDialog(int& systemIndex, int& choice, std::string& installedPath);

}  // namespace workbench
