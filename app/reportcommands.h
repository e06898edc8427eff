#ifndef REPORTCOMMANDS_H
#define REPORTCOMMANDS_H

#include <QCoreApplication>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "app/seasonreport.h"

class QPrinter;
class QWidget;
class TakeModel;

// The commands that give the season report to the user: as a PDF file, on a printer, and
// in a print preview. When results are selected, the user is first asked whether the report
// covers the selected results or the whole ledger. Every dialog goes through the dialog seam.
//
// A report of kPaintAtOnce results or more on a ledger file is painted on a thread of its own,
// through its own connection to the file, behind a window-modal progress dialog whose Cancel
// stops it: a cancelled PDF leaves no file, a cancelled print sends nothing. The command then
// returns at once; the status line (of the parent, a main window) says what became of it when
// it ends. An in-memory ledger, which no other connection can open, is painted at once.
class ReportCommands
{
    Q_DECLARE_TR_FUNCTIONS(ReportCommands)

public:
    // parent: of the dialogs and boxes, whose title is boxTitle.
    ReportCommands(QWidget *parent, const QString &boxTitle, TakeModel *ledger,
                   const QString &ledgerPath);

    // Reports of fewer results than this are painted at once; more on a thread of their own.
    static constexpr int kPaintAtOnce = 1000;

    // Each takes the rows of the ledger's model selected in the results table (may be empty)
    // and returns whether the report was written or printed, or its painting started on its
    // thread.
    bool exportPdf(const QList<int> &selectedRows);
    bool print(const QList<int> &selectedRows);
    bool preview(const QList<int> &selectedRows);

    // The report of the selected rows or of the whole ledger as the user chooses; null when
    // the user cancelled or the ledger could not be read (which was then told).
    std::unique_ptr<SeasonReport> buildReport(const QList<int> &selectedRows);

    // What the last command did, for the status line: the file written, the printer, or
    // that it was cancelled or failed.
    const QString &status() const { return status_; }

private:
    // A report painted on its thread, and its printer.
    struct Painting;
    using Answer = std::optional<int>;
    // Whether the report is painted on a thread of its own.
    static bool paintsOnItsThread(const SeasonReport &report);
    // Runs work on a thread of its own behind a window-modal progress dialog of the parent
    // whose Cancel stops it, then hands its answer (none when it was cancelled) to done on
    // this thread.
    static void runOnItsThread(QWidget *parent, const QString &title, const QString &label,
                               const std::shared_ptr<Painting> &painting,
                               std::function<Answer(Painting &, const SeasonReport::Run &)> work,
                               std::function<void(Answer)> done);
    // On the report's thread: the PDF written to path; the pages counted for the print
    // dialog, then the print. The status line of the parent tells the end of each.
    static void startPdf(QWidget *parent, const QString &title,
                         const std::shared_ptr<Painting> &painting, const QString &path);
    static void countThenPrint(QWidget *parent, const QString &title,
                               const std::shared_ptr<Painting> &painting);
    static void startPrint(QWidget *parent, const QString &title,
                           const std::shared_ptr<Painting> &painting);
    // Says the status on the parent's status bar, when it is a main window.
    static void showStatus(QWidget *parent, const QString &status);
    // The report's paper and the name the print queue shows.
    static void setUpPrinter(QPrinter &printer);
    // The status line of a report printed: the printer's name, or the file it printed to.
    static QString printedStatus(const QPrinter &printer);

    QWidget *parent_;
    QString boxTitle_;
    TakeModel *ledger_;
    QString ledgerPath_;
    QString status_;
};

#endif // REPORTCOMMANDS_H
