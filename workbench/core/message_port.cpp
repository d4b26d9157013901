// The message box port in use (by default one that answers with the first button) and the boxes
// with fixed captions shown through it.
#include "workbench/message_port.h"

#include "resources/string_table.h"
#include "workbench/engine_facade.h"

namespace workbench {
namespace {

// Sends each box through one replaceable port, so callers need not know how it is shown. The Show
// functions and AskYesNo pick the icon, buttons and texts and call messageBoxPort(), which falls
// back to this class while no port is set. It shows nothing and answers at once, which makes
// AskYesNo return true by default.
class FirstButtonPort final : public MessageBoxPort {
public:
    BoxAnswer show(BoxOwner, BoxIcon, BoxButtons buttons, const std::string&, const std::string&) override {
        return buttons == BoxButtons::Ok ? BoxAnswer::Ok : BoxAnswer::Yes;
    }
};

FirstButtonPort gFirstButtonPort;
// Not owned: whoever sets a port must keep it alive until another one, or null, is set.
MessageBoxPort* gPort = nullptr;

std::string str(std::string_view v) { return std::string(v); }

}  // namespace

// The port is looked up for each box, so a change takes effect from the next box on.
MessageBoxPort& messageBoxPort() { return gPort ? *gPort : gFirstButtonPort; }

void setMessageBoxPort(MessageBoxPort* port) { gPort = port; }

void ShowWarningBox(BoxOwner owner, std::string_view caption, std::string_view text) {
    messageBoxPort().show(owner, BoxIcon::Exclamation, BoxButtons::Ok, str(caption), str(text));
}

void ShowMessageBox(BoxOwner owner, std::string_view caption, std::string_view text) {
    messageBoxPort().show(owner, BoxIcon::None, BoxButtons::Ok, str(caption), str(text));
}

void ShowOutOfMemoryBox(BoxOwner owner) {
    ShowWarningBox(owner, resources::loadString(resources::sid::kOutOfMemoryCaption),
                   resources::loadString(resources::sid::kOutOfMemoryText));
}

// The status is turned into text by the engine, whereas ShowStringIdErrorBox takes a string id;
// both share one caption.
void ShowEngineErrorBox(BoxOwner owner, std::uint32_t status) {
    ShowWarningBox(owner, resources::loadString(resources::sid::kEngineErrorCaption),
                   engine().errorText(status));
}

void ShowStringIdErrorBox(BoxOwner owner, unsigned stringId) {
    ShowWarningBox(owner, resources::loadString(resources::sid::kEngineErrorCaption),
                   resources::loadString(stringId));
}

bool AskYesNo(BoxOwner owner, std::string_view caption, std::string_view text) {
    return messageBoxPort().show(owner, BoxIcon::None, BoxButtons::YesNo, str(caption), str(text)) ==
           BoxAnswer::Yes;
}

}  // namespace workbench
