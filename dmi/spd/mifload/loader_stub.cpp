// Stand-in while the SP is built without the MIF compiler: every text is refused.
#include "loader.h"

namespace dmispd {

LoadedComponent loadComponentFromMif(const std::string&, const std::string&) {
    LoadedComponent out;
    out.errors.push_back("The MIF compiler is not available in this Service Provider");
    return out;
}

}  // namespace dmispd
