// ovsetup: installs the adapter's DMI instrumentation, or with "UNINSTALL" removes it.
#include "setup/setup_program.h"

int main(int argc, char** argv) { return setup::runSetupProgram(argc, argv); }
