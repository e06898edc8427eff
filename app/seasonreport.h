#ifndef SEASONREPORT_H
#define SEASONREPORT_H

#include "ledger/takeinputs.h"
#include "ledger/takemodel.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <limits>
#include <memory>

class QIODevice;
class QPageSize;
class QPagedPaintDevice;
class QPaintDevice;
class QPainter;
class QPrinter;
class QTextDocument;
class SeasonChart;

// The season's report for the regulator: a title block (ledger, time made, program version),
// a summary against the authorized take, the season chart, the ledger table and, for each
// result, the inputs it was computed from. The document is built once and then laid out for
// each output: a PDF file of a given paper size, or a printer with its page range and copies.
// Every page ends with "Page n of m"; the ledger table repeats its header on each page.
class SeasonReport
{
    Q_DECLARE_TR_FUNCTIONS(SeasonReport)

public:
    // One result of the report, with its stored inputs when there are any.
    struct Result
    {
        TakeModel::LedgerRow row;
        bool hasInputs = false;
        TakeInputs inputs;
    };

    // What the report says.
    struct Contents
    {
        QString ledgerPath;
        QDateTime madeAt;
        QString programVersion;
        // The authorized take of the season (0: the permit allows no take), or
        // PermitText::noLimit() when no limit is set.
        double authorizedTake = std::numeric_limits<double>::infinity();
        // The whole ledger: its number of results and its cumulative take after the last.
        int ledgerCount = 0;
        double ledgerTotal = 0;
        // The results reported, in ledger order: the whole ledger, or a selection of it.
        bool selection = false;
        QList<Result> results;
    };

    // Reads the contents from the ledger: every result, or those at the given places in the
    // ledger order (the rows of the results table) when rows is not empty. False when the ledger
    // cannot be read.
    static bool read(const TakeModel &ledger, const QList<int> &rows, Contents *contents);

    explicit SeasonReport(const Contents &contents);
    ~SeasonReport();

    const Contents &contents() const { return contents_; }
    QTextDocument *document() const { return document_.get(); }

    // Lays the report out for the device's printable area; returns the number of pages.
    int layOut(QPaintDevice *device);
    // The number of pages of the last layout, or of the last PDF or print.
    int pageCount() const { return pageCount_; }
    // Writes the report as PDF on paper of the given size. False when it could not.
    bool writePdf(QIODevice *device, const QPageSize &pageSize);
    // Prints the report: the printer's page range, and its copies when it does not make them
    // itself. False when the printer could not be started.
    bool print(QPrinter *printer);

    // The paper of the user's locale: Letter where it is the usual size, A4 elsewhere.
    static QPageSize defaultPageSize();

    // The report's takes in its table: as the results table shows them.
    static QString number(double value);

private:
    void build();
    void paintPage(QPainter *painter, QPaintDevice *device, int page, int pageCount);
    // Paints sheets pages on the device, sheet i showing page pageAt(i) (0-based).
    bool paintPages(QPagedPaintDevice *device, const std::function<int(int)> &pageAt, int sheets,
                    int pageCount);
    qreal footerHeight(QPaintDevice *device) const;

    Contents contents_;
    std::unique_ptr<QTextDocument> document_;
    std::unique_ptr<SeasonChart> chart_;
    std::unique_ptr<QObject> chartObject_;
    int pageCount_ = 0;
};

#endif // SEASONREPORT_H
