// A minimal ovdiag: opens the adapter and shows the MAC diagnostic dialog.
#include <QApplication>

#include <cstdio>

#include "diag/adapter.h"
#include "diag/mac_diag_dlg.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    diag::CAdapter adapter;
    if (!adapter.OpenAdapter()) {
        std::fprintf(stderr, "ovdiag: Failed to open ovnic.vxd\n");
        return 1;
    }
    if (adapter.DetectAdapter() == 0) {
        std::fprintf(stderr, "ovdiag: No any PCI Ethernet adapter on the system\n");
        return 1;
    }
    if (!adapter.AllocRings()) {
        std::fprintf(stderr, "ovdiag: no DMA memory for the descriptor rings\n");
        return 1;
    }
    {
        diag::CMacDiagDlg dialog(adapter);
        dialog.exec();
    }
    adapter.FreeRings();
    adapter.CloseAdapterDriver();
    return 0;
}
