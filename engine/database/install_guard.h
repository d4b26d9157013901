// The install guard: one install, uninstall or database deletion at a time, whichever thread
// asks (the windows, or the logger as it mirrors). The windows' calls are refused while it is
// set; the logger's mirrors and a disconnect wait for it, so no change is dropped. The
// auto-alignment switch lives beside it: while the guard is set it cannot be changed.
#pragma once

#include <cstdint>

#include "engine/dte_types.h"

inline constexpr DteStatus kDteInstallActive = 0x6000052D;

// Holds the guard for its lifetime, when it got it.
class DteInstallGuard {
public:
    enum class Mode { Refuse, Wait };
    // Refuse: takes the guard only when it is free (test and set in one step); Wait: waits until
    // it is free, then takes it.
    explicit DteInstallGuard(Mode mode);
    ~DteInstallGuard();
    DteInstallGuard(const DteInstallGuard&) = delete;
    DteInstallGuard& operator=(const DteInstallGuard&) = delete;
    bool held() const { return held_; }

private:
    bool held_ = false;
};

// 1 while an install, uninstall or deletion holds the guard.
std::uint16_t DteInstallGuardSet();
// Returns once no one holds the guard (a row mirror waits so for a running install).
void DteWaitForInstallGuard();

// The switch itself, for the install and the mirror of DmiAddComponent (which holds the guard
// and sets it without the window's rule).
std::uint16_t DteAutoAlignment();
void DteForceAutoAlignment(std::uint16_t on);
