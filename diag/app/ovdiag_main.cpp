// ovdiag: opens the adapter through its driver, finds it on the PCI bus and prepares its rings,
// then runs the main dialog; at the end the rings are freed and the driver is closed.
#include <QApplication>

#include <cstdio>
#include <string>

#include "diag/adapter.h"
#include "diag/diag_app.h"
#include "diag/diag_dialogs.h"
#include "diag/mac_diag_dlg.h"
#include "diag/txrx_dlg.h"

namespace {

// The start-up boxes, also written to the standard error stream, so that a failed start says why
// where the program was started.
class StartUpBoxes final : public diag::MessageBoxPort {
public:
    explicit StartUpBoxes(diag::MessageBoxPort& shown) : shown_(shown) {}
    diag::BoxAnswer show(const diag::BoxRequest& box) override
    {
        std::string text = box.text;
        for (char& c : text) {
            if (c == '\n') c = ' ';
        }
        std::fprintf(stderr, "ovdiag: %s: %s\n", box.caption.c_str(), text.c_str());
        return shown_.show(box);
    }

private:
    diag::MessageBoxPort& shown_;
};

}  // namespace

int main(int argc, char** argv)
{
    diag::CAdapter adapter;  // outlives every dialog that uses it
    QApplication app(argc, argv);
    diag::QtMessageBoxPort boxes;
    StartUpBoxes startUpBoxes(boxes);
    if (diag::startDiagnostics(adapter, startUpBoxes) != diag::StartResult::Ready) return 1;
    {
        // One of each test dialog for the whole run, so each keeps its texts between openings.
        diag::CMacDiagDlg macTest(adapter);
        diag::CTxRxDlg txRx(adapter, boxes);
        diag::DialogRunner runner;
        diag::CDiagMainDlg mainDialog(adapter, boxes, macTest, txRx, runner);
        mainDialog.exec();
    }
    diag::endDiagnostics(adapter);
    return 0;
}
