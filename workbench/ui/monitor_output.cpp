// What leaves a monitor: the text report (Save Report, Save Report As) and the printout with
// its preview.
#include "workbench/monitor_view.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

#include "resources/string_table.h"
#include "workbench/file_bytes.h"
#include "workbench/file_dialogs.h"
#include "workbench/message_port.h"
#include "workbench/shell_events.h"

namespace workbench {
namespace {

constexpr unsigned kReportFilter = 24641;
constexpr unsigned kReportDialogTitle = 24649;

QFont printFont() { return QFontDatabase::systemFont(QFontDatabase::FixedFont); }

int printerLineHeight(const QFontMetrics& metrics) { return metrics.height() + metrics.leading(); }

}  // namespace

// ---- the report ------------------------------------------------------------------------------

void CMonitorView::SaveReport() {
    if (reportPath_.empty()) {
        SaveReportAs();
        return;
    }
    WriteReport();
}

void CMonitorView::SaveReportAs() {
    FileDialogSpec spec;
    spec.title = std::string(resources::loadString(kReportDialogTitle));
    spec.filter = std::string(resources::loadString(kReportFilter));
    spec.fileName = reportPath_.empty() ? defaultReportName_ : reportPath_;
    spec.directory = directoryOf(spec.fileName);
    spec.askBeforeReplacing = true;
    const std::optional<std::string> chosen = chooseSaveFile(this, spec);
    if (!chosen) return;
    const std::string previous = reportPath_;
    reportPath_ = *chosen;
    // A file that could not be made is not kept as the report's: the next Save Report asks again.
    if (!WriteReport()) reportPath_ = previous;
}

bool CMonitorView::WriteReport() {
    std::string reason;
    if (writeReport(reportPath_, lines_, &reason)) return true;
    ShowWarningBox(this, resources::loadString(resources::sid::kMainTitle),
                   fileNotWrittenText(reportPath_, "report", reason));
    return false;
}

// ---- printing --------------------------------------------------------------------------------

PrintLayout CMonitorView::printLayoutFor(QPrinter& printer) const {
    const QFontMetrics metrics(printFont(), &printer);
    return printLayout(lines_.count(), printer.height(), printerLineHeight(metrics));
}

void CMonitorView::printTo(QPrinter& printer) {
    const PrintLayout layout = printLayoutFor(printer);
    if (layout.lastPage == 0) return;
    QPainter painter;
    if (!painter.begin(&printer)) return;
    painter.setFont(QFont(printFont(), &printer));
    const QFontMetrics metrics(painter.font(), &printer);
    const int lineHeight = printerLineHeight(metrics);
    const int width = printer.width();
    const int height = printer.height();
    const unsigned first = printer.fromPage() > 0 ? static_cast<unsigned>(printer.fromPage()) : 1;
    const unsigned last =
        printer.toPage() > 0 ? std::min(static_cast<unsigned>(printer.toPage()), layout.lastPage) : layout.lastPage;
    const QString title = fromBytes(reportTitle());
    for (unsigned page = first; page <= last; ++page) {
        if (page != first) printer.newPage();
        painter.drawText(0, metrics.ascent(), title);
        const int rule = lineHeight * 3 / 2;
        painter.drawLine(0, rule, width, rule);
        int y = rule + lineHeight / 2;
        const std::size_t from = layout.firstLineOfPage(page);
        const std::size_t to = std::min(lines_.count(), from + static_cast<std::size_t>(layout.linesPerPage));
        for (std::size_t i = from; i < to; ++i, y += lineHeight) {
            painter.drawText(0, y + metrics.ascent(), fromBytes(lines_.line(i)));
        }
        const QString footer = fromBytes(pageFooter(page, layout.lastPage));
        const int footerTop = height - lineHeight;
        painter.drawText(QRect(0, footerTop, width, lineHeight), Qt::AlignHCenter | Qt::AlignTop, footer);
        painter.drawLine(0, footerTop - lineHeight / 2, width, footerTop - lineHeight / 2);
    }
    painter.end();
}

void CMonitorView::Print() {
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, this);
    dialog.setObjectName(QStringLiteral("printDialog"));
    dialog.setMinMax(1, static_cast<int>(std::max(1u, printLayoutFor(printer).lastPage)));
    if (dialog.exec() != QDialog::Accepted) return;
    printTo(printer);
}

void CMonitorView::PrintPreview() {
    QPrintPreviewDialog dialog(this);
    dialog.setObjectName(QStringLiteral("printPreview"));
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* p) { printTo(*p); });
    dialog.exec();
}

}  // namespace workbench
