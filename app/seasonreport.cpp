#include "app/seasonreport.h"

#include "app/resultinputspane.h"
#include "app/seasonchart.h"
#include "ledger/dateformat.h"
#include "ledger/permittext.h"
#include "ledger/taketext.h"

#include <QAbstractTextDocumentLayout>
#include <QChart>
#include <QChartView>
#include <QDir>
#include <QFileInfo>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QLocale>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QSqlRecord>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextObjectInterface>
#include <QTextTable>

#include <algorithm>
#include <vector>

namespace {

// The chart as an object of the text: it takes the width of the page and is painted by the
// chart itself, so a PDF gets it as lines and text rather than as pixels.
constexpr int kChartObjectType = QTextFormat::UserObject + 1;
// The chart's own size on screen, from which it is scaled to the page.
const QSizeF kChartSceneSize(880, 440);
// Paper margins and the band at the foot of each page for its number.
constexpr qreal kMarginMm = 15;
constexpr qreal kFooterMm = 8;

class ChartObject : public QObject, public QTextObjectInterface
{
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)

public:
    explicit ChartObject(SeasonChart *chart) : chart_(chart) {}

    QSizeF intrinsicSize(QTextDocument *document, int, const QTextFormat &) override
    {
        const qreal width = document->pageSize().width() > 0
                                ? document->pageSize().width() - 2 * document->documentMargin()
                                : kChartSceneSize.width();
        return QSizeF(width, width * kChartSceneSize.height() / kChartSceneSize.width());
    }

    void drawObject(QPainter *painter, const QRectF &rect, QTextDocument *, int,
                    const QTextFormat &) override
    {
        QChart *chart = chart_->view()->chart();
        chart->scene()->render(painter, rect, QRectF(chart->pos(), kChartSceneSize),
                               Qt::IgnoreAspectRatio);
    }

private:
    SeasonChart *chart_;
};

QTextCharFormat textFormat(qreal pointSize, bool bold = false)
{
    QTextCharFormat format;
    format.setFontPointSize(pointSize);
    format.setFontWeight(bold ? QFont::Bold : QFont::Normal);
    return format;
}

void heading(QTextCursor &cursor, const QString &text, qreal pointSize = 12, bool pageBreak = false)
{
    QTextBlockFormat block;
    block.setTopMargin(pointSize);
    block.setBottomMargin(4);
    if (pageBreak)
        block.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    cursor.insertBlock(block, textFormat(pointSize, true));
    cursor.insertText(text);
}

void line(QTextCursor &cursor, const QString &text, bool bold = false)
{
    cursor.insertBlock(QTextBlockFormat(), textFormat(9, bold));
    cursor.insertText(text);
}

} // namespace

QString SeasonReport::number(double value)
{
    return TakeText::shown(value);
}

bool SeasonReport::read(const TakeModel &ledger, const QList<int> &rows, Contents *contents)
{
    bool ok = false;
    const QList<TakeModel::LedgerRow> all = ledger.ledgerRows(&ok, true);
    if (!ok)
        return false;
    contents->ledgerCount = int(all.size());
    contents->ledgerTotal = all.isEmpty() ? 0 : all.last().cumulative;
    contents->selection = !rows.isEmpty();
    QList<TakeModel::LedgerRow> reported;
    if (rows.isEmpty()) {
        reported = all;
    } else {
        // A row of the results table is the result's place in the ledger order, the place
        // it has in `all` (with the running sum as the table shows it).
        for (int row : rows) {
            if (row < 0 || row >= all.size())
                return false;
            reported.append(all.at(row));
        }
    }
    contents->results.clear();
    for (const TakeModel::LedgerRow &row : reported) {
        Result result;
        result.row = row;
        bool read = false;
        result.hasInputs = ledger.inputsOf(row.key, &result.inputs, &read);
        if (!read)
            return false;
        contents->results.append(result);
    }
    return true;
}

SeasonReport::SeasonReport(const Contents &contents)
    : contents_(contents), document_(std::make_unique<QTextDocument>())
{
    build();
}

SeasonReport::~SeasonReport() = default;

QPageSize SeasonReport::defaultPageSize()
{
    return QLocale::system().measurementSystem() == QLocale::ImperialUSSystem
               ? QPageSize(QPageSize::Letter)
               : QPageSize(QPageSize::A4);
}

void SeasonReport::build()
{
    QList<TakeModel::LedgerRow> blasts;
    for (const Result &result : contents_.results)
        blasts.append(result.row);
    chart_ = std::make_unique<SeasonChart>();
    chart_->setBlasts(blasts);
    chart_->setAuthorizedTake(contents_.authorizedTake);
    QChart *chart = chart_->view()->chart();
    chart->resize(kChartSceneSize);
    if (QGraphicsLayout *layout = chart->layout())
        layout->activate();
    chartObject_ = std::make_unique<ChartObject>(chart_.get());

    QTextDocument &document = *document_;
    document.setUndoRedoEnabled(false);
    QFont font = document.defaultFont();
    font.setPointSizeF(9);
    document.setDefaultFont(font);
    document.documentLayout()->registerHandler(kChartObjectType, chartObject_.get());

    QTextCursor cursor(&document);
    // One edit: the document is laid out once, when it is first laid out for a page.
    cursor.beginEditBlock();
    cursor.setBlockCharFormat(textFormat(16, true));
    cursor.insertText(tr("Shock Ledger season report"));
    const QFileInfo ledgerFile(contents_.ledgerPath);
    line(cursor, tr("Ledger: %1").arg(ledgerFile.fileName()));
    line(cursor, tr("Path: %1").arg(QDir::toNativeSeparators(ledgerFile.absoluteFilePath())));
    line(cursor, tr("Made: %1").arg(DateFormat::time(contents_.madeAt)));
    line(cursor, tr("Program version: %1").arg(contents_.programVersion));

    heading(cursor, tr("Summary"));
    const QList<Result> &results = contents_.results;
    const int count = int(results.size());
    if (contents_.selection)
        line(cursor, tr("Results: %1 selected of %2").arg(count).arg(contents_.ledgerCount));
    else
        line(cursor, tr("Results: %1").arg(count));
    if (!results.isEmpty()) {
        line(cursor,
             tr("First blast: %1").arg(results.first().row.date.toString(DateFormat::stored())));
        line(cursor,
             tr("Last blast: %1").arg(results.last().row.date.toString(DateFormat::stored())));
    }
    if (contents_.selection) {
        double sum = 0;
        for (const Result &result : results)
            sum = result.row.take + sum;
        line(cursor, tr("Take of the selected results: %1").arg(TakeText::withUnit(sum)));
    }
    line(cursor, tr("Cumulative take: %1").arg(TakeText::withUnit(contents_.ledgerTotal)));
    line(cursor, PermitText::authorized(contents_.authorizedTake));
    line(cursor, PermitText::used(contents_.ledgerTotal, contents_.authorizedTake));
    line(cursor, PermitText::remaining(contents_.ledgerTotal, contents_.authorizedTake));
    // Said in words, not only by the numbers: the reader of a printed page sees no red.
    if (PermitText::isExceeded(contents_.ledgerTotal, contents_.authorizedTake))
        line(cursor, tr("The authorized take is exceeded."), true);

    heading(cursor, tr("Season chart"));
    cursor.insertBlock();
    QTextCharFormat chartFormat;
    chartFormat.setObjectType(kChartObjectType);
    cursor.insertText(QString(QChar::ObjectReplacementCharacter), chartFormat);

    heading(cursor, tr("Ledger"));
    QTextTableFormat tableFormat;
    tableFormat.setHeaderRowCount(1);
    tableFormat.setWidth(QTextLength(QTextLength::PercentageLength, 100));
    tableFormat.setColumnWidthConstraints({QTextLength(QTextLength::PercentageLength, 22),
                                           QTextLength(QTextLength::PercentageLength, 14),
                                           QTextLength(QTextLength::PercentageLength, 32),
                                           QTextLength(QTextLength::PercentageLength, 32)});
    tableFormat.setCellPadding(2);
    tableFormat.setCellSpacing(0);
    tableFormat.setBorder(0.5);
    tableFormat.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    tableFormat.setBorderCollapse(true);
    QTextTable *table = cursor.insertTable(count + 1, 4, tableFormat);
    const auto cell = [table](int row, int column, const QString &text, bool right,
                              bool bold = false) {
        QTextCursor at = table->cellAt(row, column).firstCursorPosition();
        QTextBlockFormat block;
        block.setAlignment(right ? Qt::AlignRight : Qt::AlignLeft);
        at.setBlockFormat(block);
        at.insertText(text, textFormat(9, bold));
    };
    // The takes' columns name their unit; their cells are the numbers alone.
    const QStringList titles = {tr("Date"), tr("Number"),
                                tr("%1 (fish)").arg(TakeText::columnName()),
                                tr("Cumulative Take (fish)")};
    QTextTableCellFormat headerCell;
    headerCell.setBackground(QColor(225, 225, 225));
    for (int column = 0; column < titles.size(); ++column) {
        table->cellAt(0, column).setFormat(headerCell);
        cell(0, column, titles.at(column), column > 0, true);
    }
    for (int i = 0; i < count; ++i) {
        const TakeModel::LedgerRow &row = results.at(i).row;
        cell(i + 1, 0, row.date.toString(DateFormat::stored()), false);
        cell(i + 1, 1, QString::number(row.number), true);
        cell(i + 1, 2, number(row.take), true);
        cell(i + 1, 3, number(row.cumulative), true);
    }
    cursor.movePosition(QTextCursor::End);

    heading(cursor, tr("Appendix: inputs of each result"), 12, true);
    for (const Result &result : results) {
        const TakeModel::LedgerRow &row = result.row;
        const QString title =
            tr("%1, blast %2: %3 %4")
                .arg(row.date.toString(DateFormat::stored()))
                .arg(row.number)
                .arg(TakeText::columnName().toLower(), TakeText::withUnit(row.take));
        if (!result.hasInputs) {
            line(cursor, tr("%1, inputs not recorded").arg(title));
            continue;
        }
        const TakeInputs &inputs = result.inputs;
        const auto exact = &ResultInputsPane::exactNumber;
        QTextBlockFormat spaced;
        spaced.setTopMargin(4);
        cursor.insertBlock(spaced, textFormat(9, true));
        cursor.insertText(title);
        line(cursor, tr("Pressure load %1 psi at %2 ft; species proportion %3; fish speed "
                        "%4 ft/s; mortality intercept %5, slope %6")
                         .arg(exact(inputs.pressureLoad), exact(inputs.pressureDistance),
                              exact(inputs.speciesProportion), exact(inputs.fishSpeed),
                              exact(inputs.mortProbIntercept), exact(inputs.mortProbSlope)));
        line(cursor, tr("Bins: %1 cross-river, %2 downriver, %3 ft each")
                         .arg(inputs.binsCount)
                         .arg(inputs.downriverBinsCount)
                         .arg(exact(inputs.binSize)));
        std::vector<TakeInputs::Stratum> strata;
        QStringList strataTexts;
        if (TakeInputs::parseStrata(inputs.strata, &strata)) {
            for (const TakeInputs::Stratum &stratum : strata)
                strataTexts << tr("bins %1-%2: %3")
                                   .arg(stratum.start)
                                   .arg(stratum.end)
                                   .arg(exact(stratum.flux));
        } else {
            strataTexts << tr("%1 (unreadable)").arg(inputs.strata);
        }
        line(cursor, tr("Strata (fish/(ft*s)): %1").arg(strataTexts.join(QStringLiteral("; "))));
        line(cursor, tr("Computed %1 by version %2")
                         .arg(DateFormat::time(inputs.computedAt), inputs.programVersion));
    }
    cursor.endEditBlock();
}

qreal SeasonReport::footerHeight(QPaintDevice *device) const
{
    return kFooterMm * device->logicalDpiY() / 25.4;
}

int SeasonReport::layOut(QPaintDevice *device)
{
    // Laid out in the device's own resolution, so that fonts measure as they will print.
    document_->documentLayout()->setPaintDevice(device);
    document_->setPageSize(QSizeF(device->width(), device->height() - footerHeight(device)));
    document_->markContentsDirty(0, document_->characterCount());
    pageCount_ = document_->pageCount();
    return pageCount_;
}

void SeasonReport::paintPage(QPainter *painter, QPaintDevice *device, int page, int pageCount)
{
    const QSizeF size = document_->pageSize();
    painter->save();
    painter->translate(0, -page * size.height());
    QAbstractTextDocumentLayout::PaintContext context;
    context.clip = QRectF(QPointF(0, page * size.height()), size);
    painter->setClipRect(context.clip);
    document_->documentLayout()->draw(painter, context);
    painter->restore();

    painter->save();
    QFont font = document_->defaultFont();
    font.setPointSizeF(8);
    painter->setFont(QFont(font, device));
    painter->drawText(QRectF(0, size.height(), size.width(), footerHeight(device)),
                      Qt::AlignHCenter | Qt::AlignBottom,
                      tr("Page %1 of %2").arg(page + 1).arg(pageCount));
    painter->restore();
}

bool SeasonReport::paintPages(QPagedPaintDevice *device, const std::function<int(int)> &pageAt,
                              int sheets, int pageCount)
{
    QPainter painter;
    if (!painter.begin(device))
        return false;
    for (int sheet = 0; sheet < sheets; ++sheet) {
        if (sheet > 0 && !device->newPage())
            return false;
        paintPage(&painter, device, pageAt(sheet), pageCount);
    }
    return painter.end();
}

bool SeasonReport::writePdf(QIODevice *device, const QPageSize &pageSize)
{
    QPdfWriter pdf(device);
    pdf.setResolution(300);
    pdf.setPageLayout(QPageLayout(pageSize, QPageLayout::Portrait,
                                  QMarginsF(kMarginMm, kMarginMm, kMarginMm, kMarginMm),
                                  QPageLayout::Millimeter));
    pdf.setTitle(tr("Shock Ledger season report"));
    pdf.setCreator(QStringLiteral("Shock Ledger %1").arg(contents_.programVersion));
    const int pages = layOut(&pdf);
    const bool written = paintPages(
        &pdf, [](int page) { return page; }, pages, pages);
    // The writer goes with this function; the layout must not keep it.
    document_->documentLayout()->setPaintDevice(nullptr);
    return written;
}

bool SeasonReport::print(QPrinter *printer)
{
    const int pages = layOut(printer);
    int first = 1;
    int last = pages;
    if (printer->printRange() == QPrinter::PageRange && printer->fromPage() > 0) {
        first = std::max(1, printer->fromPage());
        last = std::min(pages, printer->toPage() > 0 ? printer->toPage() : pages);
    }
    if (first > last) {
        document_->documentLayout()->setPaintDevice(nullptr);
        return true;
    }
    // A printer that cannot make copies itself gets each page as often as asked.
    const int copies = printer->supportsMultipleCopies() ? 1 : std::max(1, printer->copyCount());
    const bool collate = printer->collateCopies();
    QList<int> order;
    for (int copy = 0; copy < (collate ? copies : 1); ++copy) {
        for (int page = first; page <= last; ++page) {
            for (int again = 0; again < (collate ? 1 : copies); ++again)
                order.append(page);
        }
    }

    const bool printed = paintPages(
        printer, [&order](int i) { return order.at(i) - 1; }, int(order.size()), pages);
    document_->documentLayout()->setPaintDevice(nullptr);
    return printed;
}

#include "seasonreport.moc"
