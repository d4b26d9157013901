// The tester at the screen: chooses menu items and toolbar buttons, answers each window that
// opens, types and clicks with QTest, and waits for what the windows show. Every modal window
// that opens must be one the scenario expects: any other is a failure (its caption and text are
// reported) and is closed, so that nothing hangs.
#pragma once

#include <QMessageBox>
#include <QPointer>
#include <QString>

#include <deque>
#include <functional>
#include <string>
#include <vector>

class QComboBox;
class QMainWindow;
class QTimer;
class QWidget;

namespace acceptance {

class Tester {
public:
    using Answer = std::function<void(QWidget* window)>;

    Tester();
    ~Tester();
    Tester(const Tester&) = delete;
    Tester& operator=(const Tester&) = delete;

    // The next modal window to open is answered by the action (which closes it, or leaves it
    // open for a window it expects to stay); `what` names it in failures.
    void expect(const std::string& what, Answer answer);
    // The next modal window is a message box with this caption; its text is kept (when asked)
    // and the button is pressed.
    void expectBox(const std::string& caption, QMessageBox::StandardButton button = QMessageBox::Ok,
                   std::string* text = nullptr);
    // The next modal window is a file dialog; the path is typed into it and accepted.
    void expectFile(const std::string& path);
    // Waits until every window expected has opened and been answered; false (with a failure
    // naming the first one still expected) after the limit.
    bool allAnswered(int limitMs = 60000);
    std::size_t pending() const { return answers_.size(); }

    // Opens the menus along the path as a user does (each menu's update rules run when it opens)
    // and clicks the last item; the texts are the menu's without '&' and without the shortcut
    // after a tab. False, with a failure, when an item is missing or disabled.
    static bool choose(QMainWindow* window, const std::vector<std::string>& path);
    // The item's state after opening the menus along the path (false when it is missing).
    static bool isEnabled(QMainWindow* window, const std::vector<std::string>& path);
    // The item texts of the menu at the end of the path, after opening it.
    static std::vector<std::string> items(QMainWindow* window, const std::vector<std::string>& path);
    // Clicks the toolbar button of the command; false when it is missing or disabled.
    static bool clickToolbar(QMainWindow* window, unsigned commandId);

    // Selects the item with this text in a drop-down list with the keyboard.
    static bool pick(QComboBox* combo, const std::string& text);
    // Chooses the path in a file dialog and presses its accept (again, while the dialog is still
    // reading its folder and stays open).
    static void chooseFile(QWidget* fileDialog, const std::string& path);
    // Clicks the button whose object name is the control id (a check box or radio button on its
    // box, where a click takes).
    static bool press(QWidget* window, unsigned controlId);
    // Sets a check box to the state wanted, clicking it when it is not in that state.
    static bool tick(QWidget* window, unsigned controlId, bool on);
    // Types the text into the edit field of that control id, replacing what it held.
    static bool type(QWidget* window, unsigned controlId, const std::string& text);
    static std::string text(QWidget* window, unsigned controlId);

    // Handles events until the condition holds; false after the limit.
    static bool waitUntil(const std::function<bool()>& condition, int limitMs = 60000);

private:
    struct Expected {
        std::string what;
        Answer answer;
    };
    void look();

    std::deque<Expected> answers_;
    std::vector<QPointer<QWidget>> answered_;
    QPointer<QWidget> surprise_;
    int surpriseTicks_ = 0;
    QTimer* watch_ = nullptr;
};

// A window's own text in bytes (the workbench's texts are Latin-1).
std::string bytes(const QString& text);

}  // namespace acceptance
