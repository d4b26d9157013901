// ovsetup as its main() runs it, with a camera at its completion box: the installer's window is
// saved for the README (see screenshots.h) just before the box shows. The scenario puts it in a
// stage folder of its own as ovsetup.exe, beside the three files it installs.
#include <cstdlib>
#include <string>

#include <QWidget>

#include "screenshots.h"
#include "setup/message_box_port.h"
#include "setup/setup_program.h"

namespace {

class PictureAtTheEnd final : public setup::MessageBoxPort {
public:
    void show(QWidget* owner, setup::BoxIcon icon, const std::string& text, const std::string& caption) override {
        if (owner && caption == "End Installation") acceptance::snap(owner, "ovsetup");
        real_.show(owner, icon, text, caption);
    }

private:
    setup::QtMessageBoxPort real_;
};

}  // namespace

int main(int argc, char** argv) {
    const bool display = std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr;
    if (!display) setenv("QT_QPA_PLATFORM", "offscreen", 0);
    PictureAtTheEnd boxes;
    return setup::runSetupProgram(argc, argv, &boxes);
}
