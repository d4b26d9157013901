// The checks a loaded database passes before the SP serves it: every id, key and row width as the
// compiler would have made them, so that no request reads outside what a group holds.
#pragma once

#include "dmispd/model.h"

#include <string>

namespace dmispd {

// True when the database is whole; else false with what is wrong.
bool checkDatabase(const Database& db, std::string& error);

}  // namespace dmispd
