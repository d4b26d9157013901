// The main dialog, the adapter information dialog and the about box.
#include "diag/diag_dialogs.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "diag/adapter.h"
#include "diag/mac_diag_dlg.h"
#include "diag/txrx_dlg.h"

namespace diag {

namespace {

// Builds the main window and two small dialogs, and turns main-window input into commands. A
// button click and a left click on a painted picture both end in command(), which opens dialogs
// through the DialogRunner, so a test can replace the modal loop. The information and about
// dialogs are made anew for each use, while the MAC and Tx/Rx dialogs are handed in, reused and
// opened through runWithNdisGuard.
constexpr int kStripHeight = 64;
// The step of 70 leaves 6 pixels between pictures 64 wide; pictureStripCommand must agree with
// these columns for a click to reach the right command.
constexpr int kStripLefts[] = {3, 73, 143, 213, 283};  // each picture's first pixel column

QString latin1(const std::string& text)
{
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// The id goes into the object name, by which a button can be found, and auto-default is off so
// that Enter does not press it.
QPushButton* makeButton(QWidget* parent, int id, const char* text)
{
    auto* button = new QPushButton(QString::fromLatin1(text), parent);
    button->setObjectName(QStringLiteral("button%1").arg(id));
    button->setAutoDefault(false);
    return button;
}

}  // namespace

CAdapterInfoDlg::CAdapterInfoDlg(CAdapter& adapter, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Network Adatper Information"));
    auto makeField = [this](int id) {
        auto* value = new QLabel(this);
        value->setObjectName(QStringLiteral("field%1").arg(id));
        value->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        value->setMinimumWidth(150);
        fields_[id] = value;
        return value;
    };
    auto* grid = new QGridLayout;
    int line = 0;
    for (auto [id, label] : {std::pair{kInfoEthernetAddress, "Ethernet address :"},
                             std::pair{kInfoIoBase, "IO Base :"}, std::pair{kInfoMemoryBase, "Memory Base :"},
                             std::pair{kInfoIrq, "IRQ :"}, std::pair{kInfoLinkSpeed, "Link Speed :"},
                             std::pair{kInfoDeviceId, "Device ID :"}, std::pair{kInfoVendorId, "Vendor ID :"}}) {
        grid->addWidget(new QLabel(QString::fromLatin1(label), this), line, 0);
        grid->addWidget(makeField(id), line, 1);
        ++line;
    }
    auto* lineMode = new QGroupBox(QStringLiteral(" Line mode "), this);
    auto* modeGrid = new QGridLayout(lineMode);
    modeGrid->addWidget(new QLabel(QStringLiteral("Autonegotiation :"), lineMode), 0, 0);
    modeGrid->addWidget(makeField(kInfoAutonegotiation), 0, 1);
    modeGrid->addWidget(new QLabel(QStringLiteral("Duplex :"), lineMode), 1, 0);
    modeGrid->addWidget(makeField(kInfoDuplex), 1, 1);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("buttonOK"));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Adapter Information"), this));
    layout->addLayout(grid);
    layout->addWidget(lineMode);
    layout->addWidget(ok, 0, Qt::AlignRight);

    // Defaults first, then the adapter's texts over them, so a field the adapter leaves out keeps
    // its default. Each id must have gone through makeField: for an unknown one, fields_[id] would
    // add a null pointer and setText would be called on it.
    for (const auto& [id, text] : adapterInfoDefaults()) fields_[id]->setText(latin1(text));
    for (const auto& [id, text] : adapterInfoTexts(adapter)) fields_[id]->setText(latin1(text));
}

QString CAdapterInfoDlg::fieldText(int id) const
{
    const auto it = fields_.find(id);
    return it == fields_.end() ? QString() : it->second->text();
}

CDiagAboutDlg::CDiagAboutDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("About ORVA Diagnostic Program"));
    auto* logo = new QLabel(this);
    logo->setPixmap(diagLogo());
    auto* texts = new QVBoxLayout;
    texts->addWidget(new QLabel(QStringLiteral("OV5120 PCI Ethnet adapter diagnostic program"), this));
    texts->addWidget(new QLabel(QStringLiteral("Version 0.99beta For Windows 95/98"), this));
    auto* top = new QHBoxLayout;
    top->addWidget(logo);
    top->addLayout(texts);
    auto* ok = makeButton(this, kButtonAboutOk, "OK");
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(ok, 0, Qt::AlignRight);
}

// Keeps references only, so the adapter, the boxes, both test dialogs and the runner must outlive
// this dialog.
CDiagMainDlg::CDiagMainDlg(CAdapter& adapter, MessageBoxPort& boxes, CMacDiagDlg& macTest,
                           CTxRxDlg& txRx, DialogRunner& runner, QWidget* parent)
    : QDialog(parent), adapter_(adapter), boxes_(boxes), macTest_(macTest), txRx_(txRx), runner_(runner)
{
    setWindowTitle(QStringLiteral("OV5120 diagnostic program"));
    setWindowIcon(QIcon(diagIcon()));
    auto* buttons = new QHBoxLayout;
    for (auto [id, text] : {std::pair{kButtonProperty, "Property"}, std::pair{kButtonMacTest, "MAC Test"},
                            std::pair{kButtonTxRx, "Tx / Rx"}, std::pair{kButtonAbout, "About"},
                            std::pair{kButtonMainExit, "Exit"}}) {
        auto* button = makeButton(this, id, text);
        // The id is copied into the lambda, since the loop's variable is gone when the click
        // comes.
        connect(button, &QPushButton::clicked, this, [this, id = id] { command(id); });
        buttons->addWidget(button);
    }
    auto* layout = new QVBoxLayout(this);
    // The top margin of 74 keeps widgets off the strip, which is painted on the dialog itself and
    // takes its clicks there.
    layout->setContentsMargins(8, kStripHeight + 10, 8, 8);
    layout->addLayout(buttons);
    // 283 + 64 + 12 = 359, enough to show the last picture whole.
    setMinimumWidth(kStripLefts[4] + kStripHeight + 12);
}

void CDiagMainDlg::command(int id)
{
    switch (id) {
    case kButtonProperty: {
        // Made on each call, so its texts are read from the adapter afresh. It lives on this stack
        // frame, so a runner must not keep a pointer to it after run() returns.
        CAdapterInfoDlg info(adapter_, this);
        runner_.run(info);
        break;
    }
    case kButtonMacTest:
        // The run is passed as a callback, which leaves it to the guard when the dialog opens.
        runWithNdisGuard(adapter_, boxes_, [this] { runner_.run(macTest_); });
        break;
    case kButtonTxRx:
        runWithNdisGuard(adapter_, boxes_, [this] { runner_.run(txRx_); });
        break;
    case kButtonAbout: {
        CDiagAboutDlg about(this);
        runner_.run(about);
        break;
    }
    case kButtonMainExit:
        accept();
        break;
    default:
        break;
    }
}

void CDiagMainDlg::paintEvent(QPaintEvent* event)
{
    // The base class paints first, so the pictures end up on top.
    QDialog::paintEvent(event);
    QPainter painter(this);
    for (int i = 0; i < 5; ++i) painter.drawPixmap(kStripLefts[i], 1, diagPicture(i));
}

void CDiagMainDlg::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        const QPoint at = event->position().toPoint();
        // Zero means no picture was hit; such a click, like one with another mouse button, goes on
        // to the base class.
        if (const int id = pictureStripCommand(at.x(), at.y()); id != 0) {
            command(id);
            return;
        }
    }
    QDialog::mousePressEvent(event);
}

}  // namespace diag
