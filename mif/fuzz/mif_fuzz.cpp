// libFuzzer target: any bytes as a MIF text through the whole compile. Every run must end with
// 0, 1 or 2 and leave no file of the run open.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "mif/mif.h"

namespace {

const std::string& scratch()
{
    static const std::string folder = [] {
        const auto path = std::filesystem::temp_directory_path() / ("mif_fuzz_" + std::to_string(getpid()));
        std::filesystem::create_directories(path);
        return path.string();
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string mif = scratch() + "/f.mif";
    if (std::FILE* f = std::fopen(mif.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    // The first byte picks the output kind, as the engine asks for them.
    const char* extension = size > 0 && (data[0] & 1) != 0 ? "BXP" : nullptr;
    const int16_t result = MifCompileFile(mif.c_str(), extension);
    if (result < 0 || result > 2) {
        std::abort();
    }
    for (const char* name : {"/f.bif", "/f.BXP", "/f.tok", "/f.err"}) {
        std::remove((scratch() + name).c_str());
    }
    return 0;
}
