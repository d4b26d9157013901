// Engine start-up and shut-down.
#include <atomic>

#include "engine/dte.h"
#include "engine/dte_sp_values.h"
#include "engine/dte_browse.h"
#include "engine/dte_indications.h"
#include "startup/startup_steps.h"
#include "pool/thread_pool.h"

namespace {
struct EngineState {
    std::atomic<std::uint16_t> started{0};
    std::atomic<std::uint16_t> optionWord{0};
};

EngineState& engine()
{
    static EngineState state;
    return state;
}

constexpr const char* kEngineVersion = "2.0.0.21 ";
constexpr int kStatusWord = 4;
}  // namespace

std::uint16_t DteStartup(DteStartupBlock* block)
{
    if (block != nullptr) {
        block->words[kStatusWord] = dte_status::kAlreadyOpen;
    }
    if (engine().started.load() != 0) {
        return 0;
    }

    DteStatus status = DteStartThreads();
    if (!DteSetUpPageCache()) {
        status |= dte_status::kPageCache;
    }
    DteResetEngineState();
    engine().optionWord.store(0);
    DteSetUpClientLibrary();
    DteSetUpSessionRegistry();
    if (DteRegisterIndications() != kDteSuccess) {
        status |= dte_status::kIndications;
    }

    if (block != nullptr) {
        block->words[kStatusWord] = status;
    }
    if (status != kDteSuccess) {
        // A failed start-up leaves nothing running behind it.
        DteUnregisterIndications();
        DteFreePageCache();
        DteStopThreads();
        return 0;
    }
    engine().started.store(1);
    return 1;
}

void DteShutdown()
{
    if (engine().started.load() == 0) {
        return;
    }
    DteReleaseClientLists();
    DteUnregisterIndications();
    DteEndRunLogging();
    DteCloseSessions();
    DteFreeBrowseBuffers();
    DteFreeQueryBuffers();
    DteFreeSpValueBuffer();
    DteFreeLogFileName();
    DteFreePageCache();
    DteCloseAllConnections();
    DteStopThreads();
    engine().started.store(0);
}

bool DteIsStarted() { return engine().started.load() != 0; }

void DteSetOptionWord(std::uint16_t value) { engine().optionWord.store(value); }

std::uint16_t DteGetOptionWord() { return engine().optionWord.load(); }

const char* DteGetEngineVersion() { return kEngineVersion; }
