// Save and open dialogs set up from resource texts.
#include "workbench/file_dialogs.h"

#include <QFileDialog>

#include "platform/paths.h"
#include "workbench/file_filters.h"
#include "workbench/message_port.h"
#include "workbench/shell_events.h"
#include "workbench/shell_support.h"

namespace workbench {
namespace {

std::optional<std::string> runDialog(QWidget* parent, const FileDialogSpec& spec, QFileDialog::AcceptMode mode) {
    QFileDialog dialog(parent, fromBytes(spec.title), fromBytes(platform::nativePath(spec.directory)),
                       fromBytes(qtFileFilter(spec.filter)));
    dialog.setObjectName(QStringLiteral("fileDialog"));
    dialog.setAcceptMode(mode);
    // An open dialog that may name a file still to be made (a log file) takes any name.
    dialog.setFileMode(mode == QFileDialog::AcceptOpen && spec.mustExist ? QFileDialog::ExistingFile
                                                                         : QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);  // asked below, through the port
    if (!spec.defaultSuffix.empty()) dialog.setDefaultSuffix(fromBytes(spec.defaultSuffix));
    if (!spec.fileName.empty()) dialog.selectFile(fromBytes(platform::nativePath(spec.fileName)));
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty() || chosen.front().isEmpty()) return std::nullopt;
    const std::string path = toBytes(chosen.front());
    if (spec.mustExist && !platform::fileExists(path)) return std::nullopt;
    if (spec.askBeforeReplacing && platform::fileExists(path) && !confirmReplace(parent, spec.title, path)) {
        return std::nullopt;
    }
    return path;
}

}  // namespace

std::optional<std::string> chooseSaveFile(QWidget* parent, const FileDialogSpec& spec) {
    return runDialog(parent, spec, QFileDialog::AcceptSave);
}

std::optional<std::string> chooseOpenFile(QWidget* parent, const FileDialogSpec& spec) {
    return runDialog(parent, spec, QFileDialog::AcceptOpen);
}

std::string sessionFileFilter(const std::string& docStrings) {
    const std::string name = docStringField(docStrings, DocStringField::FilterName);
    const std::string ext = docStringField(docStrings, DocStringField::FilterExt);
    return name + "|*" + ext + "|All Files (*.*)|*.*||";
}

bool confirmReplace(QWidget* owner, const std::string& caption, const std::string& path) {
    const std::string text = path + " already exists.\nDo you want to replace it?";
    return messageBoxPort().show(owner, BoxIcon::Exclamation, BoxButtons::YesNo, caption, text) == BoxAnswer::Yes;
}

}  // namespace workbench
