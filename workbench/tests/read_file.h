// The whole of a file as bytes, for the tests that check what the workbench wrote; empty when the
// file cannot be opened.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

namespace workbench::test {

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace workbench::test
