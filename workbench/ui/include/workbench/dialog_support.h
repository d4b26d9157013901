// What the workbench's dialogs share: the dialog and control ids as object names (so that tests
// and help find them), centring on the parent, a help button that opens a context of the help
// window, context help (F1) answered as handled, and the class library's message for a bad field.
#pragma once

#include <QDialog>
#include <QString>
#include <cstdint>
#include <string>

class QLineEdit;
class QPushButton;

namespace workbench {

class CHelpDialog : public QDialog {
public:
    // The dialog's id becomes its object name; helpContext 0 means no help button of its own.
    CHelpDialog(QWidget* parent, unsigned dialogId, unsigned helpContext);

    unsigned helpContext() const { return helpContext_; }
    // Moves the dialog so that its centre is the parent's (the screen's when it has none).
    void centreOnParent();

protected:
    bool event(QEvent* e) override;
    // A button with a control id; Help buttons open the dialog's help context.
    QPushButton* makeButton(unsigned controlId, const QString& text);
    QPushButton* makeHelpButton(unsigned controlId, const QString& text);

private:
    unsigned helpContext_;
};

// Names a widget by its control id.
void setControlId(QWidget* widget, unsigned controlId);

// The class library's message for a field that failed its check (exclamation, the program's
// title as caption); the field gets the focus with its text selected.
void refuseField(QLineEdit* field, const std::string& message);

// Reads a count field (an unsigned whole number from 1 to 65535); false after refusing it.
bool readCountField(QLineEdit* field, std::uint32_t& value);

}  // namespace workbench
