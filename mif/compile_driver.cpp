// MifCompileFile: one compile run from a MIF text to its output file, and the public set-up calls
// of the page cache and the DMI specification level. All of them take the compiler lock.
#include <mutex>
#include <new>
#include <string>

#include "compile_driver.h"
#include "messages.h"
#include "mif/mif.h"
#include "paged_file.h"
#include "parser.h"
#include "platform/paths.h"
#include "scanner.h"
#include "token_file.h"

namespace {

std::mutex& compilerLock()
{
    static std::mutex m;
    return m;
}

struct RunNames {
    std::string tokenFile;
    std::string listing;
    std::string output;
};

// Derives the run's three file names; false when the input is refused.
bool deriveNames(std::string_view path, const char* extension, RunNames& names)
{
    const platform::PathParts parts = platform::splitPath(path);
    std::string_view ext = extension == nullptr ? std::string_view() : std::string_view(extension);
    if (!ext.empty() && ext.front() == '.') {
        ext.remove_prefix(1);
    }
    if (ext.empty()) {
        if (platform::upperCopy(parts.extension) != ".MIF") {
            return false;
        }
        ext = "bif";
    }
    ext = ext.substr(0, 3);
    const std::string base = parts.folder + parts.name;
    names.tokenFile = base + ".tok";
    names.listing = base + ".err";
    names.output = base + "." + std::string(ext);
    // No derived name may be the input or another derived name: nothing of the source, and none
    // of the run's own files, is overwritten.
    const std::string input = platform::nativePath(path);
    const std::string token = platform::nativePath(names.tokenFile);
    const std::string listing = platform::nativePath(names.listing);
    const std::string output = platform::nativePath(names.output);
    for (const std::string* derived : {&token, &listing, &output}) {
        if (platform::equalsNoCase(*derived, input)) {
            return false;
        }
    }
    return !platform::equalsNoCase(output, token) && !platform::equalsNoCase(output, listing);
}

void resetModules()
{
    MifResetTokenBuffers();
    if (MifGetModelHooks().resetModel != nullptr) {
        MifGetModelHooks().resetModel();
    }
    MifClearPatternMatch();
    MifResetParser();
    MifResetScanner();
    MifResetMessages();
}

// Closes whatever a run left open and frees the run's memory, however the run ended.
class RunCleanup {
public:
    ~RunCleanup()
    {
        MifCloseSource();
        MifCloseTokenFile();
        MifCloseErrFile();  // a listing still open is cut to what was written (2 when none is open)
        MifResetMessages();
        MifResetTokenBuffers();
        if (MifGetModelHooks().resetModel != nullptr) {
            MifGetModelHooks().resetModel();
        }
    }
};

int16_t writeOutput(const std::string& output)
{
    const MifModelHooks hooks = MifGetModelHooks();
    if (hooks.writeBif == nullptr) {
        return kMifCompileFailed;
    }
    try {
        return hooks.writeBif(output) == 0 ? kMifCompileWritten : kMifCompileFailed;
    } catch (const MifFatalStop&) {
        return kMifCompileFailed;
    }
}

// The run's second half, with the listing open: reopens the token file, parses it unless the
// tokenizer's value already ends the run, and writes the output.
int16_t parseAndWrite(const std::string& tokenPath, const std::string& output, uint32_t value)
{
    if (MifOpenTokenFile(tokenPath) != 0) {
        MifCloseErrFile();
        return kMifCompileFailed;  // an I/O failure; the token file stays for inspection
    }
    if (value <= 2000) {
        MifResetParser();
        value = MifParse();
    }
    MifCloseErrFile();
    if (value > 2000) {
        MifCloseTokenFile();
        MifRemoveFile(tokenPath);
        return kMifCompileTextErrors;
    }
    const int16_t result = writeOutput(output);
    MifCloseTokenFile();
    if (result == kMifCompileWritten) {
        MifRemoveFile(tokenPath);
    }
    return result;
}

int16_t compile(const char* path, const char* extension)
{
    if (path == nullptr) {
        return kMifCompileFailed;
    }
    RunNames names;
    if (!deriveNames(path, extension, names)) {
        return kMifCompileFailed;
    }
    const std::string tokenPath = platform::nativePath(names.tokenFile);
    const std::string listingPath = platform::nativePath(names.listing);
    RunCleanup cleanup;
    resetModules();

    if (MifOpenSource(platform::nativePath(path)) != 0) {
        return kMifCompileFailed;
    }
    if (MifCreateTokenFile(tokenPath) != 0) {
        MifCloseSource();
        return kMifCompileFailed;
    }
    if (MifCreateErrFile(listingPath) != 0) {
        MifCloseSource();
        MifCloseTokenFile();
        MifRemoveFile(tokenPath);
        return kMifCompileFailed;
    }
    const uint32_t value = MifTokenize();
    MifCloseSource();
    MifCloseTokenFile();
    return parseAndWrite(tokenPath, platform::nativePath(names.output), value);
}

}  // namespace

int16_t MifCompileFile(const char* path, const char* extension)
{
    std::lock_guard<std::mutex> lock(compilerLock());
    try {
        return compile(path, extension);
    } catch (const MifFatalStop&) {
        return kMifCompileFailed;
    } catch (const std::bad_alloc&) {
        return kMifCompileFailed;
    }
}

int16_t MifCompileTokenFile(const std::string& tokenPath, const std::string& listingPath,
                            const std::string& outputPath)
{
    std::lock_guard<std::mutex> lock(compilerLock());
    try {
        RunCleanup cleanup;
        resetModules();
        if (MifCreateErrFile(listingPath) != 0) {
            return kMifCompileFailed;
        }
        return parseAndWrite(tokenPath, outputPath, 0);
    } catch (const MifFatalStop&) {
        return kMifCompileFailed;
    } catch (const std::bad_alloc&) {
        return kMifCompileFailed;
    }
}

uint16_t MifSetPageSize(uint16_t size)
{
    std::lock_guard<std::mutex> lock(compilerLock());
    return MifPagedSetPageSize(size);
}

uint16_t MifSetPageCacheSlots(uint16_t count)
{
    std::lock_guard<std::mutex> lock(compilerLock());
    return MifPagedSetCacheSlots(count);
}

int MifAllocPageCache()
{
    std::lock_guard<std::mutex> lock(compilerLock());
    return MifPagedAllocCache();
}

void MifFreePageCache()
{
    std::lock_guard<std::mutex> lock(compilerLock());
    MifPagedFreeCache();
}

uint16_t MifSetSpecLevel(uint16_t level)
{
    std::lock_guard<std::mutex> lock(compilerLock());
    return MifSetSpecLevelUnlocked(level);
}

uint16_t MifGetSpecLevel()
{
    std::lock_guard<std::mutex> lock(compilerLock());
    return MifSpecLevelInForce();
}
