// The BIF writer: lays the component model out as a BIF, in memory or straight into its file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model.h"

// The BIF of the model as bytes. Texts given by position are read through texts.
std::vector<std::uint8_t> MifBuildBif(const MifModel& model, const MifTextSource& texts);

// Writes the BIF of the current model to path: 0 written, 1 failed. The file is written beside
// path, piece by piece as the BIF is laid out (it is never held whole in memory), and renamed
// over path once complete, so an older file stays whole when writing fails.
int MifWriteBif(const std::string& path, const MifTextSource& texts);

// Stores bytes as the file path the same way: 0 written, 1 failed.
int MifStoreFileAtomically(const std::string& path, const std::vector<std::uint8_t>& bytes);
