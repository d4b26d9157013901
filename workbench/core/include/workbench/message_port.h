// Message boxes with fixed captions. The window layer installs a port that shows real boxes;
// tests install one that records the boxes and answers them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace workbench {

enum class BoxIcon { None, Exclamation, Question };
enum class BoxButtons { Ok, YesNo, YesNoCancel };
enum class BoxAnswer { Ok, Yes, No, Cancel };

// The window that owns a box; null means the application's main window (or none).
using BoxOwner = void*;

class MessageBoxPort {
public:
    virtual ~MessageBoxPort() = default;
    virtual BoxAnswer show(BoxOwner owner, BoxIcon icon, BoxButtons buttons, const std::string& caption,
                           const std::string& text) = 0;
    virtual void beep() {}
};

// The port in use; a port that answers every box with its first button when none is set.
MessageBoxPort& messageBoxPort();
// Installs a port (not owned); null restores the default.
void setMessageBoxPort(MessageBoxPort* port);

void ShowWarningBox(BoxOwner owner, std::string_view caption, std::string_view text);
void ShowMessageBox(BoxOwner owner, std::string_view caption, std::string_view text);
void ShowOutOfMemoryBox(BoxOwner owner);
// The engine's text of a status, captioned "Error in the DTE engine".
void ShowEngineErrorBox(BoxOwner owner, std::uint32_t status);
void ShowStringIdErrorBox(BoxOwner owner, unsigned stringId);
// True when the tester pressed Yes.
bool AskYesNo(BoxOwner owner, std::string_view caption, std::string_view text);

}  // namespace workbench
