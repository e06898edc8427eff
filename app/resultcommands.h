#ifndef RESULTCOMMANDS_H
#define RESULTCOMMANDS_H

#include "app/outputfile.h"
#include "ledger/ledgerundocommand.h"
#include "ledger/ledgerverifier.h"

#include <QFutureWatcher>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QTableView;
class SKRWindow;
class TakeModel;
struct LedgerChange;

// The commands on the stored results of the window's ledger: the inputs of the selected
// result (shown, loaded into the form, checked against the stored take), the CSV exports,
// the deletion and clearing of results with their undo, and the list of removed results.
// It reads the ledger, the form and the views the window has at the time of each command,
// so it follows a switch to another ledger by itself.
class ResultCommands : public QObject
{
    Q_OBJECT

public:
    // What the window does for every command: tell in the status bar what a command did,
    // switch its commands after the state they depend on, and refuse (saying so) a change of
    // a read-only ledger.
    struct Hooks
    {
        std::function<void(const QString &)> showStatus;
        std::function<void()> updateActions;
        std::function<bool()> refusedAsReadOnly;
    };

    ResultCommands(SKRWindow *window, Hooks hooks);
    ~ResultCommands() override;

    // Fewer selected results than this are verified at once; more on a thread of their own.
    static constexpr int kVerifyAtOnce = 1000;
    // The most lines of results that do not match that the answer's box lists.
    static constexpr int kLinesInBox = 20;
    // The most of those lines the output panel lists: a panel of a million lines would keep
    // the window busy for minutes. The summary below them counts every result.
    static constexpr int kLinesInPanel = 1000;
    // Whether a verification runs on its thread.
    bool verifying() const { return verification_ != nullptr; }
    // Ledgers of fewer results than this are saved and exported at once; longer ones (on a
    // file) on a thread of their own behind a progress dialog that can cancel them.
    static constexpr int kWriteAtOnce = 10000;
    // The Save or Export with Inputs running on its thread (not running when none is).
    OutputFile::BackgroundWrite &backgroundWrite() { return writing_; }

    // The removed results' table, built when first shown; null until then.
    QTableView *removedView() const { return removedView_; }

    // Shows the inputs of the one selected result in the inputs pane, and enables the
    // commands that work on the selected results.
    void showSelectedInputs();
    // Puts the inputs of the one selected result back into the form and its strata.
    void loadSelectedInputs();
    // Computes each selected take again from its stored inputs and reports how many match the
    // stored take bit for bit, and which do not. A long selection is verified on a thread of
    // its own behind a progress dialog that can cancel it, the window waiting meanwhile.
    void verifySelectedResults();
    // Lists the removed results (replaced, deleted, cleared), read-only.
    void showRemovedResults();
    // Writes the ledger with the inputs of every result to a CSV file the user chooses.
    void exportWithInputs();
    // Writes the results table to a CSV file the user chooses (File > Save).
    void saveResults();
    // Deletes the rows selected in the results table; clears every result, after a question
    // when verify is set.
    void deleteRows();
    void clearResults(bool verify);
    // Puts a delete, clear or replace that removed results on the undo stack.
    void pushChange(const LedgerChange &change, const QString &text);
    // Tells the user that a deletion, a clearing, an undo or a redo was refused by the
    // database; notDone says what did not happen.
    void reportChangeFailure(const QString &notDone = QString());
    // The same for a change made on a worker thread, which knows whether a lock refused it.
    void reportChangeFailure(const QString &notDone, bool locked);

    // The removed results' table lets go of the ledger about to be released, and shows the
    // one just attached.
    void releaseRemovedView();
    void attachRemovedView();

private:
    // Whether the ledger is written on a thread of its own.
    static bool writesInBackground(const TakeModel *takes);
    // Asks for the file and writes the ledger in the format (LedgerExport::Format) into it,
    // at once or on a thread of its own; an empty file when fromLedger is false. done gets
    // what became of it, on the user-interface thread.
    void writeLedger(const OutputFile::Request &request, int format, const QString &progressText,
                     bool fromLedger,
                     const std::function<void(OutputFile::Outcome, const QString &)> &done);
    // The answer of a verification of `selected` results: the output panel, the status line
    // and a box.
    void reportVerification(const LedgerVerifier::Summary &found, int selected);
    // Runs an undo or redo of a change: a long one on a worker (LedgerJob).
    LedgerUndoCommand::Outcome runUndoChange(TakeModel *model, qint64 size,
                                             const std::function<bool(TakeModel &)> &change,
                                             bool *locked);

    SKRWindow *window_;
    Hooks hooks_;
    QTableView *removedView_ = nullptr;
    std::unique_ptr<QFutureWatcher<LedgerVerifier::Summary>> verification_;
    OutputFile::BackgroundWrite writing_;
};

#endif // RESULTCOMMANDS_H
