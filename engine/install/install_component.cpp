// DteDbInstallComponent: one component from its MIF or BIF file into a connection's internal
// database, and the mirror of a successful DmiAddComponent, which installs the same way with ids
// aligned to the Service Provider's.
#include <cstdint>
#include <string>

#include "browse/scan_control.h"
#include "connections/connection.h"
#include "connections/notify_channel.h"
#include "database/database.h"
#include "database/install_guard.h"
#include "engine/dte_handle.h"
#include "expectation/expectation.h"
#include "install/install.h"
#include "mif/mif.h"
#include "platform/paths.h"
#include "platform/timing.h"

using namespace dte_status;

namespace {

constexpr DteStatus kBadParameter = 0x60000D03;

struct RecordDeleter {
    void operator()(DteComponentRecord* record) const { DteDeleteComponentRecord(record); }
};
using ComponentPtr = std::unique_ptr<DteComponentRecord, RecordDeleter>;

// The connection's internal database, made when it has none.
DteStatus internalDatabaseOf(DteConnection& connection, DteHandle& database)
{
    database = connection.internalDatabase.load();
    if (database == 0) {
        database = DteCreateDatabase();
        if (database == 0) {
            return kDatabaseNotMade;
        }
        connection.internalDatabase.store(database);
    }
    return DteGetHandleType(database) == dte_handle_type::kDatabase ? kDteSuccess : kNotADatabase;
}

// The compiled form of a path: the BIF (BEQ for a path that holds "REQ"), opened; the file that
// was compiled for the install is removed when the install ends.
class CompiledImage {
public:
    CompiledImage(const char* path) : path_(path)
    {
        const bool req = platform::upperCopy(path_).find("REQ") != std::string::npos;
        extension_ = req ? "BEQ" : "BIF";
        compileExtension_ = req ? "BEQ" : nullptr;
        expected_ = path_;
        DteChangeExtension(expected_, extension_);
    }
    ~CompiledImage()
    {
        image_.reset();
        if (!compiledFile_.empty()) {
            DteRemoveFile(compiledFile_.c_str());
        }
    }
    CompiledImage(const CompiledImage&) = delete;
    CompiledImage& operator=(const CompiledImage&) = delete;

    // 0, 0x60000A03 no BIF and the MIF does not compile, 0x60000A05 compiled but none opens.
    DteStatus open()
    {
        if (openExisting()) {
            return kDteSuccess;
        }
        if (MifCompileFile(path_.c_str(), compileExtension_) != kMifCompileWritten) {
            return kNoBifAndNoCompile;
        }
        // The compiler names its output after the path's last extension; the install looks
        // beside the path first as the workbench always has.
        const std::string written = platform::changeExtension(path_, compileExtension_ != nullptr ? "BEQ" : "bif");
        for (const std::string& candidate : {expected_, written}) {
            if (auto found = DteFindDerivedFile(candidate)) {
                compiledFile_ = *found;
                image_ = BifOpenImage(*found);
                if (image_) {
                    return kDteSuccess;
                }
            }
        }
        return kCompiledButNoBif;
    }
    const BifImage& image() const { return *image_; }
    void close() { image_.reset(); }

private:
    bool openExisting()
    {
        const auto found = DteFindDerivedFile(expected_);
        if (!found) {
            return false;
        }
        image_ = BifOpenImage(*found);
        return image_ != nullptr;
    }

    std::string path_;
    const char* extension_ = nullptr;
    const char* compileExtension_ = nullptr;
    std::string expected_;
    std::string compiledFile_;
    BifImageHandle image_;
};

// Takes the record out of the database again (a failed alignment).
void takeOut(DteHandle database, const DteComponentRecord* record)
{
    DteDbWriteGuard guard(database);
    std::uint32_t key = 0;
    for (void* data = DteHandleFirst(database, &key); data != nullptr; data = DteHandleNext(database, &key)) {
        if (data == record) {
            DteHandleRemove(database, key);
            return;
        }
    }
}

// Steps 2 to 13 of the install, with the guard held.
DteStatus install(const char* path, DteConnection& connection, std::uint32_t* componentId, std::uint16_t align)
{
    DteHandle database = 0;
    DteStatus status = internalDatabaseOf(connection, database);
    if (status != kDteSuccess) {
        return status;
    }
    MifSetSpecLevel(20);
    CompiledImage compiled(path);
    if ((status = compiled.open()) != kDteSuccess) {
        return status;
    }
    ComponentPtr record(DteNewComponentRecord());
    if (!record) {
        return kInstallNoMemory;
    }
    status = DteLoadComponentFromBif(compiled.image(), path, record.get());
    DteStatus expectation = kDteSuccess;
    if (status == kDteSuccess) {
        expectation = DteLoadExpectationFile(record.get());
        if (expectation == kExpectationNotFound) {
            expectation = kDteSuccess;
        }
        DteDbWriteGuard guard(database);
        if (align == 0) {
            record->id = DteDbLastComponentId(database) + 1;
            record->installed = 1;
        } else {
            record->id = 0;
        }
        status = DteHandleAppend(database, record->id, record.get());
    }
    compiled.close();
    if (status != kDteSuccess) {
        return status;
    }
    DteComponentRecord* installed = record.release();
    if (align != 0) {
        // The scan must have listed components and groups.
        DteWaitForScanLevel(connection, dte_scan_state::kGroups, platform::timing().installPollMs);
        status = DteDbAlignComponentIds(&connection);
        if (status != kDteSuccess) {
            takeOut(database, installed);
            DteDeleteComponentRecord(installed);
            return status;
        }
    }
    DmiId id = 0;
    std::uint16_t counted = 0;
    {
        DteDbReadGuard guard(database);
        id = installed->id;
        counted = installed->installed;
    }
    DtePostComponentAdded(&connection, 1, id);
    if (counted == 1) {
        DtePostComponentAdded(&connection, 0, id);
    }
    if (componentId != nullptr) {
        *componentId = id;
    }
    return expectation;
}

}  // namespace

DteStatus DteDbInstallComponent(const char* path, DteConnection* connection, std::uint32_t* componentId)
{
    DteInstallGuard guard(DteInstallGuard::Mode::Refuse);
    if (!guard.held()) {
        return kInstallActive;
    }
    if (connection == nullptr || path == nullptr || *path == '\0') {
        return kBadParameter;
    }
    return install(path, *connection, componentId, DteAutoAlignment());
}

DteStatus DteDbMirrorAddComponent(const char* path, DteConnection* connection, std::uint32_t* componentId)
{
    if (connection == nullptr || path == nullptr || *path == '\0') {
        return kBadParameter;
    }
    DteInstallGuard guard(DteInstallGuard::Mode::Wait);
    DteForceAutoAlignment(1);
    return install(path, *connection, componentId, 1);
}
