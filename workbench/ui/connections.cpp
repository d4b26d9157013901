// Connecting, restoring, saving and disconnecting systems.
#include "workbench/connections.h"

#include <QApplication>
#include <QCursor>

#include "resources/command_ids.h"
#include "resources/string_table.h"
#include "workbench/connection_engine.h"
#include "workbench/connection_file.h"
#include "workbench/doc_view.h"
#include "workbench/engine_facade.h"
#include "workbench/file_bytes.h"
#include "workbench/file_dialogs.h"
#include "workbench/install_component.h"
#include "workbench/main_frame.h"
#include "workbench/message_port.h"
#include "workbench/mif_folder.h"
#include "workbench/monitor_report.h"
#include "workbench/new_connection_dialog.h"
#include "workbench/please_wait.h"
#include "workbench/shell_globals.h"
#include "workbench/velt_app.h"

namespace workbench {
namespace {

constexpr const char* kEstablishingCaption = "Establishing Connection";
constexpr const char* kRestoringCaption = "Restoring Remote Connections";
constexpr const char* kListDialogTitle = "Select a Connection List";
constexpr const char* kListFilter = "Connection List files|*.con||";
constexpr const char* kInvalidRequest = "Invalid Request";

std::string tryingToConnect(const std::string& system) { return "Trying to connect to " + system; }

std::string tooManyText() {
    return "No more than " + std::to_string(kMaxConnections) + " systems can be connected at a time.";
}

// The wait cursor for as long as the object lives.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

ConnectionList* theList() {
    CVeltApp* app = CVeltApp::instance();
    return app ? &app->connections() : nullptr;
}

void refillCombo() {
    if (CMainFrame* main = mainFrame()) main->FillConnectionCombo(-1);
}

// The connect, blocking this thread while the windows go on painting.
void* connectTo(const std::string& system, const std::string& rpcType, const std::string& transport) {
    void* connection = nullptr;
    ConnectionEngine& eng = connectionEngine();
    RunBlockingCall([&] { connection = eng.openConnection(system, rpcType, transport); });
    return connection;
}

void closeEngineConnection(void* connection) {
    if (!connection) return;
    ConnectionEngine& eng = connectionEngine();
    RunBlockingCall([&] { eng.closeConnection(connection); });
}

ConnectionListRecord recordOf(const ConnectionEntry& entry) {
    ConnectionListRecord r;
    r.target = ConnectionSystemName(entry);
    if (entry.engineConnection) {
        r.rpcType = connectionEngine().connectionRpcType(entry.engineConnection);
        r.transport = connectionEngine().connectionTransport(entry.engineConnection);
    }
    r.creationMethod = entry.creationMethod;
    r.dataDirectory = entry.dataDirectory;
    return r;
}

// What a damaged connection-list file is told as; empty when nothing is wrong.
std::string faultText(const std::string& path, const ConnectionListContents& contents) {
    switch (contents.fault) {
        case ConnectionFileFault::None: return {};
        case ConnectionFileFault::NotAList:
            return "The file " + path + " is not a connection list: its first line is not a count.";
        case ConnectionFileFault::NegativeCount:
            return "The connection list " + path + " has a negative count (" + std::to_string(contents.count) +
                   "); no system was restored.";
        case ConnectionFileFault::TooLarge:
            return "The file " + path + " is too large to be a connection list; no system was restored.";
        case ConnectionFileFault::Truncated:
            return "The connection list " + path + " names " + std::to_string(contents.count) +
                   " systems but ends after " + std::to_string(contents.completeRecords) +
                   " whole entries; lines missing at its end were read as empty.";
    }
    return {};
}

}  // namespace

std::string ConnectionSystemName(const ConnectionEntry& entry) {
    return entry.engineConnection ? engine().connectionTarget(entry.engineConnection) : entry.systemName;
}

const ConnectionEntry* FindConnection(std::size_t index) {
    ConnectionList* list = theList();
    return list ? list->find(index) : nullptr;
}

unsigned EstablishConnection() {
    ConnectionList* list = theList();
    if (!list) return 0;
    if (list->full()) {
        ShowWarningBox(nullptr, kEstablishingCaption, tooManyText());
        return 0;
    }
    CNewConnectionDlg dialog(mainFrame());
    if (dialog.exec() != QDialog::Accepted) return 0;
    auto* box = new CPleaseWaitDlg(mainFrame());
    box->SetCaption(kEstablishingCaption);
    box->SetText(tryingToConnect(dialog.systemName));
    void* connection = connectTo(dialog.systemName, dialog.rpcType, dialog.transport);
    box->close();
    if (!connection) {
        ShowWarningBox(nullptr, kEstablishingCaption, "Connection Failed");
        return 0;
    }
    ConnectionEntry entry;
    entry.systemName = dialog.systemName;
    entry.engineConnection = connection;
    entry.creationMethod = dialog.method;
    switch (dialog.method) {
        case creation_method::kMifFolder: entry.dataDirectory = dialog.directory0; break;
        case creation_method::kSchemaFromTarget: entry.dataDirectory = dialog.directory1; break;
        default: break;
    }
    if (dialog.method >= creation_method::kMifFolder && dialog.method <= creation_method::kSchemaAndValues) {
        CreateInternalDatabase(entry);
    }
    list->append(std::move(entry));
    return list->entries().back().commandId;
}

bool CreateInternalDatabase(const ConnectionEntry& entry) {
    switch (entry.creationMethod) {
        case creation_method::kMifFolder: {
            if (entry.dataDirectory.empty()) return true;
            engine().setAutoAlignment(SessionSettings.DisableAutoAlignment == 0 ? 1 : 0);
            // Each install shows its own wait and failure boxes; the others still go on.
            for (const std::string& mif : mifFilesIn(entry.dataDirectory)) {
                InstallComponent(entry.engineConnection, kInstallInternal, std::string(), mif);
            }
            return true;
        }
        case creation_method::kSchemaFromTarget:
        case creation_method::kSchemaAndValues:
            ShowWarningBox(nullptr, kInvalidRequest,
                           "CreateInternalDatabase() received a method that is not supported at this time.");
            return false;
        default:
            ShowWarningBox(nullptr, kInvalidRequest, "CreateInternalDatabase() received an invalid method.");
            return false;
    }
}

void CloseBrowsersOfConnection(const ConnectionEntry& entry) {
    CVeltApp* app = CVeltApp::instance();
    if (!app || !app->browserTemplate() || !entry.engineConnection) return;
    const std::vector<CDocument*> documents = app->browserTemplate()->documents();
    for (CDocument* doc : documents) {
        for (CView* view : doc->views()) {
            if (view->kind() != ViewKind::Browser || view->engineConnection() != entry.engineConnection) continue;
            if (CChildFrame* frame = view->frame()) frame->close();
            break;
        }
    }
}

void DisconnectAllConnections(bool saveFirst) {
    ConnectionList* list = theList();
    if (!list) return;
    WaitCursor wait;
    if (saveFirst && RestoreConnections) WriteConnectionList(ConnectionListPath);
    for (const ConnectionEntry& entry : list->entries()) {
        CloseBrowsersOfConnection(entry);
        closeEngineConnection(entry.engineConnection);
    }
    list->clear();
    refillCombo();
}

void DisconnectConnection(std::size_t index) {
    ConnectionList* list = theList();
    const ConnectionEntry* entry = list ? list->find(index) : nullptr;
    if (!entry) return;
    WaitCursor wait;
    CloseBrowsersOfConnection(*entry);
    closeEngineConnection(entry->engineConnection);
    list->removeAt(index);
    refillCombo();
}

bool WriteConnectionList(const std::string& path) {
    ConnectionList* list = theList();
    if (!list) return false;
    std::vector<ConnectionListRecord> records;
    for (const ConnectionEntry& entry : list->entries()) records.push_back(recordOf(entry));
    std::string reason;
    if (writeConnectionListFile(path, records, &reason)) return true;
    ShowWarningBox(nullptr, resources::loadString(resources::sid::kMainTitle),
                   fileNotWrittenText(path, "connection list", reason));
    return false;
}

void RestoreConnectionList(const std::string& path) {
    ConnectionList* list = theList();
    ConnectionListContents contents;
    if (!list || !readConnectionListFile(path, contents)) return;
    std::size_t refused = 0;
    if (!contents.records.empty()) {
        auto* box = new CPleaseWaitDlg(mainFrame());
        box->SetCaption(kRestoringCaption);
        box->SetText(std::string());
        for (const ConnectionListRecord& r : contents.records) {
            if (list->full()) {
                ++refused;
                continue;
            }
            box->show();
            box->SetText(tryingToConnect(r.target));
            void* connection = nullptr;
            {
                WaitCursor wait;
                connection = connectTo(r.target, r.rpcType, r.transport);
            }
            if (!connection) continue;  // skipped without a message
            ConnectionEntry entry;
            entry.systemName = r.target;
            entry.engineConnection = connection;
            entry.creationMethod = r.creationMethod;
            entry.dataDirectory = r.dataDirectory;
            box->hide();
            CreateInternalDatabase(entry);
            list->append(std::move(entry));
        }
        box->close();
    }
    if (const std::string fault = faultText(path, contents); !fault.empty()) {
        ShowWarningBox(nullptr, kRestoringCaption, fault);
    }
    if (refused > 0) {
        ShowWarningBox(nullptr, kRestoringCaption,
                       tooManyText() + " " + std::to_string(refused) + " systems of the list were not restored.");
    }
    refillCombo();
}

namespace {

FileDialogSpec listDialogSpec() {
    FileDialogSpec spec;
    spec.title = kListDialogTitle;
    spec.filter = kListFilter;
    spec.defaultSuffix = "CON";
    spec.directory = directoryOf(ConnectionListPath);
    return spec;
}

void OnSaveConnectionList() {
    FileDialogSpec spec = listDialogSpec();
    spec.fileName = ConnectionListPath;
    spec.askBeforeReplacing = true;
    const std::optional<std::string> chosen = chooseSaveFile(mainFrame(), spec);
    if (!chosen) return;
    // A file that could not be made does not become the list restored at the next start.
    if (WriteConnectionList(*chosen)) ConnectionListPath = *chosen;
}

void OnLoadConnectionList() {
    FileDialogSpec spec = listDialogSpec();
    spec.mustExist = true;
    const std::optional<std::string> chosen = chooseOpenFile(mainFrame(), spec);
    if (!chosen) return;
    DisconnectAllConnections(false);
    ConnectionListPath = *chosen;
    RestoreConnectionList(ConnectionListPath);
}

}  // namespace

void addConnectionCommands(CommandMap& map) {
    map.onCommand(cmd::kNewConnection, [](unsigned) { EstablishConnection(); });
    map.onCommand(cmd::kDisconnectAll, cmd::kDisconnectLast, [](unsigned id) {
        if (id == cmd::kDisconnectAll) {
            DisconnectAllConnections(false);
        } else if (const std::optional<std::size_t> index = disconnectedConnectionIndex(id)) {
            DisconnectConnection(*index);
        }
    });
    map.onCommand(cmd::kSaveConnectionList, [](unsigned) { OnSaveConnectionList(); });
    map.onCommand(cmd::kLoadConnectionList, [](unsigned) { OnLoadConnectionList(); });
}

}  // namespace workbench
