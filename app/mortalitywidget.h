#ifndef MORTALITYWIDGET_H
#define MORTALITYWIDGET_H

#include "ledger/analysisinputs.h"

#include <QString>
#include <QTimer>
#include <QWidget>

#include <array>

class QLabel;
class QLineEdit;
class QuadrantMap;

class QChart;
class QChartView;
class QLineSeries;
class QScatterSeries;
class QValueAxis;

// What one blast does to the fish around it, for the inputs on the form: the probability of
// mortality against the distance from the blast site with the distances where it falls to
// 50 %, 10 % and 1 %; one quadrant's bins as a map of the expected deaths; and the largest
// pressure load and the largest charge per delay whose take stays within a budget the user
// types.
class MortalityWidget : public QWidget
{
    Q_OBJECT

public:
    // The probabilities whose distances are marked, largest first.
    static constexpr std::array<double, 3> markedProbabilities = {0.5, 0.1, 0.01};

    explicit MortalityWidget(QWidget *parent = nullptr);

    // Redraws the curve and the map for the inputs at once; the answer for the take budget
    // follows when the typing stops, since it needs one take per bisection step.
    void setInputs(const AnalysisInputs &inputs);
    // Inputs that cannot be drawn (a field or the strata refused): says why, draws nothing.
    void showInvalid(const QString &message);

    // Computes the answer for the take budget now.
    void updatePlan();

    // The distance (ft) marked for markedProbabilities[index], NaN when not reached.
    double markedDistance(int index) const { return distances_.at(std::size_t(index)); }
    QString distancesText() const;
    QString planText() const;
    // The answer in charge weight per delay: lb of the form's explosive (of TNT on the
    // pressure route), TakeCalculator::maxChargeWeight divided by the TNT equivalence.
    QString chargePlanText() const;
    QLineSeries *curveSeries() const { return curve_; }
    QuadrantMap *map() const { return map_; }
    QLineEdit *budgetEdit() const { return budgetEdit_; }
    QChartView *curveView() const { return curveView_; }

private:
    void drawCurve();

    AnalysisInputs inputs_;
    bool hasInputs_ = false;
    std::array<double, 3> distances_{};
    QChart *chart_ = nullptr;
    QChartView *curveView_ = nullptr;
    QLineSeries *curve_ = nullptr;
    QScatterSeries *marks_ = nullptr;
    QValueAxis *distanceAxis_ = nullptr;
    QValueAxis *probabilityAxis_ = nullptr;
    QLabel *distancesLabel_ = nullptr;
    QuadrantMap *map_ = nullptr;
    QLineEdit *budgetEdit_ = nullptr;
    QLabel *planLabel_ = nullptr;
    QLabel *chargePlanLabel_ = nullptr;
    QTimer planTimer_;
};

#endif // MORTALITYWIDGET_H
