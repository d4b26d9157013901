// Driving the workbench's dialogs as a tester does: controls are found by their control ids.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QDialog>
#include <QFileDialog>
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

// Answers a file dialog with the path, as if typed into its name field and accepted.
inline void chooseFile(QDialog* dialog, const std::string& path) {
    auto* fd = qobject_cast<QFileDialog*>(dialog);
    ASSERT_TRUE(fd) << dialog->objectName().toStdString() << " is no file dialog";
    auto* name = fd->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_TRUE(name);
    name->setText(QString::fromStdString(path));
    static_cast<QDialog*>(fd)->accept();  // the file dialog's own accept reads the name field
}

}  // namespace workbench::test
