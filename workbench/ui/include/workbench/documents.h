// The documents of the four templates: the session document and the two documents that carry no
// data of their own (browser and Event Monitor).
#pragma once

#include <functional>
#include <string>

#include "workbench/doc_view.h"

namespace workbench {

// What the session's TEL windows do; the TEL Parts fill these in. Until then each does nothing
// (and a TEL counts as neither running nor loaded).
struct SessionHooks {
    std::function<int()> queryAbortRunningTel;  // 0 keeps a running TEL (and the session)
    std::function<void()> closeTestDialogs;
    std::function<void(std::uint32_t tel)> releaseTel;
    std::function<void()> clearTelDisplayList;
    std::function<void()> abortTel;
    std::function<void(bool testRunning)> updateTestDialogs;
    std::function<void(CDocument* session, unsigned id)> sessionCommand;  // build, submit, preferences, notes
};
SessionHooks& sessionHooks();

class CVeltDoc final : public CDocument {
public:
    CVeltDoc();

    const std::string& programDirectory() const { return programDirectory_; }
    std::uint16_t revision() const { return revision_; }

    bool onNewDocument() override;
    void onCloseDocument() override;
    bool saveModified() override;
    bool canCloseFrame(CChildFrame* frame) override;

    // Used by QueryCloseSessions: true when the session closed.
    bool CloseSession();

private:
    std::string programDirectory_;
    std::uint16_t revision_ = 0;
    bool closeCancelled_ = false;
};

// The browser and Event Monitor documents: never modified, never saved.
class CForwardingDoc : public CDocument {
public:
    CForwardingDoc();
    bool saveModified() override { return true; }
};

class CBrowserDoc final : public CForwardingDoc {};
class CEventMonDoc final : public CForwardingDoc {};

// The program file's directory with its trailing separator.
std::string programFileDirectory();

}  // namespace workbench
