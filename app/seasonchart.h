#ifndef SEASONCHART_H
#define SEASONCHART_H

#include "ledger/takemodel.h"

#include <QList>
#include <QPointF>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <array>

class QAreaSeries;
class QCategoryAxis;
class QChart;
class QChartView;
class QIODevice;
class QLineSeries;
class QValueAxis;

// The season against the permit: the cumulative take by blast in ledger order as a step line
// over the blast dates, each blast's take as a bar (at least kMinimumBarWidth pixels wide),
// and the authorized take as a horizontal line when one is set. The date axis covers whole
// months, with its ticks on the first days of months. The mouse over a blast (its bar or its
// step) shows its date, number, take and cumulative take. It follows every change of the
// ledger's model while it is visible; once shown and then hidden (its sub-window closed) it
// reads nothing until it is shown again, and then reads the ledger once. A store that adds a
// blast after every other is added to the series instead of reading the whole ledger again.
// It exports at print resolution.
class SeasonChart : public QWidget
{
    Q_OBJECT

public:
    // The narrowest a bar is drawn, in pixels of the chart.
    static constexpr qreal kMinimumBarWidth = 3;
    // The least width of an exported picture, in pixels: 8 inches at 300 dots per inch.
    static constexpr int kPrintWidth = 2400;

    explicit SeasonChart(QWidget *parent = nullptr);

    // The ledger to show; the chart is redrawn whenever its model changes.
    void setLedger(TakeModel *ledger);
    // Shows these blasts, in ledger order, instead of following a ledger.
    void setBlasts(const QList<TakeModel::LedgerRow> &blasts);
    // 0 means no limit, and no line.
    void setAuthorizedTake(double limit);

    // Re-reads the ledger and redraws now.
    void refresh();
    // How many times the chart read the whole ledger (or the blasts given) and drew them anew.
    int rebuildCount() const { return rebuilds_; }

    // Writes the chart as PNG or SVG, by the file's suffix (".svg" for SVG, PNG otherwise).
    bool exportTo(const QString &path) const;
    // Writes the chart as SVG or as PNG to the open device; a PNG is kPrintWidth pixels wide
    // or more, in the shape of the chart on the screen, and says 300 dots per inch.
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
    // The tooltip at a point of the chart's view: the blast drawn nearest to it, when the
    // point is on its bar or within a few pixels of it across; empty elsewhere.
    QString hoverText(const QPoint &viewPosition) const;
    QChartView *view() const { return view_; }
    // The date axis: a category at each tick, its end value the first day of a month
    // (ms since the epoch, UTC), labelled yyyy-MM.
    QCategoryAxis *timeAxis() const { return timeAxis_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // After a reset of the ledger's model: the chart catches up after the events waiting.
    void scheduleRefresh();
    // After any other change of the model: the chart reads the whole ledger again.
    void scheduleRebuild();
    // Brings the chart up to date with the ledger: the blast the last store added, when that
    // store is the only change since the chart was drawn, or else the whole ledger.
    void catchUp();
    // Adds the blast after the last one shown; false (nothing changed) when it cannot be
    // added so: it is not after the last blast shown.
    bool appendBlast(const TakeModel::LedgerRow &blast);
    // Whether the chart was shown and is hidden now: it waits until it is shown again.
    bool hiddenAway() const { return shownOnce_ && !isVisible(); }
    void showTooltip(const QPointF &point, bool state);
    // The bars of the blasts, from the blasts shown and the axis' range: each as wide as a
    // share of the room to the next blast, but never narrower than kMinimumBarWidth pixels.
    void drawBars();
    // Half the least width of a bar, in ms of the time axis.
    qreal leastHalfWidth() const;
    // The outline of the blast's bar.
    std::array<QPointF, 4> barAt(int index, qreal leastHalf) const;
    // The time axis over whole months from before the first blast to after the last.
    void setTimeRange(qreal first, qreal last);
    // The index of the blast drawn nearest to a time, or -1 without blasts.
    int nearestBlast(qreal time) const;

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
    QCategoryAxis *timeAxis_ = nullptr;
    QValueAxis *takeAxis_ = nullptr;
    QTimer refreshTimer_;
    // The largest take or cumulative take shown.
    double top_ = 0;
    bool shownOnce_ = false;
    // Changes of the ledger came while the chart was hidden away.
    bool stale_ = false;
    // A change other than a store at the end came since the chart was drawn.
    bool rebuildNeeded_ = false;
    // The ledger's selectCount() when the chart was last up to date with it.
    quint64 selectsSeen_ = 0;
    int rebuilds_ = 0;
};

#endif // SEASONCHART_H
