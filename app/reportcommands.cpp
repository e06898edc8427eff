#include "app/reportcommands.h"

#include "app/outputfile.h"
#include "app/permitbar.h"
#include "app/seasonreport.h"
#include "frame/dialogseam.h"
#include "inputs/skrsettings.h"
#include "ledger/takemodel.h"

#include <QAbstractButton>
#include <QDateTime>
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
        if (answer == QMessageBox::Yes)
            rows = selectedRows;
        else if (answer != QMessageBox::No)
            return nullptr;
    }
    SeasonReport::Contents contents;
    contents.ledgerPath = ledgerPath_;
    contents.madeAt = QDateTime::currentDateTime();
    contents.programVersion =
        SKRSettings::instance().value(SKRSettings::PROGRAM_VERSION).toString();
    contents.authorizedTake = PermitBar::limit();
    if (!SeasonReport::read(*ledger_, rows, &contents)) {
        DialogSeam::critical(parent_, boxTitle_, tr("Unable to read the ledger."));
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
    return !OutputFile::save(parent_, boxTitle_, request,
                             [&report](QIODevice &file, const QString &) {
                                 return report->writePdf(&file, SeasonReport::defaultPageSize());
                             })
                .isEmpty();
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
    if (DialogSeam::execDialog(dialog) != QDialog::Accepted)
        return false;
    if (!report->print(&printer)) {
        DialogSeam::critical(parent_, boxTitle_, tr("Unable to print the report."));
        return false;
    }
    return true;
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
    return DialogSeam::execDialog(dialog) == QDialog::Accepted;
}
