// Tests of the "MAC Diagnostic" dialog: it runs the tests and cannot be left while they run.
#include "diag/mac_diag_dlg.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include "diag/adapter.h"
#include "sim_fixture.h"

namespace diag {
namespace {

class MacDiagDlgTest : public test::SimFixture {
protected:
    // The id becomes an object name, so id 5 finds "row5" or else "button5"; a label wins over a
    // button. The fallback text differs from the empty text of a row that has no result yet.
    static QString text(QWidget& dialog, int id)
    {
        if (auto* label = dialog.findChild<QLabel*>(QStringLiteral("row%1").arg(id))) return label->text();
        if (auto* button = dialog.findChild<QPushButton*>(QStringLiteral("button%1").arg(id))) return button->text();
        return QStringLiteral("<missing>");
    }
};

TEST_F(MacDiagDlgTest, RunsTheTestsAndCannotBeLeftWhileTheyRun)
{
    // QApplication keeps references to argc and argv, so they are locals that outlive it.
    int argc = 1;
    char name[] = "diagui_tests";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);

    CAdapter adapter;
    start(adapter, "ndis=none");
    CMacDiagDlg dialog(adapter);
    dialog.show();
    for (int row : kMacTestRows) EXPECT_EQ(text(dialog, row), QString()) << row;
    EXPECT_EQ(text(dialog, kButtonBegin), QStringLiteral("BeginTest"));

    // Set up before the click, because a spy records only what is emitted after its construction.
    QSignalSpy finished(&dialog, &CMacDiagDlg::testFinished);
    dialog.findChild<QPushButton*>(QStringLiteral("button%1").arg(kButtonBegin))->click();
    EXPECT_EQ(text(dialog, kButtonBegin), QStringLiteral("Testing.."));
    EXPECT_TRUE(dialog.testRunning());
    // Esc, the Exit button and close() are separate ways out; each has to be refused while the
    // tests run.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    dialog.findChild<QPushButton*>(QStringLiteral("button%1").arg(kButtonExit))->click();
    dialog.close();
    EXPECT_TRUE(dialog.isVisible());

    // wait() returns true only for a new emission, so a finish that was already recorded is looked
    // for first.
    ASSERT_TRUE(finished.count() > 0 || finished.wait(60000));
    EXPECT_EQ(text(dialog, kButtonBegin), QStringLiteral("TestAgain"));
    EXPECT_FALSE(dialog.testRunning());
    for (int row : kMacTestRows) EXPECT_EQ(text(dialog, row), QStringLiteral("Pass")) << row;
    dialog.grab().save(QStringLiteral("mac_diag_dlg.png"));

    dialog.findChild<QPushButton*>(QStringLiteral("button%1").arg(kButtonExit))->click();
    EXPECT_FALSE(dialog.isVisible());
    // Exit leaves with Accepted, which tells it from a dialog that was rejected.
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

}  // namespace
}  // namespace diag
