#ifndef PICTUREWINDOWS_H
#define PICTUREWINDOWS_H

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class MortalityWidget;
class PermitBar;
class SetbackWidget;
class QTimer;
class SeasonChart;
class SKRConfigWidget;
class TakeModel;
namespace kel {
class KelMainWindow;
}

// The season chart and the mortality curve: two sub-windows of the main window, each built on
// first use, that follow the ledger in use (its results, its authorized take, its form) while
// they are shown; closed, they catch up once shown again. The setback table, a third, shows the
// ledger's pressure criteria and site constants, and is made again each time it is shown and
// whenever the criteria are edited in the mortality curve's window.
class PictureWindows : public QObject
{
    Q_OBJECT

public:
    // The sub-windows go to the window under the ids given; programName gives the title of
    // the message boxes.
    PictureWindows(kel::KelMainWindow *window, int seasonId, int mortalityId,
                   std::function<QString()> programName);

    // Points the pictures built so far at the ledger just opened: its results, the permit
    // bar with its authorized take, and the form whose inputs the curve draws.
    void attach(TakeModel *takes, PermitBar *permit, SKRConfigWidget *form);
    // Lets go of the ledger before it is released.
    void release();

    // The season chart of the results, with its Export Chart button; nothing without results.
    void showSeasonChart();
    // Writes the season chart to a PNG or SVG file the user chooses.
    void exportChart();
    // The mortality curve of the form's inputs; nothing without the form.
    void showMortalityCurve();

    // The setback table of the ledger's site in the sub-window of the id given; nothing
    // without the form.
    void showSetbackTable(int subWindowId);
    // Draws the mortality curve again for the form's inputs and the ledger's uncertainty (as
    // after an edit of the form); nothing before it is built.
    void updateMortality();

    // Null until first shown.
    SeasonChart *seasonChart() const { return seasonChart_; }
    MortalityWidget *mortalityWidget() const { return mortalityWidget_; }
    SetbackWidget *setbackWidget() const { return setbackWidget_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The mortality curve redraws after the form's fields and strata.
    void connectMortalityToForm();
    void updateSetback();
    // A good list typed in the mortality curve's window: kept by the ledger.
    void keepCriteria(const QString &text);

    kel::KelMainWindow *window_;
    int seasonId_;
    int mortalityId_;
    std::function<QString()> programName_;
    TakeModel *takes_ = nullptr;
    QPointer<PermitBar> permit_;
    QPointer<SKRConfigWidget> form_;
    SeasonChart *seasonChart_ = nullptr;
    MortalityWidget *mortalityWidget_ = nullptr;
    QTimer *mortalityTimer_ = nullptr;
    SetbackWidget *setbackWidget_ = nullptr;
    // The curve was shown once; the form changed while it was hidden since.
    bool mortalityShown_ = false;
    bool mortalityStale_ = false;
};

#endif // PICTUREWINDOWS_H
