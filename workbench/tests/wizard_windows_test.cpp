// The build-a-test-list wizard, the new row dialog and the TEL detail view offscreen, driven as a
// tester drives them from the session's menu command, against the engine linked in and a Service
// Provider in the test process that holds three Wizard Boards: a keyed row's DmiGetAttribute,
// DmiGetMultiple over three components, DmiSetMultiple with three values, DmiAddRow with a key
// list refused as a duplicate, and the TEL they make submitted, its log read back.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>

#include "dialog_driver.h"
#include "dmi/dmilink.h"
#include "engine/dte.h"
#include "engine/dte_connection.h"
#include "engine/dte_handle.h"
#include "engine/dte_run.h"
#include "engine/dte_tel.h"
#include "gui_fixture.h"
#include "resources/command_ids.h"
#include "sp_fixture_engine.h"
#include "system_fixture.h"
#include "wizard_fixture.h"
#include "workbench/child_frames.h"
#include "workbench/documents.h"
#include "workbench/main_frame.h"
#include "workbench/shell_globals.h"
#include "workbench/tel_detail_form.h"
#include "workbench/tel_list_form.h"
#include "workbench/tel_session_ui.h"
#include "workbench/wizard_dialogs.h"

namespace workbench::test {
namespace {

namespace wc = wizard_control;

// The wizard's controls, as a tester sees them.
struct Wizard {
    // A dialog of another class leaves the pointer null. EXPECT_TRUE records that but goes on, so
    // a caller must check dialog before using any other method.
    explicit Wizard(QDialog* d) : dialog(dynamic_cast<CBuildTestListDlg*>(d)) { EXPECT_TRUE(dialog) << "no wizard"; }
    QString title() const { return control<QLabel>(dialog, 1040)->text(); }
    QString text(unsigned id) const { return control<QLabel>(dialog, id)->text(); }
    QListView* list() const { return dialog->choiceList()->list(); }
    QLineEdit* edit() const { return control<QLineEdit>(dialog, 1050); }
    // Reads the model and not the screen, so lines scrolled out of view are included.
    QStringList lines() const {
        QStringList out;
        QAbstractItemModel* m = list()->model();
        for (int i = 0; i < m->rowCount(); ++i) out << m->index(i, 0).data().toString();
        return out;
    }
    // Clicks the line with the text; false when the list has none.
    bool click(const QString& line, bool twice = false) const {
        const int row = static_cast<int>(lines().indexOf(line));
        EXPECT_GE(row, 0) << "no line " << line.toStdString() << " on " << title().toStdString();
        if (row < 0) return false;
        const QModelIndex i = list()->model()->index(row, 0);
        // A line outside the viewport has a rectangle that a click cannot reach, so the list is
        // scrolled before the position is taken.
        list()->scrollTo(i);
        const QPoint at = list()->visualRect(i).center();
        if (twice) {
            QTest::mouseDClick(list()->viewport(), Qt::LeftButton, {}, at);
        } else {
            QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, at);
        }
        return true;
    }
    // Looks up the row's text and clicks by that. A row past the end returns false without
    // recording a failure, unlike an unknown text given to click.
    bool clickLine(int row) const { return row < lines().size() && click(lines().at(row)); }
    // Next is pressed only when the line was found. Otherwise the wizard stays on its step, and
    // the checks that follow fail there.
    void next(const QString& line) const {
        if (click(line)) press(dialog, wc::kNext);
    }
    void type(const QString& text) const {
        // The field may already hold a text, as the date step's does, and the typed keys would be
        // added to it.
        edit()->clear();
        QTest::keyClicks(edit(), text);
    }
    bool enabled(unsigned id) const { return control<QWidget>(dialog, id)->isEnabled(); }

    CBuildTestListDlg* dialog;
};

// Each test drives the real main frame. Handlers for modal dialogs are queued first, then a menu
// command is routed that opens them, and afterwards the session's panes or CurrentTel are checked.
class WizardWindows : public SystemWindows {
protected:
    void SetUp() override {
        SystemWindows::SetUp();
        // A fatal failure in the base class only returns from its own SetUp, so it must be asked
        // for here before the application is used.
        if (HasFatalFailure()) return;
        startLinked();
        main_ = app_->mainFrame();
        std::string error;
        // The order of the boards matters: index 0 is Alpha, 1 Beta and 2 Gamma in boards_.ids,
        // which rowLine and the tests rely on.
        ASSERT_TRUE(boards_.install(sp_->folder(),
                                    {{"Alpha Board", wizardBoardMif("Alpha Board")},
                                     {"Beta Board", wizardBoardMif("Beta Board")},
                                     {"Gamma Board", wizardBoardMif("Gamma Board")}},
                                    error))
            << error;
        // This puts the connection under the name that step 1 of the wizard lists and that every
        // test picks.
        app_->connections().add({"wizard-sp", 36865, boards_.connection});
    }
    void TearDown() override {
        // A run still going after a failed test must end before its TEL is destroyed. The stop is
        // only a request, so events are pumped until no run is active.
        if (DteIsStarted() && DteRunActive() != 0) {
            DteStopTel(1);
            pumpUntil([] { return DteRunActive() == 0; });
        }
        if (CurrentTel != 0) DteDestroyTel(CurrentTel);  // the session's TEL, which no close frees here
        // Tests take a nonzero CurrentTel to mean that the wizard built something, so no old
        // handle may be left for the next one.
        CurrentTel = 0;
        SystemWindows::TearDown();
    }
    // Runs the wizard from the menu's Build TEL with the action, which ends it.
    void build(std::function<void(Wizard&)> drive) {
        // Queued before the command is routed, because the wizard is modal and routeCommand does
        // not return until it closes.
        modals_.then([drive](QDialog* d) {
            Wizard w(d);
            if (w.dialog) drive(w);
            // A drive that already closed the wizard is left alone; otherwise OK ends it and keeps
            // what was built.
            if (d->isVisible()) press(d, wc::kOk);
        });
        main_->routeCommand(cmd::kBuildTel);
        pump();
    }
    // Null when the active child is not a test frame. listView and detail pass that null on, while
    // telLines and clickTelLine need an open session.
    CTestFrame* sessionFrame() const { return dynamic_cast<CTestFrame*>(main_->activeChildFrame()); }
    CTelListForm* listView() const {
        return sessionFrame() ? dynamic_cast<CTelListForm*>(sessionFrame()->leftPane()) : nullptr;
    }
    CTelDetailForm* detail() const {
        return sessionFrame() ? dynamic_cast<CTelDetailForm*>(sessionFrame()->rightPane()) : nullptr;
    }
    QStringList telLines() const {
        QStringList out;
        QAbstractItemModel* m = listView()->listBox()->model();
        for (int i = 0; i < m->rowCount(); ++i) out << m->index(i, 0).data().toString();
        return out;
    }
    // The modifiers let a test extend the selection: with Control held, a second line is selected
    // beside the first.
    void clickTelLine(int line, Qt::KeyboardModifiers modifiers = {}) const {
        QListView* list = listView()->listBox();
        const QModelIndex i = list->model()->index(line, 0);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers, list->visualRect(i).center());
    }
    QString rowLine(int board, int row, const QString& keys) const {
        // The line gives the component id in hexadecimal, group 3 (Ports) and the row number. With
        // id 2, row 0 and keys 0x1,alpha it reads 0x2,0x3,R0: 0x1,alpha. The keys are appended
        // after formatting, so a percent sign in them would do no harm.
        return QString::asprintf("0x%x,0x3,R%d: ", boards_.ids[board], row) + keys;
    }

    WizardBoards boards_;
    CMainFrame* main_ = nullptr;
};

TEST_F(WizardWindows, GetAttributeOnAKeyedRowFromTheMenu) {
    build([this](Wizard& w) {
        EXPECT_EQ(w.title(), QStringLiteral("Step 1:"));
        EXPECT_EQ(w.dialog->windowTitle(), QStringLiteral("Build A Test List"));
        EXPECT_EQ(w.lines(), QStringList{"wizard-sp"});
        // OK is open in step 1 only, between commands. Once a command has been chosen it is closed
        // until Done brings the wizard back.
        EXPECT_TRUE(w.enabled(wc::kOk));
        EXPECT_FALSE(w.enabled(wc::kPrev));
        w.next("wizard-sp");
        EXPECT_EQ(w.text(1042), QStringLiteral("wizard-sp"));
        w.next("DmiGetAttribute");
        EXPECT_FALSE(w.enabled(wc::kOk));
        w.next("Beta Board");
        w.next("Ports");
        EXPECT_EQ(w.title(), QStringLiteral("Step 5:"));
        w.next(rowLine(1, 0, "0x1,alpha"));
        EXPECT_EQ(w.text(1047), rowLine(1, 0, "0x1,alpha"));
        w.dialog->grab().save(QStringLiteral(VELT_ARTEFACT_DIR "/wizard-attribute-step.png"));
        w.next("Frames");
        EXPECT_EQ(w.title(), QStringLiteral("Step 7:"));
        // This is the last step of the command. Adding a component stays closed because only
        // kGetMultiple, in the next test, gathers several.
        EXPECT_TRUE(w.enabled(wc::kDone));
        EXPECT_FALSE(w.enabled(wc::kAddComp));
        EXPECT_TRUE(qobject_cast<QPushButton*>(control<QWidget>(w.dialog, wc::kDone))->isDefault());
        // The count ends up in the record's repeat field and comes back below as field 1080.
        type(w.dialog, wc::kIterationCount, QStringLiteral("2"));
        press(w.dialog, wc::kDone);
        EXPECT_EQ(w.title(), QStringLiteral("Step 1:"));
        EXPECT_TRUE(w.enabled(wc::kOk));
    });
    // The message is only evaluated when the check fails, so front is never called on an empty
    // list.
    EXPECT_TRUE(boxes_.shown.empty()) << boxes_.shown.front().text;
    ASSERT_NE(CurrentTel, 0u);
    EXPECT_EQ(telLines(), QStringList{"DmiGetAttribute"});
    ASSERT_TRUE(detail());
    EXPECT_EQ(detail()->fieldText(1095), QStringLiteral("wizard-sp"));
    EXPECT_EQ(detail()->fieldText(1081), QStringLiteral("DmiGetAttribute"));
    EXPECT_EQ(detail()->fieldText(1082), QString::asprintf("[%u] Beta Board", boards_.ids[1]));
    EXPECT_EQ(detail()->fieldText(1083), QStringLiteral("[3] Ports"));
    EXPECT_EQ(detail()->fieldText(1084), QStringLiteral("[3] Frames"));
    EXPECT_EQ(detail()->fieldText(1085), QStringLiteral("[2] 0x1,alpha"));
    EXPECT_EQ(detail()->fieldText(1080), QStringLiteral("2"));
    EXPECT_EQ(detail()->fieldText(1093), QStringLiteral("Keyed"));
    // The step holds a single record, so there is nothing to move to in either direction.
    EXPECT_FALSE(detail()->prevButton()->isEnabled());
    EXPECT_FALSE(detail()->nextButton()->isEnabled());
    sessionFrame()->grab().save(QStringLiteral(VELT_ARTEFACT_DIR "/tel-detail-view.png"));
}

TEST_F(WizardWindows, GetMultipleOverThreeComponentsAndSetMultipleWithThreeValues) {
    build([this](Wizard& w) {
        w.next("wizard-sp");
        w.next("DmiGetMultiple");
        const char* boards[] = {"Alpha Board", "Beta Board", "Gamma Board"};
        // Each pass gives one component's record. Adding a component returns to step 3 and keeps
        // the connection and command, and the last pass presses Done instead, so all three records
        // land in one TEL step.
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(w.title(), QStringLiteral("Step 3:"));
            w.next(boards[i]);
            w.next("Ports");
            // The second row's label is longer than 50 characters, so the line shows its first 47
            // and three dots.
            w.next(rowLine(i, 1, "0x3," + QString(kLongLabel).left(47) + "..."));
            w.next("Big");
            EXPECT_EQ(w.lines(), (QStringList{"Unique", "First", "Next"}));
            w.next("Unique");
            EXPECT_TRUE(w.enabled(wc::kAddComp));
            press(w.dialog, i < 2 ? wc::kAddComp : wc::kDone);
        }
        w.next("wizard-sp");
        w.next("DmiSetMultiple");
        w.next("Beta Board");
        w.next("Settings");
        // The last text is empty because the date step offers a value of its own, which is taken
        // as it stands.
        const std::pair<const char*, const char*> values[] = {{"Level", "9"}, {"Octets", "0x1:0x2"}, {"Stamp", ""}};
        for (int i = 0; i < 3; ++i) {
            w.next(values[i].first);
            // The value step shows the edit field in place of the list.
            EXPECT_TRUE(w.edit()->isVisible());
            EXPECT_FALSE(w.list()->isVisible());
            if (i < 2) {
                w.type(values[i].second);
                EXPECT_TRUE(w.enabled(wc::kAddAttr));
                // Goes back to step 6 for another attribute of the same command. Next, pressed
                // after the third value, leaves this loop for the last step.
                press(w.dialog, wc::kAddAttr);
                EXPECT_EQ(w.title(), QStringLiteral("Step 6:"));
            } else {
                // The date starts as the time now, and takes 28 characters at most.
                EXPECT_EQ(w.edit()->text().size(), 25);
                EXPECT_EQ(w.edit()->maxLength(), 28);
                press(w.dialog, wc::kNext);
            }
        }
        press(w.dialog, wc::kRelease);
        press(w.dialog, wc::kDone);
    });
    EXPECT_TRUE(boxes_.shown.empty()) << boxes_.shown.front().text;
    // The number in brackets counts records, not values. The three values of DmiSetMultiple share
    // one record, so that line has none.
    EXPECT_EQ(telLines(), (QStringList{"DmiGetMultiple(3)", "DmiSetMultiple"}));
    // The detail pane steps through the three records of the first step.
    CTelDetailForm* d = detail();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->fieldText(1081), QStringLiteral("DmiGetMultiple (Unique)"));
    EXPECT_FALSE(d->prevButton()->isEnabled());
    EXPECT_TRUE(d->nextButton()->isEnabled());
    QTest::mouseClick(d->nextButton(), Qt::LeftButton);
    EXPECT_EQ(d->fieldText(1082), QString::asprintf("[%u] Beta Board", boards_.ids[1]));
    EXPECT_TRUE(d->prevButton()->isEnabled());
    QTest::mouseClick(d->nextButton(), Qt::LeftButton);
    // Two presses from the first of three records reach the last one.
    EXPECT_FALSE(d->nextButton()->isEnabled());
    clickTelLine(1);
    EXPECT_EQ(d->fieldText(1081), QStringLiteral("DmiSetMultiple (Release)"));
    ASSERT_EQ(d->list()->count(), 3);
    // The entry shows the attribute id in hexadecimal and in decimal, then its name. The order is
    // that of adding, so Octets comes second.
    EXPECT_EQ(d->list()->itemText(1), QStringLiteral("0x5 (5) : Octets"));
    d->list()->setCurrentIndex(1);
    EXPECT_EQ(d->fieldText(1092), QStringLiteral("0x1:0x2"));
    clickTelLine(0, Qt::ControlModifier);  // two lines: the pane is cleared
    EXPECT_EQ(d->fieldText(1081), QString());
    EXPECT_FALSE(d->nextButton()->isEnabled());
}

TEST_F(WizardWindows, AddRowRefusesADuplicateKeyListInTheNewRowDialog) {
    build([this](Wizard& w) {
        w.next("wizard-sp");
        w.next("DmiAddRow");
        w.next("Beta Board");
        // The new row dialog opens on the group's attributes.
        modals_.then([](QDialog* d) {
            EXPECT_EQ(d->objectName(), QStringLiteral("118"));
            EXPECT_EQ(d->windowTitle(), QStringLiteral("Enter Attribute Values For New Row"));
            // The same label is reused while the dialog moves between attributes, so the pointer
            // stays good for the later checks.
            auto* label = control<QLabel>(d, 1181);
            EXPECT_EQ(label->text(), QStringLiteral("[1] Index (Integer32) [KEY]"));
            // Control 1 accepts the row and stays closed until values are given. Control 1182
            // steps back, which the first attribute does not allow.
            EXPECT_FALSE(control<QWidget>(d, 1)->isEnabled());
            EXPECT_FALSE(control<QWidget>(d, 1182)->isEnabled());
            const char* values[] = {"1", "alpha", "5", "0x0:0x9"};  // the keys of the first row
            for (int i = 0; i < 4; ++i) {
                type(d, 1180, QString::fromLatin1(values[i]));
                // The first three values are followed by a step forward, the fourth by an attempt
                // to accept the row.
                press(d, i < 3 ? 1183 : 1);
            }
            EXPECT_TRUE(d->isVisible());  // refused: the dialog stays
            // Three steps back lead from the fourth attribute to the first.
            for (int i = 0; i < 3; ++i) press(d, 1182);
            EXPECT_EQ(label->text(), QStringLiteral("[1] Index (Integer32) [KEY]"));
            // Changing one key is enough: 4 with alpha is a new pair, although alpha itself is
            // already in use. The other values stay as typed, as the 9 checked at the end shows.
            type(d, 1180, QStringLiteral("4"));
            for (int i = 0; i < 3; ++i) press(d, 1183);
            EXPECT_EQ(label->text(), QStringLiteral("[4] Big (Counter64)"));
            press(d, 1);
            EXPECT_FALSE(d->isVisible());
        });
        // Choosing the group opens the new row dialog inside this call, so its handler must be
        // queued by then. The call returns once that dialog has closed.
        w.next("Ports");
        EXPECT_EQ(w.title(), QStringLiteral("Step 5:"));
        press(w.dialog, wc::kDone);
    });
    // One box in all: the second attempt to accept the row raised no message.
    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_EQ(boxes_.shown[0].caption, "Duplicate Key List");
    EXPECT_EQ(telLines(), QStringList{"DmiAddRow"});
    const auto* step = static_cast<const DteTelStep*>(DteHandleFind(CurrentTel, 1));
    ASSERT_TRUE(step);
    ASSERT_NE(step->commands[0].values, nullptr);
    EXPECT_EQ(step->commands[0].values->list[0].data.value.integer, 4);
    EXPECT_EQ(step->commands[0].values->list[3].data.value.counter64, 9u);
}

TEST_F(WizardWindows, TheLastStepsListNeverRunsNextAndCancelAsksAfterADone) {
    // The handler is queued directly and not through build, because this wizard must be left by
    // Cancel and not by OK.
    modals_.then([this](QDialog* d) {
        Wizard w(d);
        w.next("wizard-sp");
        w.next("DmiGetVersion");
        EXPECT_EQ(w.title(), QStringLiteral("Step 3:"));
        tick(d, wc::kError, true);
        d->grab().save(QStringLiteral(VELT_ARTEFACT_DIR "/wizard-done-step.png"));
        // The clicks below use front, which needs at least one line.
        ASSERT_FALSE(w.lines().isEmpty());
        EXPECT_FALSE(w.enabled(wc::kPrev));
        // In earlier steps a line leads on to the next one. Here it must not, since only Done may
        // complete the command.
        EXPECT_TRUE(w.click(w.lines().front(), true));  // a double click
        EXPECT_EQ(w.title(), QStringLiteral("Step 3:"));
        EXPECT_TRUE(w.click(w.lines().front()));
        QTest::keyClick(w.list(), Qt::Key_Return);  // Enter presses the default button: Done
        EXPECT_EQ(w.title(), QStringLiteral("Step 1:"));
        // The answer must be set before the press, because the question is asked and answered
        // inside it. No keeps the wizard open; Yes, given to the second press, ends it.
        boxes_.answers = {BoxAnswer::No};
        press(d, 1067);
        EXPECT_TRUE(d->isVisible());
        boxes_.answers = {BoxAnswer::Yes};
        press(d, 1067);
    });
    main_->routeCommand(cmd::kBuildTel);
    pump();
    ASSERT_EQ(boxes_.shown.size(), 2u);
    EXPECT_EQ(boxes_.shown[0].caption, "Confirm Your Request");
    EXPECT_EQ(CurrentTel, 0u);  // cancelled: the TEL built is gone
}

TEST_F(WizardWindows, AClassStringIsTypedIntoTheList) {
    build([](Wizard& w) {
        w.next("wizard-sp");
        w.next("DmiListComponentsByClass");
        w.next("First");
        QLineEdit* field = w.dialog->choiceList()->textField();
        EXPECT_FALSE(field->isReadOnly());
        // Clicking a line copies its text into the field, which can then be edited.
        w.click("WIZ|Ports|001");
        EXPECT_EQ(field->text(), QStringLiteral("WIZ|Ports|001"));
        field->selectAll();
        QTest::keyClicks(field, QStringLiteral("WIZ|Typed|001"));
        // Next takes the text of the field and not the line clicked before. The record checked at
        // the end holds the typed string.
        press(w.dialog, wc::kNext);
        EXPECT_EQ(w.title(), QStringLiteral("Step 5:"));
        // Only the class step accepts typing; the same field is locked again for the row step.
        EXPECT_TRUE(w.dialog->choiceList()->textField()->isReadOnly());
        w.clickLine(0);
        press(w.dialog, wc::kNext);
        press(w.dialog, wc::kDone);
    });
    ASSERT_NE(CurrentTel, 0u);
    const auto* step = static_cast<const DteTelStep*>(DteHandleFind(CurrentTel, 1));
    ASSERT_TRUE(step);
    EXPECT_STREQ(step->commands[0].classOrLanguage, "WIZ|Typed|001");
    // Filtered stands alone, without Keyed, so the first line of step 5 chose no row keys.
    EXPECT_EQ(detail()->fieldText(1093), QStringLiteral("Filtered"));
}

TEST_F(WizardWindows, TheTelTheWizardBuiltRunsAndLogsItsCommands) {
    build([this](Wizard& w) {
        w.next("wizard-sp");
        w.next("DmiGetAttribute");
        w.next("Beta Board");
        w.next("Ports");
        w.next(rowLine(1, 0, "0x1,alpha"));
        w.next("Frames");
        press(w.dialog, wc::kDone);
        w.next("wizard-sp");
        w.next("DmiGetMultiple");
        for (int i = 0; i < 3; ++i) {
            w.next(i == 0 ? "Alpha Board" : i == 1 ? "Beta Board" : "Gamma Board");
            w.next("Settings");
            w.next("Level");
            w.next("Unique");
            press(w.dialog, i < 2 ? wc::kAddComp : wc::kDone);
        }
        w.next("wizard-sp");
        w.next("DmiSetMultiple");
        w.next("Gamma Board");
        w.next("Settings");
        const std::pair<const char*, const char*> values[] = {{"Level", "11"}, {"Octets", "0x0:0x20"}, {"Mode", "1"}};
        for (int i = 0; i < 3; ++i) {
            w.next(values[i].first);
            w.type(values[i].second);
            // No set mode button is pressed after the values, so the command runs in the wizard's
            // default mode.
            press(w.dialog, i < 2 ? wc::kAddAttr : wc::kNext);
        }
        press(w.dialog, wc::kDone);
    });
    ASSERT_EQ(telLines(), (QStringList{"DmiGetAttribute", "DmiGetMultiple(3)", "DmiSetMultiple"}));
    // The results go to the file alone, because that is what the test reads back.
    SessionSettings.LogResultsToFile = 1;
    SessionSettings.LogResultsToMonitor = 0;
    const std::string log = (dir_ / "wizard.log").string();
    // Submitting opens two dialogs, first the run's settings and then the file chooser. Handlers
    // are used up in the order they were queued, so these two must not be swapped.
    modals_.then([](QDialog* d) {
        type(d, 1100, QStringLiteral("1"));
        type(d, 1101, QStringLiteral("1"));
        press(d, 1103);
    });
    modals_.then([&](QDialog* d) { chooseFile(d, log); });
    main_->routeCommand(cmd::kSubmitTel);
    // The run is still going when routeCommand returns. It needs the event loop, so events are
    // pumped until it ends, and only then is the log read.
    ASSERT_EQ(TestRunning, 1u) << (boxes_.shown.empty() ? "" : boxes_.shown.back().text);
    ASSERT_TRUE(pumpUntil([] { return TestRunning == 0; }));
    const std::string lines = readFile(log);
    for (const char* command : {"DmiGetAttribute", "DmiGetMultiple", "DmiSetMultiple"}) {
        EXPECT_NE(lines.find(command), std::string::npos) << command << " not in the log:\n" << lines;
    }
    // The set reached the Service Provider: Gamma's Level reads 11 now.
    DmiDataUnion* value = nullptr;
    // The value is read straight from the component, past the workbench: Gamma's id, group 2
    // (Settings) and attribute 6 (Level). The call hands over a value that must be released below.
    ASSERT_EQ(DmiGetAttribute(DteGetConnectionHandle(boards_.connection), boards_.ids[2], 2, 6, nullptr, &value), 0u);
    ASSERT_TRUE(value);
    EXPECT_EQ(value->value.integer, 11);
    ReleaseDmiDataUnion(value, 0);
}

TEST_F(WizardWindows, AddNewCmdAppendsTheStepsOfAnotherWizardRun) {
    auto getVersion = [](Wizard& w) {
        w.next("wizard-sp");
        w.next("DmiGetVersion");
        press(w.dialog, wc::kDone);
    };
    build(getVersion);
    ASSERT_EQ(telLines(), QStringList{"DmiGetVersion"});
    // Not through build, which would route the command for a new TEL and not the one that adds to
    // the TEL in place.
    modals_.then([](QDialog* d) {
        Wizard w(d);
        w.next("wizard-sp");
        w.next("DmiGetConfig");
        press(d, wc::kDone);
        press(d, wc::kOk);
    });
    clickTelLine(0);
    main_->routeCommand(cmd::kAddCmd);
    pump();
    EXPECT_EQ(telLines(), (QStringList{"DmiGetVersion", "DmiGetConfig"}));
    // Escape leaves the wizard without a question; nothing is added.
    modals_.then([](QDialog* d) { QTest::keyClick(d, Qt::Key_Escape); });
    main_->routeCommand(cmd::kAddCmd);
    pump();
    EXPECT_EQ(telLines(), (QStringList{"DmiGetVersion", "DmiGetConfig"}));
    // Covers all three wizard runs. Nothing had been completed with Done when Escape was pressed,
    // unlike in the test where Cancel asks.
    EXPECT_TRUE(boxes_.shown.empty());
}

}  // namespace
}  // namespace workbench::test
