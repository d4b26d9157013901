// One ovdiag station of the acceptance scenario: the program as its main() runs it (the adapter
// of the simulated machine that VELT_ADAPTER_SIM and VELT_SEGMENT_DIR describe, the real message
// boxes, the main dialog run modally), with a tester at its dialogs. The scenario starts it as a
// process with one test chosen:
//   Station.MacTest   runs the MAC test and prints each row's result ("row 1024 Pass");
//   Station.Echo      runs echo mode until the file VELT_STATION_STOP appears, then stops it;
//   Station.PingPong  runs the ping-pong test until 2000 frames came back, then stops it, and
//                     prints the counters ("field 1053 2000").
// Not a test of its own: it has no label and ctest does not run it.
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "diag/adapter.h"
#include "diag/diag_app.h"
#include "diag/diag_dialogs.h"
#include "diag/mac_diag_dlg.h"
#include "diag/txrx_dlg.h"
#include "screenshots.h"
#include "tester.h"

namespace acceptance {
namespace {

QPushButton* button(QWidget* dialog, int id) {
    return dialog->findChild<QPushButton*>(QStringLiteral("button%1").arg(id));
}

std::string shown(QWidget* dialog, const QString& name) {
    auto* label = dialog->findChild<QLabel*>(name);
    return label ? bytes(label->text()) : std::string("?");
}

void click(QWidget* dialog, int id) {
    QPushButton* b = button(dialog, id);
    ASSERT_TRUE(b) << "no button " << id << " in " << bytes(dialog->windowTitle());
    QTest::mouseClick(b, Qt::LeftButton);
}

// The question that the adapter's NDIS driver brings before every test: OK.
void answerTheNdisQuestion(Tester& tester) { tester.expectBox("Warning", QMessageBox::Ok); }

class Station : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "ovdiag";
        static char* argv[] = {name, nullptr};
        if (!QApplication::instance()) new QApplication(argc, argv);
    }

    // ovdiag's main(): start-up, the main dialog (answered by `mainDialog`), the end.
    void runOvdiag(const std::function<void(QWidget* mainDialog)>& mainDialog) {
        diag::CAdapter adapter;
        diag::QtMessageBoxPort boxes;
        ASSERT_EQ(diag::startDiagnostics(adapter, boxes), diag::StartResult::Ready);
        {
            diag::CMacDiagDlg macTest(adapter);
            diag::CTxRxDlg txRx(adapter, boxes);
            diag::DialogRunner runner;
            diag::CDiagMainDlg main(adapter, boxes, macTest, txRx, runner);
            tester_.expect("OV5120 diagnostic program", [&](QWidget* d) {
                EXPECT_EQ(bytes(d->windowTitle()), "OV5120 diagnostic program");
                snap(d, "ovdiag");
                mainDialog(d);
                click(d, 1018);  // Exit
            });
            main.exec();
        }
        diag::endDiagnostics(adapter);
        EXPECT_TRUE(tester_.allAnswered(1000));
    }

    // Opens the transmit-and-receive dialog (the third picture of the strip) and runs `use` in it.
    void inTxRx(QWidget* mainDialog, const std::function<void(QWidget* txRx)>& use) {
        answerTheNdisQuestion(tester_);
        tester_.expect("Transmit And Receive", [use](QWidget* d) {
            EXPECT_EQ(bytes(d->windowTitle()), "Transmit And Receive");
            use(d);
            click(d, 1018);  // Exit
        });
        QTest::mouseClick(mainDialog, Qt::LeftButton, {}, QPoint(170, 30));
    }

    Tester tester_;
};

TEST_F(Station, MacTest) {
    runOvdiag([this](QWidget* main) {
        answerTheNdisQuestion(tester_);
        tester_.expect("MAC Diagnostic", [](QWidget* d) {
            EXPECT_EQ(bytes(d->windowTitle()), "MAC Diagnostic");
            click(d, 1026);  // BeginTest
            EXPECT_TRUE(Tester::waitUntil([&] { return bytes(button(d, 1026)->text()) == "TestAgain"; }, 120000))
                << "the MAC test did not end";
            for (int row : {1024, 1025, 1028, 1029, 1030, 1009}) {
                std::printf("row %d %s\n", row, shown(d, QStringLiteral("row%1").arg(row)).c_str());
            }
            std::fflush(stdout);
            snap(d, "ovdiag-mac-test");
            click(d, 1027);  // Exit
        });
        click(main, 1032);  // MAC Test
    });
}

TEST_F(Station, Echo) {
    const char* stop = std::getenv("VELT_STATION_STOP");
    ASSERT_TRUE(stop);
    runOvdiag([this, stop](QWidget* main) {
        inTxRx(main, [stop](QWidget* d) {
            click(d, 1060);  // Echo Mode
            EXPECT_TRUE(Tester::waitUntil([&] {
                return bytes(button(d, 1060)->text()) == "Stop" && !shown(d, QStringLiteral("field1061")).empty();
            }));
            std::printf("echo running %s\n", shown(d, QStringLiteral("field1061")).c_str());
            std::fflush(stdout);
            EXPECT_TRUE(Tester::waitUntil([&] { return std::filesystem::exists(stop); }, 240000))
                << "nobody said when to stop";
            click(d, 1060);  // Stop
            EXPECT_TRUE(Tester::waitUntil([&] { return bytes(button(d, 1060)->text()) == "Echo Mode"; }));
            std::printf("echo received %s\n", shown(d, QStringLiteral("field1053")).c_str());
        });
    });
}

TEST_F(Station, PingPong) {
    runOvdiag([this](QWidget* main) {
        inTxRx(main, [](QWidget* d) {
            click(d, 1059);  // Begin Ping Pong Test
            const bool streamed = Tester::waitUntil(
                [&] {
                    return std::atol(shown(d, QStringLiteral("field1053")).c_str()) >= 2000 &&
                           !shown(d, QStringLiteral("field1093")).empty();
                },
                120000);
            EXPECT_TRUE(streamed) << "received " << shown(d, QStringLiteral("field1053"));
            snap(d, "ovdiag-txrx");
            click(d, 1059);  // Stop
            EXPECT_TRUE(Tester::waitUntil([&] { return bytes(button(d, 1059)->text()) == "Begin Ping Pong Test"; }));
            for (int field : {1046, 1053, 1057, 1058, 1061, 1062, 1092, 1093}) {
                std::printf("field %d %s\n", field, shown(d, QStringLiteral("field%1").arg(field)).c_str());
            }
            std::fflush(stdout);
        });
    });
}

}  // namespace
}  // namespace acceptance
