// The toolbar button sets and the main window's accelerators.
#include "resources/toolbars.h"

#include "resources/command_ids.h"

namespace resources {
namespace {

using namespace cmd;

// The zeros are entries of their own: here five commands and two zeros make the 7 checked below.
constexpr unsigned kSet2[] = {kFileNew, kFileOpen, 0, kEventMonitor, 0, kAbout, kContextHelp};
constexpr unsigned kSet3[] = {kFileNew,    kFileOpen,    kFileSave,  0,           kSpDatabase, kInternalDatabase,
                              kInstall,    kUninstall,   0,          kBuildTel,   kInsertCmd,  kAddCmd,
                              kDeleteCmd,  kMoveCmdUp,   kMoveCmdDown, kSubmitTel, kAbortTel, 0,
                              kEventMonitor, kTestMonitor, 0,        kAbout,      kContextHelp};
constexpr unsigned kSet4[] = {kFileNew,      kFileOpen,    kFileSave, 0,         kSpDatabase,    kInternalDatabase,
                              0,             0,            kInstall,  kUninstall, kExpandComponent, kExpandAll,
                              kCollapseAll,  0,            kBuildTel, kSubmitTel, kAbortTel,     0,
                              kEventMonitor, kTestMonitor, 0,         kAbout,     kContextHelp};
constexpr unsigned kSet5[] = {kFileNew,  kSaveReport, kPrintPreview, kPrint,    0,          kSpDatabase, kInternalDatabase,
                              kInstall,  kUninstall,  0,             kBuildTel, kSubmitTel, kAbortTel,   0,
                              kEventMonitor, kTestMonitor, 0,        kAbout,    kContextHelp};

// Adding or dropping an entry, a zero included, stops the build until the count here is changed
// too.
static_assert(std::size(kSet2) == 7 && std::size(kSet3) == 23 && std::size(kSet4) == 23 &&
              std::size(kSet5) == 19);

// A key may stand here twice, told apart by its modifier: F1 alone gives kHelp, with Shift
// kContextHelp.
constexpr AcceleratorDef kAccelerators[] = {
    {AccelModifier::Ctrl, "N", kFileNew},      {AccelModifier::Ctrl, "O", kFileOpen},
    {AccelModifier::Ctrl, "S", kFileSave},     {AccelModifier::None, "F1", kHelp},
    {AccelModifier::Shift, "F1", kContextHelp}, {AccelModifier::None, "F6", kNextPane},
    {AccelModifier::Shift, "F6", kPrevPane},
};

}  // namespace

std::span<const unsigned> toolbarButtons(unsigned toolbarId) {
    switch (toolbarId) {
        case 2: return kSet2;
        case 3: return kSet3;
        case 4: return kSet4;
        // Ids 5 and 6 share one table.
        case 5:
        case 6: return kSet5;
        // An unknown id gives an empty span, which a caller can loop over without a special case.
        default: return {};
    }
}

std::span<const AcceleratorDef> accelerators() { return kAccelerators; }

}  // namespace resources
