#ifndef SEASONCHART_H
#define SEASONCHART_H

#include "ledger/takemodel.h"

#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWidget>

class QAreaSeries;
class QChart;
class QChartView;
class QDateTimeAxis;
class QIODevice;
class QLineSeries;
class QValueAxis;

// The season against the permit: the cumulative take by blast in ledger order as a step line
// over the blast dates, each blast's take as a bar, and the authorized take as a horizontal
// line when one is set. A tooltip on the line gives a blast's date, number, take and
// cumulative take. It follows every change of the ledger's model.
class SeasonChart : public QWidget
{
    Q_OBJECT

public:
    explicit SeasonChart(QWidget *parent = nullptr);

    // The ledger to show; the chart is redrawn whenever its model changes.
    void setLedger(TakeModel *ledger);
    // Shows these blasts, in ledger order, instead of following a ledger.
    void setBlasts(const QList<TakeModel::LedgerRow> &blasts);
    // 0 means no limit, and no line.
    void setAuthorizedTake(double limit);

    // Re-reads the ledger and redraws now.
    void refresh();

    // Writes the chart as PNG or SVG, by the file's suffix (".svg" for SVG, PNG otherwise).
    bool exportTo(const QString &path) const;
    // Writes the chart as SVG or as PNG to the open device.
    bool writeTo(QIODevice &device, bool svg) const;
    // Whether a file of this name is written as SVG.
    static bool isSvgPath(const QString &path);

    // The blasts shown, in ledger order, and where each is drawn on the time axis (ms since
    // the epoch: its date, blasts of one date spread over that day).
    const QList<TakeModel::LedgerRow> &blasts() const { return blasts_; }
    QList<qreal> blastTimes() const { return times_; }
    QLineSeries *cumulativeSeries() const { return cumulative_; }
    QLineSeries *takeSeries() const { return takes_; }
    QLineSeries *limitSeries() const { return limit_; }
    // The tooltip text of the blast at the index.
    QString blastText(int index) const;
    QChartView *view() const { return view_; }

private:
    void scheduleRefresh();
    void showTooltip(const QPointF &point, bool state);

    QPointer<TakeModel> ledger_;
    double authorizedTake_ = 0;
    QList<TakeModel::LedgerRow> blasts_;
    // Shown when no ledger is followed.
    QList<TakeModel::LedgerRow> fixedBlasts_;
    QList<qreal> times_;
    QChart *chart_ = nullptr;
    QChartView *view_ = nullptr;
    QLineSeries *cumulative_ = nullptr;
    QLineSeries *takes_ = nullptr;
    QLineSeries *limit_ = nullptr;
    QAreaSeries *bars_ = nullptr;
    QDateTimeAxis *timeAxis_ = nullptr;
    QValueAxis *takeAxis_ = nullptr;
    QTimer refreshTimer_;
};

#endif // SEASONCHART_H
