// Dialog 113, "Session Description": the free text kept with the session.
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QVBoxLayout>

#include "workbench/session_dialogs.h"
#include "workbench/shell_events.h"

namespace workbench {
namespace {

constexpr unsigned kNotesHelpContext = 508;

// The session file keeps line breaks as CR LF; the editor shows lines.
QString shownText(const std::string& stored) {
    QString text = fromBytes(stored);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

std::string storedText(QString shown) {
    shown.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    return toBytes(shown);
}

}  // namespace

CSessionDescriptionDlg::CSessionDescriptionDlg(QWidget* parent) : CHelpDialog(parent, 113, kNotesHelpContext) {
    setWindowTitle(QStringLiteral("Session Description"));
    auto* layout = new QVBoxLayout(this);
    edit_ = new QPlainTextEdit(this);
    setControlId(edit_, 1174);
    edit_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    edit_->setTabChangesFocus(true);
    layout->addWidget(edit_);
    auto* buttons = new QHBoxLayout;
    QPushButton* ok = makeButton(1, QStringLiteral("OK"));
    QPushButton* cancel = makeButton(2, QStringLiteral("Cancel"));
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addWidget(makeHelpButton(1175, QStringLiteral("Help")));
    layout->addLayout(buttons);
    QObject::connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(420, 300);
}

void CSessionDescriptionDlg::setCaption(const std::string& caption) {
    if (!caption.empty()) setWindowTitle(fromBytes(caption));
}

void CSessionDescriptionDlg::setText(const std::string& text) {
    original_ = text;
    shownOriginal_ = shownText(text);
    edit_->setPlainText(shownOriginal_);
}

std::string CSessionDescriptionDlg::text() const {
    const QString now = edit_->toPlainText();
    return now == shownOriginal_ ? original_ : storedText(now);
}

void CSessionDescriptionDlg::showEvent(QShowEvent* e) {
    CHelpDialog::showEvent(e);
    edit_->setFocus();
    QTextCursor cursor = edit_->textCursor();
    cursor.clearSelection();
    edit_->setTextCursor(cursor);
}

}  // namespace workbench
