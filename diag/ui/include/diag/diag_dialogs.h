// The diagnostic program's own dialogs: the main dialog with its picture strip, the adapter
// information dialog and the about box; and the message boxes that the program shows.
#pragma once

#include <QDialog>
#include <QPixmap>

#include <map>

#include "diag/diag_app.h"

class QLabel;

namespace diag {

class CAdapter;
class CMacDiagDlg;
class CTxRxDlg;

// Shows the boxes as Qt message boxes on the user-interface thread.
class QtMessageBoxPort final : public MessageBoxPort {
public:
    explicit QtMessageBoxPort(QWidget* parent = nullptr) : parent_(parent) {}
    BoxAnswer show(const BoxRequest& box) override;

private:
    QWidget* parent_;
};

// Runs a dialog modally; tests give one that records instead.
class DialogRunner {
public:
    virtual ~DialogRunner() = default;
    virtual int run(QDialog& dialog) { return dialog.exec(); }
};

// The program's artwork: the five pictures of the strip (0 to 4), the icon and the logo.
QPixmap diagPicture(int index);
QPixmap diagIcon();
QPixmap diagLogo();

class CAdapterInfoDlg : public QDialog {
    Q_OBJECT

public:
    explicit CAdapterInfoDlg(CAdapter& adapter, QWidget* parent = nullptr);
    QString fieldText(int id) const;

private:
    std::map<int, QLabel*> fields_;
};

class CDiagAboutDlg : public QDialog {
    Q_OBJECT

public:
    explicit CDiagAboutDlg(QWidget* parent = nullptr);
};

class CDiagMainDlg : public QDialog {
    Q_OBJECT

public:
    CDiagMainDlg(CAdapter& adapter, MessageBoxPort& boxes, CMacDiagDlg& macTest, CTxRxDlg& txRx,
                 DialogRunner& runner, QWidget* parent = nullptr);

    // Carries out one of the dialog's commands (a button's id).
    void command(int id);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    CAdapter& adapter_;
    MessageBoxPort& boxes_;
    CMacDiagDlg& macTest_;
    CTxRxDlg& txRx_;
    DialogRunner& runner_;
};

}  // namespace diag
