#include "app/seasonchart.h"

#include "app/outputfile.h"
#include "ledger/dateformat.h"
#include "ledger/permittext.h"
#include "ledger/taketext.h"

#include <QAreaSeries>
#include <QChart>
#include <QChartView>
#include <QDateTimeAxis>
#include <QFileInfo>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPainter>
#include <QSvgGenerator>
#include <QToolTip>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace {

constexpr qint64 kDayMs = 24 * 60 * 60 * 1000;

} // namespace

SeasonChart::SeasonChart(QWidget *parent) : QWidget(parent)
{
    chart_ = new QChart;
    chart_->setTitle(tr("Cumulative take by blast"));
    cumulative_ = new QLineSeries;
    cumulative_->setName(tr("Cumulative take (fish)"));
    takes_ = new QLineSeries;
    bars_ = new QAreaSeries(takes_);
    // The area series draws its upper line but does not own it.
    takes_->setParent(bars_);
    bars_->setName(tr("%1 (fish)").arg(TakeText::columnName()));
    bars_->setPen(QPen(QColor(60, 120, 200), 1));
    bars_->setBrush(QColor(60, 120, 200, 160));
    limit_ = new QLineSeries;
    limit_->setName(tr("Authorized take"));
    limit_->setPen(QPen(Qt::red, 2, Qt::DashLine));
    chart_->addSeries(bars_);
    chart_->addSeries(cumulative_);
    chart_->addSeries(limit_);

    timeAxis_ = new QDateTimeAxis;
    timeAxis_->setFormat(DateFormat::stored());
    timeAxis_->setTitleText(tr("Blast date"));
    takeAxis_ = new QValueAxis;
    takeAxis_->setTitleText(tr("%1 and Cumulative Take (fish)").arg(TakeText::columnName()));
    takeAxis_->setLabelFormat(QStringLiteral("%g"));
    chart_->addAxis(timeAxis_, Qt::AlignBottom);
    chart_->addAxis(takeAxis_, Qt::AlignLeft);
    for (QAbstractSeries *series :
         {static_cast<QAbstractSeries *>(bars_), static_cast<QAbstractSeries *>(cumulative_),
          static_cast<QAbstractSeries *>(limit_)}) {
        series->attachAxis(timeAxis_);
        series->attachAxis(takeAxis_);
    }
    connect(cumulative_, &QLineSeries::hovered, this, &SeasonChart::showTooltip);

    view_ = new QChartView(chart_);
    view_->setRenderHint(QPainter::Antialiasing);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);

    // Several changes in one go (a clear, then a select) are drawn once.
    refreshTimer_.setSingleShot(true);
    refreshTimer_.setInterval(0);
    connect(&refreshTimer_, &QTimer::timeout, this, &SeasonChart::refresh);
    refresh();
}

void SeasonChart::setLedger(TakeModel *ledger)
{
    if (ledger_)
        disconnect(ledger_, nullptr, this, nullptr);
    ledger_ = ledger;
    if (ledger_)
        connectLedgerChanges(ledger_.data(), this, &SeasonChart::scheduleRefresh);
    refresh();
}

void SeasonChart::setBlasts(const QList<TakeModel::LedgerRow> &blasts)
{
    if (ledger_)
        disconnect(ledger_, nullptr, this, nullptr);
    ledger_ = nullptr;
    fixedBlasts_ = blasts;
    refresh();
}

void SeasonChart::setAuthorizedTake(double limit)
{
    authorizedTake_ = limit > 0 && std::isfinite(limit) ? limit : 0;
    refresh();
}

void SeasonChart::scheduleRefresh()
{
    refreshTimer_.start();
}

void SeasonChart::refresh()
{
    refreshTimer_.stop();
    bool ok = false;
    blasts_ = ledger_ ? ledger_->ledgerRows(&ok) : fixedBlasts_;

    // Blasts of one date share that day: each gets an equal slice, in ledger order.
    times_.clear();
    for (int i = 0; i < blasts_.size();) {
        int end = i;
        while (end < blasts_.size() && blasts_[end].date == blasts_[i].date)
            ++end;
        const qint64 day = blasts_[i].date.startOfDay(Qt::UTC).toMSecsSinceEpoch();
        const int count = end - i;
        for (int k = 0; k < count; ++k)
            times_.append(qreal(day) + (k + 0.5) * kDayMs / count);
        i = end;
    }

    QList<QPointF> steps;
    QList<QPointF> bars;
    double previous = 0;
    double top = authorizedTake_;
    const qreal half = blasts_.isEmpty() ? 0 : kDayMs * 0.2;
    for (int i = 0; i < blasts_.size(); ++i) {
        const qreal t = times_[i];
        const TakeModel::LedgerRow &blast = blasts_[i];
        steps.append(QPointF(t, previous));
        steps.append(QPointF(t, blast.cumulative));
        previous = blast.cumulative;
        // A bar as an outline of the area under the take line: up, across, down.
        const qreal width =
            std::min(half, i + 1 < times_.size() ? (times_[i + 1] - t) * 0.4 : half);
        bars.append(QPointF(t - width, 0));
        bars.append(QPointF(t - width, blast.take));
        bars.append(QPointF(t + width, blast.take));
        bars.append(QPointF(t + width, 0));
        top = std::max({top, blast.cumulative, blast.take});
    }
    cumulative_->replace(steps);
    takes_->replace(bars);

    qreal first = times_.isEmpty() ? qreal(QDateTime::currentMSecsSinceEpoch()) : times_.first();
    qreal last = times_.isEmpty() ? first : times_.last();
    first -= kDayMs;
    last += kDayMs;
    QList<QPointF> limit;
    if (authorizedTake_ > 0)
        limit = {QPointF(first, authorizedTake_), QPointF(last, authorizedTake_)};
    limit_->replace(limit);
    // Without a limit there is no line, and the legend does not name one.
    for (QLegendMarker *marker : chart_->legend()->markers(limit_))
        marker->setVisible(authorizedTake_ > 0);
    timeAxis_->setRange(QDateTime::fromMSecsSinceEpoch(qint64(first), Qt::UTC),
                        QDateTime::fromMSecsSinceEpoch(qint64(last), Qt::UTC));
    takeAxis_->setTickCount(5);
    takeAxis_->setRange(0, top > 0 ? top * 1.05 : 1);
    takeAxis_->applyNiceNumbers();
}

QString SeasonChart::blastText(int index) const
{
    if (index < 0 || index >= blasts_.size())
        return QString();
    const TakeModel::LedgerRow &blast = blasts_[index];
    return tr("%1, blast %2\n%3: %4\nCumulative take: %5")
        .arg(blast.date.toString(DateFormat::stored()))
        .arg(blast.number)
        .arg(TakeText::columnName(), TakeText::withUnit(blast.take),
             TakeText::withUnit(blast.cumulative));
}

void SeasonChart::showTooltip(const QPointF &point, bool state)
{
    if (!state || times_.isEmpty()) {
        QToolTip::hideText();
        return;
    }
    // The blast drawn nearest to the point.
    const auto nearest = std::min_element(times_.cbegin(), times_.cend(), [&](qreal a, qreal b) {
        return std::abs(a - point.x()) < std::abs(b - point.x());
    });
    QToolTip::showText(QCursor::pos(), blastText(int(nearest - times_.cbegin())), view_);
}

bool SeasonChart::isSvgPath(const QString &path)
{
    return QFileInfo(path).suffix().compare(QLatin1String("svg"), Qt::CaseInsensitive) == 0;
}

bool SeasonChart::exportTo(const QString &path) const
{
    return OutputFile::write(path, [this](QIODevice &file, const QString &target) {
               return writeTo(file, isSvgPath(target));
           }) == OutputFile::WRITTEN;
}

bool SeasonChart::writeTo(QIODevice &device, bool svg) const
{
    const QSize size = view_->size().isEmpty() ? QSize(800, 500) : view_->size();
    if (svg) {
        QSvgGenerator generator;
        generator.setOutputDevice(&device);
        generator.setSize(size);
        generator.setViewBox(QRect(QPoint(0, 0), size));
        generator.setTitle(tr("Cumulative take by blast"));
        QPainter painter;
        if (!painter.begin(&generator))
            return false;
        view_->render(&painter, QRectF(QPointF(0, 0), size), QRect(QPoint(0, 0), size));
        return painter.end();
    }
    QPixmap picture(size);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    view_->render(&painter, QRectF(QPointF(0, 0), size), QRect(QPoint(0, 0), size));
    painter.end();
    return picture.save(&device, "PNG");
}
