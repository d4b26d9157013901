// Start-up and shut-down steps whose modules are not part of the engine yet do nothing here;
// each moves to its module's file as that module arrives.
#include "startup/startup_steps.h"

DteStatus DteRegisterIndications() { return kDteSuccess; }
void DteStopIndications() {}
