#ifndef ANALYSISRUN_H
#define ANALYSISRUN_H

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QDate;
class SKRConfigWidget;
class LedgerSession;
class TakeCalculator;
class TakeModel;
struct AnalysisInputs;
struct LedgerChange;
struct TakeInputs;
namespace kel {
class KelMainWindow;
}

// Run Analysis: reads the form's inputs in one read of the ledger, computes the take, stores
// it as a result (after the questions about a stored result of the same blast and about the
// authorized take) and writes the run's report to the output panel.
class AnalysisRun : public QObject
{
    Q_OBJECT

public:
    // What became of a result.
    enum StoreOutcome
    {
        STORED,
        // The user kept the stored result of the blast.
        DECLINED,
        // The user did not store a result that would go above the authorized take.
        DECLINED_OVER_LIMIT,
        FAILED
    };

    // What the run needs of the window that starts it.
    struct Host
    {
        // The parent of the message boxes, the sub-windows and the output panel.
        kel::KelMainWindow *window = nullptr;
        LedgerSession *session = nullptr;
        // Ids of the input form's and the results table's sub-windows.
        int inputSubWindow = 0;
        int resultsSubWindow = 0;
        // The form and the results of the ledger in use; null without one.
        std::function<SKRConfigWidget *()> form;
        std::function<TakeModel *()> takesModel;
        // The title of the message boxes.
        std::function<QString()> programName;
        // True, after saying so in the status bar, when the ledger is read-only.
        std::function<bool()> refusedAsReadOnly;
        std::function<void(const QString &)> showStatus;
        // The run's report: a heading, then its lines, in the output panel.
        std::function<void(const QString &)> heading;
        std::function<void(const QString &)> out;
        // Puts a replace on the undo stack, or makes the earlier changes final.
        std::function<void(const LedgerChange &, const QString &)> pushChange;
        std::function<void()> clearUndo;
        // Shows the results table after a store without hiding the form behind it; without
        // it the results sub-window is shown as it is.
        std::function<void()> showResults;
    };

    explicit AnalysisRun(Host host, QObject *parent = nullptr);
    ~AnalysisRun() override;

    // Runs the analysis on the form's inputs and reports it.
    void run();
    // Stores the take of one blast; see SKRWindow::recordResult.
    StoreOutcome recordResult(const QDate &blastDate, int blastNumber, double take,
                              const TakeInputs *inputs = nullptr);
    // Asks whether to overwrite the stored results of the blast; see SKRWindow::confirmReplace.
    // The question's informative text names the blast, the stored take and, when given, the
    // new one.
    bool confirmReplace(const QString &dateText, int blastNumber, bool *looked = nullptr,
                        const double *newTake = nullptr);
    // Tells the user that a result was not stored, and whether another program's lock on
    // the ledger was the reason (locked: known to be).
    void reportStoreFailure(bool locked = false);
    // The inputs of a run as the ledger keeps them: the record the form handed out, with the
    // strata ranges of the form's strata rows, the program's version and the time now (UTC).
    TakeInputs runInputs(const AnalysisInputs &inputs) const;
    // The report's lines of a run on the charge route, written after the inputs' summary
    // (whose pressure load is the derived one): the route, the charge weight, the explosive
    // with its TNT equivalence, and the derived load at the pressure distance.
    static QStringList chargeLines(const AnalysisInputs &inputs);
    // The report's lines of the take's interval, written last: its standard deviation and
    // 95 % interval by the delta method (TakeCalculator::takeInterval) from the ledger's
    // uncertainty of the inputs (UncertaintySettings); none when every input is known exactly,
    // one line saying why when no interval can be given.
    QStringList intervalLines(const AnalysisInputs &inputs);

private:
    // Takes the user to the value behind a refusal of the inputs, then says why.
    void refuseInputs(const AnalysisInputs &inputs);
    // The take of the inputs, stored when it is a finite number, and the run's report.
    void computeAndStore(const AnalysisInputs &inputs, const TakeInputs &takeInputs);
    void report(const AnalysisInputs &inputs, double take, StoreOutcome outcome);

    Host host_;
    std::unique_ptr<TakeCalculator> calculator_;
};

#endif // ANALYSISRUN_H
