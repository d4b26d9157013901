// The installer's message boxes: every box has one OK button; tests answer them through their
// own port.
#pragma once

#include <string>

class QWidget;

namespace setup {

enum class BoxIcon { Error, Information };

class MessageBoxPort {
public:
    virtual ~MessageBoxPort() = default;
    // Shows a box owned by `owner` on the window's thread; returns when it is closed.
    virtual void show(QWidget* owner, BoxIcon icon, const std::string& text, const std::string& caption) = 0;
};

// The real boxes (QMessageBox), each also written to the standard error stream; without a screen
// to show them on (the offscreen and minimal platforms) they are only written.
class QtMessageBoxPort : public MessageBoxPort {
public:
    void show(QWidget* owner, BoxIcon icon, const std::string& text, const std::string& caption) override;
};

}  // namespace setup
