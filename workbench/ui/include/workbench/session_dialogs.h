// The session's three modal dialogs: Preferences (108), Session Notes (113) and Select a
// directory (130), which Preferences opens to choose the default data-file directory.
#pragma once

#include <QString>
#include <cstdint>
#include <string>

#include "workbench/dialog_support.h"

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QTreeWidget;
class QTreeWidgetItem;

namespace workbench {

// What Preferences edits: session option words, RestoreConnections and DataFileDirectory.
struct PreferenceValues {
    bool confirmUninstalls = false;
    bool confirmSessionClosure = false;
    bool enableTestLogging = false;
    bool logToMonitor = false;
    bool logToFile = false;
    bool truncateLogFile = false;
    bool logVolatileData = false;
    bool disableAutoAlignment = false;
    bool restoreConnections = false;
    std::uint32_t iterationCount = 1;
    std::uint32_t maxSimultaneous = 1;
    std::string dataDirectory;
};

// The values of the open session and the application.
PreferenceValues currentPreferences();
// Writes them back (the session is not marked modified).
void applyPreferences(const PreferenceValues& values);

class CPreferencesDlg final : public CHelpDialog {
public:
    explicit CPreferencesDlg(QWidget* parent);
    void setValues(const PreferenceValues& values);
    // The values after OK.
    const PreferenceValues& values() const { return values_; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    QCheckBox* check(unsigned id, const QString& text);
    void followLoggingSwitch();
    void browse();
    void onOk();

    QCheckBox *confirmUninstalls_, *confirmClosure_, *enableLogging_, *logToMonitor_, *logToFile_, *truncate_,
        *logVolatile_, *disableAlignment_, *restoreConnections_;
    QLineEdit *iterations_, *maximum_, *directory_;
    PreferenceValues values_;
};

class CSessionDescriptionDlg final : public CHelpDialog {
public:
    explicit CSessionDescriptionDlg(QWidget* parent);
    // The caller sets the caption (empty keeps the dialog's own title) and the text; the text's
    // CR LF line breaks are shown as lines and given back as CR LF.
    void setCaption(const std::string& caption);
    void setText(const std::string& text);
    // The text after OK: unchanged text is given back byte for byte.
    std::string text() const;
    QPlainTextEdit* editor() const { return edit_; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    QPlainTextEdit* edit_ = nullptr;
    std::string original_;
    QString shownOriginal_;
};

// A tree of the machine's folders from the file system's root; choosing or typing sets the
// path. The dialog never changes the process's current folder: folders are listed by their
// absolute paths.
class CSelectDirDlg final : public CHelpDialog {
public:
    explicit CSelectDirDlg(QWidget* parent);
    // The folder typed or chosen (valid after OK).
    std::string path() const { return path_; }
    QTreeWidget* tree() const { return tree_; }
    QLineEdit* pathEdit() const { return edit_; }
    // The item of a listed folder (null when not listed yet).
    QTreeWidgetItem* itemOf(const QString& folder) const;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void listChildren(QTreeWidgetItem* item);
    void walkTo(const QString& folder);
    void choose(QTreeWidgetItem* item);

    QTreeWidget* tree_ = nullptr;
    QLineEdit* edit_ = nullptr;
    std::string path_;
};

}  // namespace workbench
