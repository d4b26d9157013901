// The installer's course: the file thread, then the registry thread, the progress steps and the
// one completion.
#include "setup/setup_flow.h"

#include <utility>

#include "setup/setup_texts.h"

namespace setup {

SetupFlow::SetupFlow(SetupMode mode, SetupPlaces places, platform::Registry registry,
                     SetupWindowPort& window)
    : mode_(mode), places_(std::move(places)), registry_(std::move(registry)), window_(window) {}

SetupFlow::~SetupFlow() { stop(); }

void SetupFlow::start() {
    std::lock_guard<std::mutex> lock(threadsMutex_);
    // A thread that has ended but is not yet joined still counts as joinable, so a second start
    // does nothing.
    if (fileThread_.joinable()) return;
    if (mode_ == SetupMode::Uninstall)
        fileThread_ = std::thread([this] { uninstallFiles(); });
    else
        fileThread_ = std::thread([this] { installFiles(); });
}

void SetupFlow::startRegistryStep() {
    std::lock_guard<std::mutex> lock(threadsMutex_);
    // After a stop has begun, no registry thread is started and the entries stay as they are.
    if (registryThread_.joinable() || stopping_.load()) return;
    registryThread_ = std::thread([this] { registryStep(); });
}

bool SetupFlow::takeCompletion() {
    if (progress_.load() < kProgressSteps) return false;
    // exchange returns the old value, so the first caller gets true and repeated paints get false.
    return !finished_.exchange(true);
}

void SetupFlow::stop() {
    stopping_.store(true);
    wait();
}

void SetupFlow::wait() {
    // The file thread may still start the registry thread, so it is joined first.
    std::thread file;
    {
        std::lock_guard<std::mutex> lock(threadsMutex_);
        // Moved out under the lock but joined outside it: the file thread may be waiting for
        // startRegistryStep, which needs this mutex.
        file = std::move(fileThread_);
    }
    if (file.joinable()) file.join();
    std::thread registry;
    {
        std::lock_guard<std::mutex> lock(threadsMutex_);
        registry = std::move(registryThread_);
    }
    if (registry.joinable()) registry.join();
}

std::string SetupFlow::completionText() const {
    const bool install = mode_ == SetupMode::Install;
    if (failedFiles() == 0) return std::string(install ? kInstallDoneText : kUninstallDoneText);
    std::string text(install ? kInstallFailedText : kUninstallFailedText);
    text.replace(text.find("%d"), 2, std::to_string(failedFiles()));
    return text;
}

std::string SetupFlow::completionCaption() const {
    return std::string(mode_ == SetupMode::Install ? kInstallDoneCaption : kUninstallDoneCaption);
}

void SetupFlow::stepDone() {
    // Counted before the report, so the repaint reads the new value.
    progress_.fetch_add(1);
    window_.progressChanged();
}

void SetupFlow::installFiles() {
    for (std::string_view name : kSetupFiles) {
        if (stopping_.load()) return;
        const std::string source = places_.sourceFolder + std::string(name);
        const std::string target = places_.systemFolder + std::string(name);
        if (!places_.systemFolder.empty() && copyFileReplacing(source, target)) {
            anyCopied_.store(true);
        } else {
            failedFiles_.fetch_add(1);
            window_.showFailure(formatWithName(kCopyFailureText, name), std::string(kCopyFailureCaption));
        }
        stepDone();
    }
    if (!stopping_.load()) window_.filesHandled();
}

void SetupFlow::uninstallFiles() {
    // The folder the install recorded; an entry without one (another installer's, an older
    // one's) means the system folder.
    std::string folder = recordedInstallFolder(registry_);
    if (folder.empty()) folder = places_.systemFolder;
    for (std::string_view name : kSetupFiles) {
        if (stopping_.load()) return;
        if (folder.empty() || deleteFileChecked(folder + std::string(name)) == -1) {
            failedFiles_.fetch_add(1);
            window_.showFailure(formatWithName(kDeleteFailureText, name), std::string(kDeleteFailureCaption));
        }
        stepDone();
    }
    if (!stopping_.load()) window_.filesHandled();
}

void SetupFlow::registryStep() {
    if (stopping_.load()) return;
    if (mode_ == SetupMode::Install) {
        // If no file was copied, the empty folder keeps writeSetupRegistry from recording a
        // location. The flag is final here, as the file thread reports only after its loop.
        const std::string installFolder = anyCopied_.load() ? absoluteFolder(places_.systemFolder) : std::string();
        writeSetupRegistry(registry_, places_.systemFolder, installFolder);
    } else {
        removeSetupRegistry(registry_);
    }
    stepDone();
}

}  // namespace setup
