// libFuzzer target: any bytes as a token file, read by the parser and compiled as the run does
// after its tokenizer. Every run must end (never loop) with 0, 1 or 2 and leave no file of the
// run open. Keep what it finds in seeds/token: the compiler's tests replay that folder.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "compile_driver.h"

namespace {

const std::string& scratch()
{
    static const std::string folder = [] {
        const auto path = std::filesystem::temp_directory_path() / ("token_fuzz_" + std::to_string(getpid()));
        std::filesystem::create_directories(path);
        return path.string();
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string tok = scratch() + "/f.tok";
    if (std::FILE* f = std::fopen(tok.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    const int16_t result = MifCompileTokenFile(tok, scratch() + "/f.err", scratch() + "/f.bif");
    if (result < 0 || result > 2) {
        std::abort();
    }
    for (const char* name : {"/f.bif", "/f.tok", "/f.err"}) {
        std::remove((scratch() + name).c_str());
    }
    return 0;
}
