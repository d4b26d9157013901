// A fixture for whole compiles through MifCompileFile: a fresh page cache, specification level
// 2.0, a fixed clock for the BIF's date and a scratch folder for the sources and outputs.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "bif_test_support.h"
#include "mif/mif.h"
#include "model.h"

class CompileTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(MifAllocPageCache(), 0);
        MifSetSpecLevel(20);
        MifSetDateClock([] { return MifLocalTime{2024, 2, 29, 13, 45, 30, 250, 60}; });
    }
    void TearDown() override { MifSetDateClock(nullptr); }

    // Writes the text as NAME.mif and compiles it; the compiler's result.
    int compileText(const std::string& name, const std::string& text) {
        writeFileText(dir.file(name + ".mif"), text);
        return MifCompileFile(dir.file(name + ".mif").c_str(), nullptr);
    }
    std::string bif(const std::string& name) const { return dir.file(name + ".bif"); }
    std::string listing(const std::string& name) const { return dir.file(name + ".err"); }

    BifScratchDir dir;
};
