// The installer's window: its banner and bar, an install run to its completion box, the full bar
// at the end; and the program's single instance and its failure without windir.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEventLoop>
#include <QImage>
#include <QPainter>
#include <QPixmap>

#include <string>
#include <vector>

#include "platform/single_instance.h"
#include "setup/installer_window.h"
#include "setup/setup_program.h"
#include "setup_test_support.h"

namespace setup {
namespace {

namespace fs = std::filesystem;
using testing::ScratchTree;

// Creates the process's one QApplication on first use and hands out the same one afterwards. argc
// and argv are static because QApplication keeps referring to them for as long as it lives.
QApplication& app() {
    static int argc = 1;
    static char name[] = "setup_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* instance = new QApplication(argc, argv);  // lives until the process ends
    return *instance;
}

std::string screenshotPath(const char* name) { return std::string(VELT_SCREENSHOT_DIR) + "/" + name; }

// Answers every box at once and records it; can take a picture of the owner first.
class RecordingBoxes : public MessageBoxPort {
public:
    struct Box {
        // Kept to be compared with a window's address. The records can outlive the window, so it
        // must not be dereferenced later.
        QWidget* owner;
        BoxIcon icon;
        std::string text;
        std::string caption;
    };
    void show(QWidget* owner, BoxIcon icon, const std::string& text, const std::string& caption) override {
        // Only the very first box can lead to a picture, so it shows the window as it stood at
        // that moment. A box without an owner has nothing to grab, and once one is recorded no
        // later box is pictured either.
        if (owner != nullptr && boxes.empty()) firstOwnerPicture = owner->grab().toImage();
        boxes.push_back({owner, icon, text, caption});
    }
    std::vector<Box> boxes;
    QImage firstOwnerPicture;
};

// Runs the window until it closes after its completion box.
void runUntilFinished(InstallerWindow& window) {
    // The connection is made before the window is shown and is queued, so a finished signal that
    // comes before exec() still ends the loop. A direct quit() on a loop that is not yet running
    // would be lost, and the test would hang.
    QEventLoop loop;
    QObject::connect(&window, &InstallerWindow::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    window.showMaximized();
    loop.exec();
}

// Paints into a plain image, without a window. The grey ground is neither of the bar's colours, so
// a pixel just outside the bar shows whether painting went too far.
TEST(InstallerWindow, PaintsBannerAndBar) {
    app();
    QImage image(800, 200, QImage::Format_RGB32);
    image.fill(QColor(128, 128, 128));
    {
        QPainter painter(&image);
        paintInstallerScene(painter, 800, 200, 2);
    }
    image.save(QString::fromStdString(screenshotPath("ovsetup_scene_progress2.png")));
    // Bar from y 160 to 189, x 100 to 699, split at 340.
    EXPECT_EQ(image.pixelColor(100, 160), QColor(0, 0, 255));
    // The frame runs from 800/8 = 100 to 7*800/8 = 700, so it is 600 wide; two fifths of that are
    // 240, and 100 + 240 gives the split at 340. Ends are exclusive: column 339 is the last blue
    // one, column 340 the first white one.
    EXPECT_EQ(image.pixelColor(339, 189), QColor(0, 0, 255));
    EXPECT_EQ(image.pixelColor(340, 175), QColor(255, 255, 255));
    EXPECT_EQ(image.pixelColor(699, 175), QColor(255, 255, 255));
    // The next four probes lie one pixel beyond the right, left, top and bottom edges.
    EXPECT_EQ(image.pixelColor(700, 175), QColor(128, 128, 128));
    EXPECT_EQ(image.pixelColor(99, 175), QColor(128, 128, 128));
    EXPECT_EQ(image.pixelColor(400, 159), QColor(128, 128, 128));
    EXPECT_EQ(image.pixelColor(400, 190), QColor(128, 128, 128));
    // The banner: white letters with a black shadow in the top band.
    int white = 0;
    int black = 0;
    // Rows below 70 stay well clear of the bar at 160, so its white part cannot be counted as
    // letters.
    for (int y = 0; y < 70; ++y)
        for (int x = 0; x < 800; ++x) {
            const QColor c = image.pixelColor(x, y);
            // Each comparison adds 0 or 1. Only exact white and exact black count, so blended edge
            // pixels are left out.
            white += c == QColor(255, 255, 255);
            black += c == QColor(0, 0, 0);
        }
    // The number of letter pixels varies with the font at hand, hence a floor and not an exact
    // count.
    EXPECT_GT(white, 100);
    EXPECT_GT(black, 100);
}

// One missing source file gives two boxes: the copy failure, owned by the window, and the
// completion box that counts it. The window must have closed itself by the time finished has been
// handled.
TEST(InstallerWindow, InstallRunsToItsCompletionBox) {
    app();
    ScratchTree tree;
    tree.seedRunServices();
    fs::remove(tree.source / "orva.mif");
    RecordingBoxes boxes;
    {
        InstallerWindow window(SetupMode::Install, tree.places(), platform::Registry(tree.hive), boxes);
        EXPECT_EQ(window.windowTitle(), "ORVA Dmi 2.0 Installation");
        EXPECT_FALSE(window.windowIcon().isNull());
        runUntilFinished(window);
        EXPECT_FALSE(window.isVisible());
        // An assertion that ends the test, since the lines below index both boxes.
        ASSERT_EQ(boxes.boxes.size(), 2u);
        EXPECT_EQ(boxes.boxes[0].owner, &window);
        EXPECT_EQ(boxes.boxes[0].icon, BoxIcon::Error);
        EXPECT_EQ(boxes.boxes[0].text, "Can't copy file orva.mif");
        EXPECT_EQ(boxes.boxes[0].caption, "File Copy Failure");
        EXPECT_EQ(boxes.boxes[1].icon, BoxIcon::Error);
        EXPECT_EQ(boxes.boxes[1].text, "DMI 2.0 Install failed!\n1 of the 4 files could not be copied.");
        EXPECT_EQ(boxes.boxes[1].caption, "End Installation");
    }
    // The window as it stood at the failure box: two of five steps done.
    const QImage& shot = boxes.firstOwnerPicture;
    ASSERT_FALSE(shot.isNull());
    shot.save(QString::fromStdString(screenshotPath("ovsetup_window_copy_failure.png")));
    // orva.mif comes third, after ovagent.exe and dyovdmi.vxd, so its failure box appears at
    // progress 2, before its own step is counted. The geometry is taken from the picture's size
    // because a maximized window is as large as the screen allows.
    const BarGeometry g = barGeometry(shot.width(), shot.height(), 2);
    const int y = (g.top + g.bottom) / 2;
    EXPECT_EQ(shot.pixelColor(g.left + 1, y), QColor(0, 0, 255));
    EXPECT_EQ(shot.pixelColor(g.split - 1, y), QColor(0, 0, 255));
    EXPECT_EQ(shot.pixelColor(g.split + 1, y), QColor(255, 255, 255));
    EXPECT_EQ(shot.pixelColor(g.left - 1, y), QColor(128, 128, 128));
    // ovsetup.exe comes after the failed file, so its presence shows that the copying went on.
    EXPECT_TRUE(fs::exists(tree.system / "ovsetup.exe"));
    EXPECT_FALSE(fs::exists(tree.system / "orva.mif"));
}

// A failed step moves the bar on just as a successful one does, so even an uninstall that deletes
// nothing ends with a full bar.
TEST(InstallerWindow, CompletionPictureShowsTheFullBar) {
    app();
    ScratchTree tree;
    tree.seedRunServices();
    RecordingBoxes boxes;
    InstallerWindow window(SetupMode::Uninstall, tree.places(), platform::Registry(tree.hive), boxes);
    EXPECT_EQ(window.windowTitle(), "ORVA Dmi 2.0 Uninstallation");
    runUntilFinished(window);
    // Nothing installed: four delete failures, then the completion; the first picture is taken
    // at the first failure, so take the full bar now.
    ASSERT_EQ(boxes.boxes.size(), 5u);
    EXPECT_EQ(boxes.boxes[4].icon, BoxIcon::Error);
    EXPECT_EQ(boxes.boxes[4].text, "DMI 2.0 Uninstall failed!\n4 of the 4 files could not be deleted.");
    EXPECT_EQ(boxes.boxes[4].caption, "End Uninstallation");
    // The window has closed itself by now; shown again, it still paints its last progress.
    window.show();
    const QImage full = window.grab().toImage();
    full.save(QString::fromStdString(screenshotPath("ovsetup_window_done.png")));
    const BarGeometry g = barGeometry(full.width(), full.height(), 5);
    const int y = (g.top + g.bottom) / 2;
    // At progress 5 the split meets the right edge: the last column inside is blue and no white is
    // left.
    EXPECT_EQ(full.pixelColor(g.right - 1, y), QColor(0, 0, 255));
    EXPECT_EQ(full.pixelColor(g.right, y), QColor(128, 128, 128));

    // A resized window scales the bar at its next paint.
    window.showNormal();
    // showNormal() has cleared the maximized state first, so that the size asked for here can
    // hold.
    window.resize(400, 150);
    const QImage small = window.grab().toImage();
    ASSERT_EQ(small.size(), QSize(400, 150));
    // Row 125 lies inside the bar, which at a height of 150 runs from 110 to 140.
    EXPECT_EQ(small.pixelColor(50, 125), QColor(0, 0, 255));   // from 400/8
    EXPECT_EQ(small.pixelColor(349, 125), QColor(0, 0, 255));  // to 7*400/8
    EXPECT_EQ(small.pixelColor(350, 125), QColor(128, 128, 128));
    EXPECT_EQ(small.pixelColor(200, 109), QColor(128, 128, 128));  // above 150 - 40
    window.hide();
}

// Three runs share one process and one tree: one while the name is held, one with nothing to
// delete, and one with files and an entry in place.
TEST(SetupProgram, SecondStartEndsAtOnceAndAFirstRunsToTheEnd) {
    app();
    ScratchTree tree;
    const fs::path locks = tree.root / "locks";
    fs::create_directories(locks);
    // runSetupProgram takes no lock folder or hive as an argument, so these variables lead it into
    // the scratch tree. Both get their former values back when the test ends.
    testing::EnvScope lockDir("VELT_LOCK_DIR", locks.c_str());
    testing::EnvScope registry("VELT_REGISTRY", tree.hive.c_str());
    char program[] = "ovsetup.exe";
    char word[] = "UNINSTALL";
    char* argv[] = {program, word, nullptr};
    RecordingBoxes boxes;
    {
        // Holds the name for this block only. The run inside must return 0 without a box or a
        // window, and the end of the block frees the name for the runs below.
        platform::SingleInstance first("OVINSTALL");
        ASSERT_EQ(first.state(), platform::SingleInstance::State::Acquired);
        EXPECT_EQ(runSetupProgram(2, argv, &boxes), 0);
        EXPECT_TRUE(boxes.boxes.empty());
        EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty());
    }
    // An uninstall with nothing installed: its files fail, and so does the program.
    EXPECT_EQ(runSetupProgram(2, argv, &boxes), kFailedExitCode);
    ASSERT_EQ(boxes.boxes.size(), 5u);
    EXPECT_EQ(boxes.boxes.back().text, "DMI 2.0 Uninstall failed!\n4 of the 4 files could not be deleted.");

    // Files in the system folder and an entry to remove: done, and the program says so.
    for (std::string_view name : kSetupFiles) testing::writeFile(tree.system / std::string(name), "installed");
    platform::Registry hive(tree.hive);
    writeSetupRegistry(hive, tree.system.string() + "/", "");
    // The recorder is shared by all the runs, so it is emptied to count this run's boxes alone.
    boxes.boxes.clear();
    EXPECT_EQ(runSetupProgram(2, argv, &boxes), 0);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "DMI 2.0 Uninstall OK!");
    EXPECT_TRUE(fs::is_empty(tree.system));
}

// Tries both modes: argc 1 leaves out the word and means install, argc 2 means uninstall. Each
// must stop at the refusal, with one box whose caption fits the mode.
TEST(SetupProgram, WithoutWindirNothingIsWrittenAndTheProgramFails) {
    app();
    ScratchTree tree;
    const fs::path locks = tree.root / "locks";
    const fs::path here = tree.root / "here";
    fs::create_directories(locks);
    fs::create_directories(here);
    testing::EnvScope lockDir("VELT_LOCK_DIR", locks.c_str());
    testing::EnvScope registry("VELT_REGISTRY", tree.hive.c_str());
    tree.unsetWindir();
    // A file path built on an empty system folder would be relative and land in the current
    // folder. Starting in an empty one makes such a file visible to the is_empty check at the end.
    testing::CwdScope cwd(here);
    char program[] = "ovsetup.exe";
    char word[] = "UNINSTALL";
    for (int argc : {1, 2}) {
        // For argc 1 the slot of the word is null, so the array ends right after the program name,
        // as argv must.
        char* argv[] = {program, argc == 2 ? word : nullptr, nullptr};
        RecordingBoxes boxes;
        EXPECT_EQ(runSetupProgram(argc, argv, &boxes), kFailedExitCode);
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].icon, BoxIcon::Error);
        EXPECT_EQ(boxes.boxes[0].text,
                  "The Windows folder is not set.\nSet the environment variable windir to it and start ovsetup again.");
        EXPECT_EQ(boxes.boxes[0].caption, argc == 2 ? "ORVA Dmi 2.0 Uninstallation" : "ORVA Dmi 2.0 Installation");
        EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty());
    }
    EXPECT_TRUE(fs::is_empty(here));
    EXPECT_EQ(platform::Registry(tree.hive).openKey(kUninstallKey), platform::RegStatus::NotFound);
}

}  // namespace
}  // namespace setup
