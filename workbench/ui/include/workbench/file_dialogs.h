// The file dialogs of the workbench's windows: a save or open dialog set up from the resource
// texts, and the question asked before a chosen file is replaced (through the message-box port,
// so it reads and answers like every other box).
#pragma once

#include <QString>
#include <optional>
#include <string>

class QWidget;

namespace workbench {

struct FileDialogSpec {
    std::string title;
    std::string filter;         // resource form: "Name|*.ext||"
    std::string directory;      // empty: the dialog's own choice
    std::string fileName;       // preset name, empty for none
    std::string defaultSuffix;  // without its dot; empty for none
    bool mustExist = false;     // open dialogs: only an existing file is taken
    bool askBeforeReplacing = false;
};

// The chosen path, or nothing when the tester cancelled (or refused to replace the file).
std::optional<std::string> chooseSaveFile(QWidget* parent, const FileDialogSpec& spec);
std::optional<std::string> chooseOpenFile(QWidget* parent, const FileDialogSpec& spec);

// The open and save filter of a template's document strings, in resource form: its filter name
// with its extension, then all files ("VELT Session Files (*.SSN)|*.SSN|All Files (*.*)|*.*||").
std::string sessionFileFilter(const std::string& docStrings);

// "<path> already exists. Do you want to replace it?"; true for Yes.
bool confirmReplace(QWidget* owner, const std::string& caption, const std::string& path);

}  // namespace workbench
