// Shared helpers of the front-half tests: a scratch folder, a fresh page cache per test, and
// runs of the scanner and the tokenizer over texts written on the spot.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "parser.h"

// A scratch folder removed with everything in it at the end of the test.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    std::string path(const std::string& name) const;
    void write(const std::string& name, const std::string& bytes) const;
    std::string read(const std::string& name) const;
    bool exists(const std::string& name) const;
    const std::string& root() const { return root_; }

private:
    std::string root_;
};

// Pads a MIF text with trailing spaces to 90 bytes, the length these tests were written with.
std::string padSource(std::string text);

// Each test starts with no open files, a freed cache of the given shape, and no model hooks.
class FrontTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    void useCache(uint16_t pageSize, uint16_t slots);

    ScratchDir dir;

private:
    MifModelHooks savedHooks_;
};

struct ScanResult {
    std::vector<MifLexeme> lexemes;  // up to and including End (absent after FATAL)
    bool fatal = false;
    std::string listing;
};

// "code@line:column" for each line of a message listing.
std::vector<std::string> listingCodes(const std::string& listing);

// Scans text (padded with padSource) to its End, collecting the lexemes and the listing.
ScanResult scanText(ScratchDir& dir, const std::string& text);

// Tokenizes text into name.tok and reopens it for reading; returns MifTokenize's value.
// The listing name.err stays open for the messages that follow.
uint32_t tokenizeText(ScratchDir& dir, const std::string& name, const std::string& text);
