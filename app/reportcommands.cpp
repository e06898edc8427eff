#include "app/reportcommands.h"

#include "app/outputfile.h"
#include "app/permitbar.h"
#include "app/seasonreport.h"
#include "frame/dialogseam.h"
#include "inputs/skrsettings.h"
#include "ledger/takemodel.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

using kel::DialogSeam;

ReportCommands::ReportCommands(QWidget *parent, const QString &boxTitle, TakeModel *ledger,
                               const QString &ledgerPath)
    : parent_(parent), boxTitle_(boxTitle), ledger_(ledger), ledgerPath_(ledgerPath)
{
}

std::unique_ptr<SeasonReport> ReportCommands::buildReport(const QList<int> &selectedRows)
{
    if (!ledger_)
        return nullptr;
    QList<int> rows;
    if (!selectedRows.isEmpty()) {
        QMessageBox box(QMessageBox::Question, boxTitle_,
                        selectedRows.size() == 1
                            ? tr("Report on the selected result or on the whole ledger?")
                            : tr("Report on the %1 selected results or on the whole ledger?")
                                  .arg(selectedRows.size()),
                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, parent_);
        box.button(QMessageBox::Yes)->setText(tr("Selected Results"));
        box.button(QMessageBox::No)->setText(tr("Whole Ledger"));
        box.setDefaultButton(QMessageBox::No);
        const int answer = DialogSeam::execMessageBox(box);
        if (answer == QMessageBox::Yes) {
            rows = selectedRows;
        } else if (answer != QMessageBox::No) {
            status_ = tr("Cancelled: no report was made.");
            return nullptr;
        }
    }
    SeasonReport::Contents contents;
    contents.ledgerPath = ledgerPath_;
    contents.madeAt = QDateTime::currentDateTimeUtc();
    contents.programVersion =
        SKRSettings::instance().value(SKRSettings::PROGRAM_VERSION).toString();
    contents.authorizedTake = PermitBar::limit();
    if (!SeasonReport::read(*ledger_, rows, &contents)) {
        DialogSeam::critical(parent_, boxTitle_, tr("Unable to read the ledger."));
        status_ = tr("No report was made: the ledger could not be read.");
        return nullptr;
    }
    return std::make_unique<SeasonReport>(contents);
}

bool ReportCommands::exportPdf(const QList<int> &selectedRows)
{
    const std::unique_ptr<SeasonReport> report = buildReport(selectedRows);
    if (!report)
        return false;
    OutputFile::Request request;
    request.caption = tr("Export Report as PDF");
    request.defaultName = QStringLiteral("season-report.pdf");
    request.filter = tr("PDF files (*.pdf)");
    request.defaultSuffix = QStringLiteral("pdf");
    request.openFailure = tr("Unable to write output file.");
    request.writeFailure = request.openFailure;
    QString path;
    const OutputFile::Outcome outcome = OutputFile::saveFile(
        parent_, boxTitle_, request,
        [&report](QIODevice &file, const QString &) {
            return report->writePdf(&file, SeasonReport::defaultPageSize());
        },
        &path);
    status_ = OutputFile::statusText(outcome, path, tr("Export Report as PDF"),
                                     tr("Report written to %1."));
    return outcome == OutputFile::WRITTEN;
}

void ReportCommands::setUpPrinter(QPrinter &printer)
{
    printer.setPageSize(SeasonReport::defaultPageSize());
    printer.setDocName(tr("Shock Ledger season report"));
}

bool ReportCommands::print(const QList<int> &selectedRows)
{
    const std::unique_ptr<SeasonReport> report = buildReport(selectedRows);
    if (!report)
        return false;
    QPrinter printer(QPrinter::HighResolution);
    setUpPrinter(printer);
    QPrintDialog dialog(&printer, parent_);
    dialog.setWindowTitle(tr("Print Document"));
    dialog.setMinMax(1, report->layOut(&printer));
    if (DialogSeam::execDialog(dialog) != QDialog::Accepted) {
        status_ = tr("Print cancelled: nothing was printed.");
        return false;
    }
    if (!report->print(&printer)) {
        DialogSeam::critical(parent_, boxTitle_, tr("Unable to print the report."));
        status_ = tr("Print failed: the report was not printed.");
        return false;
    }
    status_ = printedStatus(printer);
    return true;
}

QString ReportCommands::printedStatus(const QPrinter &printer)
{
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty())
        return tr("Report printed to %1.")
            .arg(QDir::toNativeSeparators(QFileInfo(printer.outputFileName()).absoluteFilePath()));
    return tr("Report sent to the printer %1.").arg(printer.printerName());
}

bool ReportCommands::preview(const QList<int> &selectedRows)
{
    const std::unique_ptr<SeasonReport> report = buildReport(selectedRows);
    if (!report)
        return false;
    QPrinter printer(QPrinter::HighResolution);
    setUpPrinter(printer);
    QPrintPreviewDialog dialog(&printer, parent_);
    dialog.setWindowTitle(tr("Print Preview"));
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                     [&report](QPrinter *target) { report->print(target); });
    // The preview prints when it is accepted.
    const bool printed = DialogSeam::execDialog(dialog) == QDialog::Accepted;
    status_ = printed ? printedStatus(printer) : tr("Print preview closed: nothing was printed.");
    return printed;
}
