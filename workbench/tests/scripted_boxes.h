// Message boxes for the tests, without any window: each box shown is recorded, and answered with
// the next of the answers a test queued, else OK for an OK box and Yes for any other. Beeps are
// counted.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "workbench/message_port.h"

namespace workbench::test {

struct ShownBox {
    BoxIcon icon;
    BoxButtons buttons;
    std::string caption, text;
};

class ScriptedBoxes final : public MessageBoxPort {
public:
    BoxAnswer show(BoxOwner, BoxIcon icon, BoxButtons buttons, const std::string& caption,
                   const std::string& text) override {
        shown.push_back({icon, buttons, caption, text});
        if (!answers.empty()) {
            const BoxAnswer a = answers.front();
            answers.pop_front();
            return a;
        }
        return buttons == BoxButtons::Ok ? BoxAnswer::Ok : BoxAnswer::Yes;
    }
    void beep() override { ++beeps; }
    // The captions of the boxes shown, in order.
    std::vector<std::string> captions() const {
        std::vector<std::string> out;
        for (const ShownBox& b : shown) out.push_back(b.caption);
        return out;
    }

    std::vector<ShownBox> shown;
    std::deque<BoxAnswer> answers;
    int beeps = 0;
};

}  // namespace workbench::test
