// Driving the workbench's dialogs: the file dialog answered as a tester answers it.
#include "dialog_driver.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QTest>

namespace workbench::test {

void chooseFile(QWidget* dialog, const std::string& path) {
    QPointer<QFileDialog> files(qobject_cast<QFileDialog*>(dialog));
    if (!files) {
        ADD_FAILURE() << (dialog ? dialog->objectName().toStdString() : std::string("nothing")) << " is no file dialog";
        if (dialog) dialog->close();
        return;
    }
    // OK pressed before the dialog is shown would close it before exec() waits on it, which then
    // waits for ever.
    const bool shown = QTest::qWaitFor(
        [&files] { return !files || (files->isVisible() && QApplication::activeModalWidget() == files.data()); },
        10000);
    if (!files) {
        ADD_FAILURE() << "the file dialog for " << path << " went away before it was answered";
        return;
    }
    if (!shown) {
        ADD_FAILURE() << "the file dialog for " << path << " was never shown";
        files->reject();
        return;
    }
    if (path.empty()) {
        files->reject();
        return;
    }
    const QString wanted = QFile::decodeName(QByteArray::fromStdString(path));
    // The folder becomes the file's, which also clears what was selected in the folder shown
    // first; the name field gets the file's name (a selection does not fill it while it has the
    // focus).
    files->selectFile(wanted);
    if (auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
        name->setText(QFileInfo(wanted).fileName());
    }
    static_cast<QDialog*>(files.data())->accept();  // the file dialog's own OK
    if (files && files->isVisible()) {
        ADD_FAILURE() << "the file dialog stayed open after OK on " << path << " (folder "
                      << files->directory().absolutePath().toStdString() << ", files chosen \""
                      << files->selectedFiles().join(QStringLiteral("\", \"")).toStdString() << "\")";
        files->reject();
    }
}

}  // namespace workbench::test
