// The About box, the help window and the message boxes of the window layer.
#pragma once

#include <QDialog>
#include <string>

#include "workbench/message_port.h"

class QLabel;
class QTextBrowser;

namespace workbench {

// The window that owns a box: the given one, else the main window, else none.
QWidget* GetMessageBoxOwner(QWidget* window);

// Real message boxes, owned by the given window or the main window.
class QtMessageBoxPort final : public MessageBoxPort {
public:
    BoxAnswer show(BoxOwner owner, BoxIcon icon, BoxButtons buttons, const std::string& caption,
                   const std::string& text) override;
    void beep() override;
};

// Dialog 101: the product line, the program's version and the engine's version.
class CAboutDlg final : public QDialog {
public:
    explicit CAboutDlg(QWidget* parent);
    QString lineText(int controlId) const;

protected:
    bool event(QEvent* e) override;
};

// The help window of its own: one page per context number.
class HelpWindow final : public QDialog {
public:
    static HelpWindow& instance();
    static void hideIfOpen();
    void showContext(unsigned context);
    unsigned currentContext() const { return context_; }

private:
    HelpWindow();
    QTextBrowser* browser_ = nullptr;
    unsigned context_ = 0;
};

}  // namespace workbench
