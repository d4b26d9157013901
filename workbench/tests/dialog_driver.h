// Driving the workbench's dialogs as a tester does: controls are found by their control ids.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <string>

namespace workbench::test {

template <typename W>
W* control(QWidget* dialog, unsigned id) {
    W* w = dialog->findChild<W*>(QString::number(id));
    EXPECT_TRUE(w) << "no control " << id << " in dialog " << dialog->objectName().toStdString();
    return w;
}

inline void type(QWidget* dialog, unsigned id, const QString& text) {
    if (auto* e = control<QLineEdit>(dialog, id)) e->setText(text);
}

inline void press(QWidget* dialog, unsigned id) {
    if (auto* b = control<QAbstractButton>(dialog, id)) b->click();
}

inline void tick(QWidget* dialog, unsigned id, bool on) {
    if (auto* c = control<QCheckBox>(dialog, id)) {
        if (c->isChecked() != on) c->click();
    }
}

inline bool ticked(QWidget* dialog, unsigned id) {
    auto* c = control<QCheckBox>(dialog, id);
    return c && c->isChecked();
}

// Answers a file dialog as a tester does, once it is shown and modal (waiting for that within a
// guard time): its folder becomes the file's, the file's name goes into the name field, then OK;
// an empty path presses Cancel. A dialog that is no file dialog, is never shown or stays open
// after OK is a test failure, and is closed so that nothing waits on it.
void chooseFile(QWidget* dialog, const std::string& path);

}  // namespace workbench::test
