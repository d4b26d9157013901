// How the compile run reaches the component model, the block parsers and the BIF writer.
#pragma once

#include <string>

#include "parser.h"

// Writes the BIF of the current model, reading texts back from the open token file: 0 or 1.
int MifWriteBifHook(const std::string& path);

// The hooks of the component model: reset, component block, BIF writer.
MifModelHooks MifBackHalfHooks();
