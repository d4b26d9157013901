// The three kinds of child window: the session window, the database browser and the monitors.
#pragma once

#include "workbench/doc_view.h"

class QMenu;

namespace workbench {

// A child window split into two panes side by side: the template's view on the left.
class CSplitFrame : public CChildFrame {
public:
    explicit CSplitFrame(ViewKind rightPane);
    QSplitter* splitter() const { return splitter_; }
    CView* leftPane() const { return left_; }
    CView* rightPane() const { return right_; }

protected:
    bool createClient(const ViewFactory& primary) override;

private:
    void switchPane();
    ViewKind rightKind_;
    QSplitter* splitter_ = nullptr;
    CView* left_ = nullptr;
    CView* right_ = nullptr;
};

class CTestFrame final : public CSplitFrame {
public:
    CTestFrame();
    void onActivate(bool active) override;

protected:
    bool onCloseRequest() override;
};

class CBrowserFrame final : public CSplitFrame {
public:
    CBrowserFrame();
    void onActivate(bool active) override;
    QMenu* connectionsPopup() const { return connections_; }
    // The refill that runs before the system menu opens.
    void refillSystemMenu();

protected:
    bool onCloseRequest() override;

private:
    QMenu* connections_ = nullptr;
};

class CListFrame final : public CChildFrame {
public:
    CListFrame();
    ~CListFrame() override;
    void onActivate(bool active) override;

protected:
    bool onCloseRequest() override;
};

}  // namespace workbench
