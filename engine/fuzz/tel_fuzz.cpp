// libFuzzer target: any bytes as a TEL file. The load either refuses the file with a reading
// status, or gives a TEL that saves, loads again and saves to the same bytes; no handle is left
// behind either way.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/dte_handle.h"
#include "engine/dte_tel.h"
#include "engine/dte_tel_file.h"

namespace {

const std::string& scratch()
{
    static const std::string folder = [] {
        const auto path = std::filesystem::temp_directory_path() / ("tel_fuzz_" + std::to_string(getpid()));
        std::filesystem::create_directories(path);
        return path.string();
    }();
    return folder;
}

std::vector<char> contents(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string in = scratch() + "/in.tel";
    const std::string first = scratch() + "/first.tel";
    const std::string second = scratch() + "/second.tel";
    if (std::FILE* f = std::fopen(in.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    const std::uint32_t handles = DteHandleTableSize();
    DteStatus status = 0;
    std::uint16_t unbound = 0;
    const DteHandle tel = DteLoadTelFile(in.c_str(), &status, &unbound);
    if (tel == 0) {
        if ((status != kDteSuccess && status != dte_status::kTelReadFailed) || DteHandleTableSize() != handles) {
            std::abort();
        }
        return 0;
    }
    if (DteSaveTelFile(tel, first.c_str()) != kDteSuccess) {
        std::abort();
    }
    DteDestroyTel(tel);
    const DteHandle again = DteLoadTelFile(first.c_str(), &status, &unbound);
    if (again == 0 || DteSaveTelFile(again, second.c_str()) != kDteSuccess) {
        std::abort();
    }
    DteDestroyTel(again);
    if (contents(first) != contents(second) || DteHandleTableSize() != handles) {
        std::abort();
    }
    return 0;
}
