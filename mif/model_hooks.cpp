// The component model's hooks (model reset, component parser, BIF writer), registered with the
// parser when the library is loaded.
#include "model_hooks.h"

#include "bif_writer.h"
#include "block_parsers.h"
#include "model.h"
#include "token_file.h"

int MifWriteBifHook(const std::string& path) {
    return MifWriteBif(path, [](std::uint32_t position) -> std::optional<std::string> {
        if (auto kept = MifCurrentModel().keptText(position)) return std::string(*kept);
        const MifCountedString* text = MifTextAtPosition(position);
        if (text == nullptr) return std::nullopt;
        return *text;
    });
}

MifModelHooks MifBackHalfHooks() {
    MifModelHooks hooks;
    hooks.resetModel = &MifResetModel;
    hooks.parseComponent = &MifParseComponent;
    hooks.writeBif = &MifWriteBifHook;
    return hooks;
}

// Registers the component model with the parser when the library is loaded; the linker keeps
// this object through the anchor symbol.
extern "C" {
extern const int MifModelHooksAnchor;
const int MifModelHooksAnchor = 1;
}

namespace {
const bool registered = [] {
    MifSetModelHooks(MifBackHalfHooks());
    return true;
}();
}  // namespace
