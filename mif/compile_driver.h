// The compile run's second half on its own: a token file that is already on disk is parsed and
// compiled as the run would after its tokenizer. The token-file fuzz target and the tests that
// replay its finds use it to hand the parser files that no tokenizer wrote.
#pragma once

#include <cstdint>
#include <string>

// Parses the token file at tokenPath, writes the listing at listingPath and, when the text has
// no errors, the BIF at outputPath; the result as MifCompileFile gives it (0, 1 or 2). The token
// file is removed when the run ends with text errors or a written BIF.
int16_t MifCompileTokenFile(const std::string& tokenPath, const std::string& listingPath,
                            const std::string& outputPath);
