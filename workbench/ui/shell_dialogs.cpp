// The Qt message boxes of the window layer, the About box and the help window.
#include "workbench/shell_dialogs.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "resources/help_pages.h"
#include "resources/string_table.h"
#include "workbench/engine_facade.h"
#include "workbench/main_frame.h"
#include "workbench/shell_events.h"
#include "workbench/shell_support.h"

namespace workbench {

QWidget* GetMessageBoxOwner(QWidget* window) { return window ? window : mainFrame(); }

BoxAnswer QtMessageBoxPort::show(BoxOwner owner, BoxIcon icon, BoxButtons buttons, const std::string& caption,
                                 const std::string& text) {
    QWidget* parent = GetMessageBoxOwner(static_cast<QWidget*>(owner));
    QMessageBox box(parent);
    box.setWindowTitle(fromBytes(caption));
    box.setText(fromBytes(text));
    // Icon kinds other than Exclamation and Question show no picture.
    box.setIcon(icon == BoxIcon::Exclamation ? QMessageBox::Warning
                : icon == BoxIcon::Question  ? QMessageBox::Question
                                             : QMessageBox::NoIcon);
    switch (buttons) {
        case BoxButtons::Ok: box.setStandardButtons(QMessageBox::Ok); break;
        case BoxButtons::YesNo: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
        case BoxButtons::YesNoCancel:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            break;
    }
    switch (box.exec()) {
        case QMessageBox::Yes: return BoxAnswer::Yes;
        case QMessageBox::No: return BoxAnswer::No;
        case QMessageBox::Cancel: return BoxAnswer::Cancel;
        // Dismissing an Ok box by other means still counts as Ok. For the other button sets an
        // unlisted result becomes Cancel, so a YesNo caller must be ready for a third answer.
        default: return buttons == BoxButtons::Ok ? BoxAnswer::Ok : BoxAnswer::Cancel;
    }
}

void QtMessageBoxPort::beep() { QApplication::beep(); }

// ---- About box -----------------------------------------------------------------------------

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("101"));
    setWindowTitle(QStringLiteral("About VELT"));
    auto* layout = new QVBoxLayout(this);
    // The control id becomes the label's object name, which is the key lineText searches by, so
    // ids must stay unique within the dialog.
    auto addLine = [&](int id, const std::string& text) {
        auto* label = new QLabel(fromBytes(text), this);
        label->setObjectName(QString::number(id));
        layout->addWidget(label);
    };
    addLine(1172, std::string(resources::loadString(resources::sid::kAboutProduct)));
    addLine(1171, resources::formatString(resources::sid::kAboutVeltVersion,
                                          formatFileVersion(kProgramVersionMs, kProgramVersionLs)));
    addLine(1170, resources::formatString(resources::sid::kAboutEngineVersion, engine().engineVersion()));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
    // Sizing comes before the move because centring subtracts the dialog's own centre. A 200x100
    // dialog over an 800x600 window at (100,100) lands at (499-99, 399-49) = (400,350).
    adjustSize();
    if (parent) move(parent->geometry().center() - rect().center());
}

QString CAboutDlg::lineText(int controlId) const {
    auto* label = findChild<QLabel*>(QString::number(controlId));
    // An id without a label gives a null string, not an error.
    return label ? label->text() : QString();
}

bool CAboutDlg::event(QEvent* e) {
    // Returning true stops these events here, so QDialog's own handling never sees them.
    if (e->type() == QEvent::WhatsThis || e->type() == QEvent::EnterWhatsThisMode) return true;  // handled
    return QDialog::event(e);
}

// ---- help window ---------------------------------------------------------------------------

namespace {
HelpWindow* gHelpWindow = nullptr;  // made on first use; lives as long as the program
}

HelpWindow& HelpWindow::instance() {
    if (!gHelpWindow) gHelpWindow = new HelpWindow;
    return *gHelpWindow;
}

void HelpWindow::hideIfOpen() {
    // Tests the pointer instead of calling instance(), which would build a window just to hide it.
    if (gHelpWindow) gHelpWindow->hide();
}

HelpWindow::HelpWindow() {
    setWindowTitle(QStringLiteral("Velt Workbench Help"));
    auto* layout = new QVBoxLayout(this);
    browser_ = new QTextBrowser(this);
    layout->addWidget(browser_);
    resize(520, 400);
}

void HelpWindow::showContext(unsigned context) {
    context_ = context;
    browser_->setHtml(fromBytes(resources::helpPage(context)));
    show();
    // show() alone would leave an already visible window behind others.
    raise();
}

}  // namespace workbench
