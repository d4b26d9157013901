// Named single-instance locks: the checked name, the lock folder, and the lock file held with
// flock.
#include "platform/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/paths.h"

namespace platform {
namespace {

// The name becomes part of a file name, so separators are refused and the length is kept well
// below the usual 255 byte limit.
bool validName(std::string_view name) {
    if (name.empty() || name.size() > 200) return false;
    for (char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                        c == '.' || c == '_' || c == '-';
        if (!ok) return false;
    }
    return name != "." && name != "..";
}

std::string envFolder(const char* name) {
    const char* v = std::getenv(name);
    return v == nullptr ? std::string() : std::string(v);
}

// "/tmp/velt-<uid>", made private to the user; empty when it exists but is not ours.
std::string privateTmpFolder() {
    const std::string folder = "/tmp/velt-" + std::to_string(::getuid());
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return {};
    struct stat st {};
    // lstat doesn't follow a symbolic link, so a link at this path fails the folder test. Group or
    // other bits are refused too: mode 0755 leaves 0055 after the mask.
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() ||
        (st.st_mode & 0077) != 0)
        return {};
    return folder;
}

}  // namespace

std::string lockFolder() {
    if (std::string f = envFolder("VELT_LOCK_DIR"); !f.empty()) return f;
    if (std::string f = envFolder("XDG_RUNTIME_DIR"); !f.empty()) return f;
    return privateTmpFolder();
}

SingleInstance::SingleInstance(std::string_view name) {
    if (!validName(name)) return;
    const std::string folder = lockFolder();
    if (folder.empty()) return;
    const std::string path = joinPath(folder, "velt-" + std::string(name) + ".lock");
    // O_CLOEXEC keeps the descriptor out of programs started later, which would otherwise hold the
    // lock after this object is gone.
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ < 0) return;
    int rc = 0;
    do {
        rc = ::flock(fd_, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc == 0) {
        state_ = State::Acquired;
        return;
    }
    // errno is read before close(), which may overwrite it.
    state_ = errno == EWOULDBLOCK ? State::AlreadyRunning : State::Failed;
    ::close(fd_);
    fd_ = -1;
}

SingleInstance::~SingleInstance() {
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace platform
