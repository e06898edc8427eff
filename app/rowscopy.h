#ifndef ROWSCOPY_H
#define ROWSCOPY_H

#include "ledger/ledgerexport.h"

#include <QFutureWatcher>
#include <QList>
#include <QObject>
#include <QString>

#include <atomic>
#include <memory>

class QWidget;
class TakeModel;

// Copies many rows of the results table to the clipboard: the text is built from the ledger
// (LedgerExport::shownRows: the rows read in ledger order, as the table shows them) rather
// than from the rows the table has read, on a thread of its own with its own connection to
// the ledger file, behind a window-modal progress dialog whose Cancel leaves the clipboard as
// it was. An in-memory ledger (tests) cannot be opened a second time: its text is built at
// once. The text is the one a copy of the same rows through the table gives, byte for byte.
class RowsCopy : public QObject
{
    Q_OBJECT

public:
    // Fewer rows than this are copied from the table's own rows at once.
    static constexpr int kCopyAtOnce = 1000;

    // The progress dialog's parent.
    explicit RowsCopy(QWidget *parent);
    // A copy still running is cancelled and waited for.
    ~RowsCopy() override;

    // Puts header (the header line, ended by a line break) and the rows of the ranges
    // (ascending, apart; row 0 is the ledger's first result) with the columns
    // (TakeModel::Column, in the table's order) on the clipboard. Does nothing while a copy
    // runs.
    void start(const TakeModel *ledger, const QList<LedgerExport::RowRange> &ranges,
               const QList<int> &columns, const QString &header);
    bool running() const { return watcher_ != nullptr; }
    // Stops the copy running, as the dialog's Cancel does: the clipboard stays as it was.
    void cancel();

signals:
    // The copy ended: copied is true when the text went to the clipboard.
    void finished(bool copied);

private:
    // Sets the clipboard when the text was built to its end, and says so.
    void end(const QString &text, const LedgerExport::Status &status);

    QWidget *parent_;
    std::unique_ptr<QFutureWatcher<QString>> watcher_;
    std::shared_ptr<std::atomic<bool>> cancel_;
};

#endif // ROWSCOPY_H
