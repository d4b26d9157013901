// Named single-instance locks: the first process that takes a name holds it until it ends (or
// the lock object is destroyed); a second taker learns that another instance runs.
//
// A name is a lock file "velt-<name>.lock" locked with flock in $VELT_LOCK_DIR, else in
// $XDG_RUNTIME_DIR, else in "/tmp/velt-<uid>" (created private to the user). Names are
// case-sensitive and may hold letters, digits, '.', '_' and '-' only.
#pragma once

#include <string>
#include <string_view>

namespace platform {

class SingleInstance {
public:
    enum class State {
        Acquired,        // this process holds the name now
        AlreadyRunning,  // another holder has the name
        Failed,          // the lock could not be made (bad name, no lock folder)
    };

    // Tries to take the name.
    explicit SingleInstance(std::string_view name);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    State state() const { return state_; }
    // True only when another holder has the name; a failed lock does not stop a program.
    bool anotherInstanceRunning() const { return state_ == State::AlreadyRunning; }

private:
    int fd_ = -1;
    State state_ = State::Failed;
};

// The folder where lock files go (see above); empty when none can be made.
std::string lockFolder();

}  // namespace platform
