// Finding an expectation file, compiling it to its BXP and removing the BXP again.
#include <optional>
#include <string>

#include "database/database.h"
#include "expectation/expectation.h"
#include "install/install.h"
#include "mif/mif.h"
#include "platform/paths.h"

using namespace dte_status;

namespace {

// The EXP beside the MIF, else the MIF's file name with EXP in the current folder; none when
// neither exists. Only a file of exactly that name (its case aside) is taken.
std::optional<std::string> findExpectationFile(const char* sourcePath)
{
    std::string beside = sourcePath;
    DteChangeExtension(beside, "EXP");
    if (auto found = DteFindDerivedFile(beside)) {
        return found;
    }
    const platform::PathParts parts = platform::splitPath(beside);
    return DteFindDerivedFile(parts.name + parts.extension);
}

// The BXP the compiler wrote for the EXP (named as the compiler names it, or as the engine
// derives it), opened.
BifImageHandle openCompiled(const std::string& exp, std::string& bxp)
{
    std::string derived = exp;
    DteChangeExtension(derived, "BXP");
    for (const std::string& candidate : {derived, platform::changeExtension(exp, "BXP")}) {
        if (auto found = DteFindDerivedFile(candidate)) {
            bxp = *found;
            return BifOpenImage(*found);
        }
    }
    return nullptr;
}

}  // namespace

DteStatus DteLoadExpectationFile(DteComponentRecord* record)
{
    if (record == nullptr) {
        return kNullComponent;
    }
    if (record->sourcePath == nullptr) {
        return kDteSuccess;
    }
    const std::optional<std::string> exp = findExpectationFile(record->sourcePath);
    if (!exp) {
        return kExpectationNotFound;
    }
    // A file that is there but does not compile is reported; its listing stays beside it.
    if (MifCompileFile(exp->c_str(), "BXP") != kMifCompileWritten) {
        return kExpectationInvalid;
    }
    std::string bxp;
    BifImageHandle image = openCompiled(*exp, bxp);
    DteStatus status = kExpectationInvalid;
    if (image) {
        status = DteApplyExpectationImage(*image, *record);
        BifCloseImage(image);
    }
    if (!bxp.empty()) {
        DteRemoveFile(bxp.c_str());
    }
    return status;
}
