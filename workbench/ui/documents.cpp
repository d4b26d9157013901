// The browser and Event Monitor documents, and the program file's directory.
#include "workbench/documents.h"

#include <filesystem>

#include "resources/command_ids.h"
#include "workbench/main_frame.h"
#include "workbench/shell_rules.h"
#include "workbench/tel_session_ui.h"
#include "workbench/velt_app.h"

namespace workbench {

// Keeps everything up to and including the last separator, so "/opt/velt/velt2" gives
// "/opt/velt/". A failed link read sets ec instead of throwing and leaves an empty path, which
// yields an empty string.
std::string programFileDirectory() {
    std::error_code ec;
    const std::string exe = std::filesystem::read_symlink("/proc/self/exe", ec).string();
    const std::size_t slash = exe.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : exe.substr(0, slash + 1);
}

CForwardingDoc::CForwardingDoc() {
    commands_.onUpdate(cmd::kFileSave, [](CommandUpdate& u) { u.enable(false); });
    commands_.onUpdate(cmd::kFileSaveAs, [](CommandUpdate& u) { u.enable(false); });
    CVeltApp* app = CVeltApp::instance();
    if (!app) return;
    addForwardingDocumentCommands(commands_, *app, [](unsigned id) {
        if (id == cmd::kAbortTel) {
            AbortTel();
            return;
        }
        PostToTelListForm(id);
    }, UpdateTestDialogs);
}

}  // namespace workbench
