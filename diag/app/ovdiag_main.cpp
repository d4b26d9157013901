// ovdiag: opens the adapter through its driver, finds it on the PCI bus and prepares its rings,
// then runs the main dialog; at the end the rings are freed and the driver is closed.
#include <QApplication>

#include "diag/adapter.h"
#include "diag/diag_app.h"
#include "diag/diag_dialogs.h"
#include "diag/mac_diag_dlg.h"
#include "diag/txrx_dlg.h"

int main(int argc, char** argv)
{
    diag::CAdapter adapter;  // outlives every dialog that uses it
    QApplication app(argc, argv);
    diag::QtMessageBoxPort boxes;
    if (diag::startDiagnostics(adapter, boxes) != diag::StartResult::Ready) return 1;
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
