// The documents of the four templates: the session document and the two documents that carry no
// data of their own (browser and Event Monitor).
#pragma once

#include <functional>
#include <string>

#include "workbench/doc_view.h"

namespace workbench {

// The session document: its settings (the process-wide SessionSettings), the test log's name,
// the session notes and the session's TEL (CurrentTel), kept in a session file with the TEL in a
// sibling file. A bare document made for a Test Monitor without a session is no session: it
// cannot be saved.
class CVeltDoc final : public CDocument {
public:
    CVeltDoc();

    const std::string& programDirectory() const { return programDirectory_; }
    std::uint16_t revision() const { return revision_; }
    const std::string& logPath() const { return logPath_; }
    const std::string& notes() const { return notes_; }
    const std::string& telPath() const { return telPath_; }
    bool isSession() const { return session_; }

    bool onNewDocument() override;
    bool onOpenDocument(const std::string& path) override;
    bool onSaveDocument(const std::string& path) override;
    void onCloseDocument() override;
    bool saveModified() override;
    bool canCloseFrame(CChildFrame* frame) override;

    // Used by QueryCloseSessions: true when the session closed.
    bool CloseSession();

    // The session commands (they also arrive from the browser and Event Monitor windows).
    void OnBuildNewTel();
    void OnSubmitTel();
    void OnPreferences();
    void OnSessionNotes();

private:
    void onSessionCommand(unsigned id);
    void loadSessionTel();

    std::string programDirectory_;
    std::string telPath_;
    std::string logPath_;
    std::string notes_;
    std::uint16_t revision_ = 0;
    bool closeCancelled_ = false;
    bool session_ = false;
};

// The browser and Event Monitor documents: never modified, never saved.
// They have nothing to save: Save and Save As are greyed (so Ctrl+S there does nothing).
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
