// What the leak checker of the AddressSanitizer builds is told to pass over in the scenario's
// programs: the font library keeps its cache for the life of the process.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
